// Pages shaped like the ones readers open most: a news article, a shop's product page, a blog post, an
// encyclopedia article, a Japanese news article and an Arabic one laid out right to left. Each has what such pages
// carry around their text: navigation of many links, metadata for sharing, structured data, a sidebar, a footer,
// images with alternative text and captions. The prose is drawn from written sentences rather than random words, so
// that lines wrap and words measure as in real text. Deterministic.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed::bench::typical {

// The pools of written text come first, then PageText, which draws from them, then the helpers
// that turn draws into headers, figures, prose and footers, and last one function per page that
// joins the helpers' output into a string. A page function makes its own PageText with a fixed
// seed and passes it by reference, so all parts of a page share one sequence of draws and no page
// depends on another. Text is put into markup and JSON unescaped, so the pools must stay free of
// straight double quotes, backslashes and markup. The table at the end lists the pages by name.
inline constexpr std::string_view kEnglishSentences[] = {
    "The council voted on Tuesday evening to extend the tram line to the northern suburbs by the end of 2028.",
    "Residents who spoke at the meeting were divided, with several warning that construction would close the "
    "market square for most of a year.",
    "“We have waited for this for two decades,” said Maria Okafor, who runs a bakery near the proposed terminus.",
    "Officials estimate the cost at £412 million, roughly a third of which would come from the regional transport "
    "fund.",
    "Critics argue that the figures leave out the price of new rolling stock and the depot needed to maintain it.",
    "A spokesperson for the operator said the timetable would be published once the funding was confirmed.",
    "Passenger numbers on the existing line rose by 14 per cent last year, the fastest growth since it opened.",
    "The plan also includes wider pavements, 38 new crossings and a protected cycle lane along Harbour Road.",
    "Shops along the route will be offered compensation if their takings fall during the works.",
    "Engineers surveyed the old railway bridge in March and found it could carry trams after repairs.",
    "In a statement, the mayor described the decision as “the most important investment in the city for a "
    "generation”.",
    "Opposition members abstained, saying they had not been given enough time to read the final report.",
    "The report, which runs to more than 600 pages, was released to councillors only on Friday afternoon.",
    "Air quality along the northern corridor has improved slightly since the bus lanes were introduced.",
    "Still, nitrogen dioxide levels exceeded the legal limit on 23 days last winter, according to the monitoring "
    "station.",
    "Heavy rain is expected over the weekend, with the possibility of flooding in low-lying areas near the river.",
    "Forecasters said temperatures would fall sharply on Monday before recovering later in the week.",
    "The festival, now in its 41st year, drew record crowds despite the weather.",
    "Organisers sold 27,000 tickets, up from 19,500 the year before, and added a second stage for local bands.",
    "Volunteers collected more than two tonnes of litter from the park on Sunday morning.",
    "Historians believe the building was first used as a customs house in the early eighteenth century.",
    "Its cellars, which flooded regularly until the 1960s, are now home to a small museum of maritime trade.",
    "Visitors can see ledgers recording cargoes of tea, tobacco, indigo and salted fish.",
    "The library will reopen on 4 May after an 18-month renovation that added a children's floor and a café.",
    "Staff said the most requested item during the closure had been the archive of local newspapers.",
    "Researchers at the university have found that urban gardens can lower summer temperatures by up to 3 °C.",
    "The study followed 120 plots across four cities over three growing seasons.",
    "Gardens with trees along their southern edge showed the largest effect, especially in the late afternoon.",
    "Dr Chen Wei, who led the work, said the results should inform how new housing estates are planned.",
    "Not everyone is convinced: some planners point out that water for the gardens is scarce in dry summers.",
    "The school has been rated outstanding for the third inspection in a row.",
    "Inspectors praised its reading programme and the support given to pupils who join mid-year.",
    "Parents, however, have raised concerns about class sizes, which now average 31.",
    "The head teacher said two additional classrooms would be ready in September.",
    "Police are appealing for witnesses after a collision on the ring road early on Saturday.",
    "Two people were taken to hospital with injuries that are not thought to be life-threatening.",
    "The road was closed in both directions for about four hours while investigators examined the scene.",
    "Anyone with dashcam footage is asked to contact the incident line, quoting reference 0412.",
    "Prices at the weekly market have risen sharply since the spring, traders say.",
    "A kilo of tomatoes now costs almost twice what it did a year ago, and apples are up by a third.",
    "Several stallholders blamed the late frost, which damaged blossom across the region in April.",
    "Others pointed to higher fuel costs and the shortage of seasonal workers at harvest time.",
    "The club confirmed that its captain would miss the rest of the season with a knee injury.",
    "He was hurt in the second half of Saturday's 2–1 win and left the field on a stretcher.",
    "The manager said the squad was strong enough to cope, but admitted the timing was unfortunate.",
    "Tickets for the final home match sold out within an hour of going on sale.",
    "Meanwhile, the new stand is on schedule and should open for the start of next season.",
    "The exhibition brings together 140 photographs taken along the coast between 1890 and 1930.",
    "Many show fishing families at work, mending nets, gutting herring and hauling boats above the tide line.",
    "Curators spent two years tracing descendants, several of whom lent family albums for the show.",
};

// Drawn independently each time, so a long article can show the same heading twice. With 14
// entries to choose from, nothing may rely on a heading being unique in its page.
inline constexpr std::string_view kEnglishHeadings[] = {
    "What the plan includes", "How it will be paid for", "Concerns from residents", "The view from the market",
    "A long wait",            "What happens next",       "Background",              "The numbers behind the decision",
    "Reaction",               "Timeline",                "What experts say",        "Getting around during the works",
    "History of the line",    "Further reading",
};

// These sentences hold no spaces, so wordCount() would see each as a single word. That is why the
// Japanese article measures its length in bytes and not in words as the English ones do.
inline constexpr std::string_view kJapaneseSentences[] = {
    "市議会は火曜日の夜、路面電車の路線を2028年末までに北部の郊外へ延伸する計画を賛成多数で可決した。",
    "会議で発言した住民の意見は分かれ、工事によって市場広場がほぼ一年間閉鎖されることを懸念する声も上がった。",
    "終点予定地の近くでパン屋を営む岡田真理さんは「二十年も待っていました」と話した。",
    "市の試算によると総事業費は約650億円で、そのうち三分の一を地域交通基金から充てる見込みだ。",
    "一方で、新しい車両や整備用の車庫の費用が含まれていないとの指摘もある。",
    "運行会社の広報担当者は、財源が確定し次第、時刻表を公表すると述べた。",
    "既存路線の利用者数は昨年14パーセント増え、開業以来最も高い伸びとなった。",
    "計画には歩道の拡幅、38か所の横断歩道の新設、港通り沿いの自転車専用レーンの整備も含まれている。",
    "工事期間中に売り上げが落ち込んだ沿線の商店には補償が行われる予定だ。",
    "技術者らは三月に古い鉄橋を調査し、補修すれば路面電車の走行に耐えられると結論づけた。",
    "市長は声明で、今回の決定を「この世代で最も重要な都市への投資だ」と位置づけた。",
    "野党の議員は、最終報告書を読む時間が十分に与えられなかったとして採決を棄権した。",
    "週末は大雨が予想され、川沿いの低い地域では浸水のおそれがある。",
    "気象台によると、月曜日には気温が大きく下がり、週の後半にかけて回復する見通しだ。",
    "今年で41回目を迎えた祭りは、悪天候にもかかわらず過去最多の人出となった。",
    "図書館は一年半に及ぶ改修を終え、五月四日に再開する。子ども向けのフロアとカフェが新たに設けられた。",
    "大学の研究チームは、都市の菜園が夏の気温を最大で3度下げる可能性があることを明らかにした。",
    "研究を率いた陳偉博士は、新しい住宅地の計画に結果を生かしてほしいと語った。",
    "市場の野菜の価格は春以降大きく上がっており、トマトは一年前のほぼ二倍になっているという。",
    "展覧会では、1890年から1930年にかけて海岸沿いで撮影された写真140点が紹介されている。",
};

// Serve both as headings between paragraphs and as the start of the figures' alternative texts, so
// an entry must read well in either place.
inline constexpr std::string_view kJapaneseHeadings[] = {
    "計画の概要", "財源をどう確保するか", "住民の懸念", "市場の声", "今後の見通し", "背景", "専門家の見方", "工事中の交通",
};

// Two of the sentences open with a Latin word or with digits. They put left-to-right runs at the
// very start of right-to-left text, also inside links and list items, where the order of display
// is hardest to get right. Taking them out would leave the page without that case.
inline constexpr std::string_view kArabicSentences[] = {
    "صوّت المجلس البلدي مساء الثلاثاء على تمديد خط الترام إلى الضواحي الشمالية بحلول نهاية عام 2028.",
    "وانقسم السكان الذين تحدثوا في الاجتماع، إذ حذّر عدد منهم من أن الأشغال ستغلق ساحة السوق معظم العام.",
    "وقالت مريم العلي، التي تدير مخبزاً قرب المحطة الأخيرة المقترحة: «ننتظر هذا منذ عقدين».",
    "ويقدّر المسؤولون الكلفة بنحو 412 مليون دينار، يأتي ثلثها تقريباً من صندوق النقل الإقليمي.",
    "ويرى المنتقدون أن الأرقام لا تشمل ثمن العربات الجديدة ولا المستودع اللازم لصيانتها.",
    "وقال متحدث باسم الشركة المشغّلة إن الجدول الزمني سيُنشر فور تأكيد التمويل.",
    "ارتفع عدد ركاب الخط الحالي بنسبة 14 في المئة العام الماضي، وهو أسرع نمو منذ افتتاحه.",
    "وتشمل الخطة أيضاً أرصفة أعرض و38 معبراً جديداً ومساراً محمياً للدراجات على طول شارع الميناء.",
    "وستُعرض تعويضات على المتاجر الواقعة على المسار إذا تراجعت مبيعاتها خلال الأشغال.",
    "وفحص المهندسون جسر السكة القديم في آذار ووجدوا أنه يتحمل الترام بعد إصلاحه.",
    "iPhone 15 هو الهاتف الأكثر مبيعاً في المدينة هذا العام بحسب تقرير السوق الصادر أمس.",
    "2026 سيكون عام الافتتاح إذا سارت الأعمال وفق الخطة المعلنة.",
    "وتحسّنت جودة الهواء قليلاً على طول الممر الشمالي منذ إدخال مسارات الحافلات.",
    "وقالت هيئة الأرصاد إن أمطاراً غزيرة متوقعة في عطلة نهاية الأسبوع مع احتمال حدوث فيضانات قرب النهر.",
    "وأعيد افتتاح المكتبة في الرابع من أيار بعد تجديد استمر ثمانية عشر شهراً أضاف طابقاً للأطفال ومقهى.",
    "ووجد باحثون في الجامعة أن الحدائق الحضرية قد تخفض حرارة الصيف بما يصل إلى 3 درجات.",
};

// Like the Japanese headings, these are used for alternative texts as well as for headings.
inline constexpr std::string_view kArabicHeadings[] = {
    "ملخص الخطة", "كيف سيُموَّل المشروع", "مخاوف السكان", "أصوات من السوق", "ما الخطوة التالية", "خلفية",
    "آراء الخبراء", "حركة المرور خلال الأشغال",
};

// Each entry is one word without spaces, because it is used both as a label and as part of an
// address. There are 32 of them, fewer than the links in the larger menus, so labels repeat and
// siteHeader() adds a number to the addresses of its subsections.
inline constexpr std::string_view kNavigationWords[] = {
    "World",   "Europe",    "Politics",  "Business", "Markets",  "Technology", "Science",  "Health",
    "Climate", "Education", "Culture",   "Books",    "Music",    "Film",       "Travel",   "Food",
    "Sport",   "Football",  "Cricket",   "Tennis",   "Opinion",  "Letters",    "Obituaries", "Weather",
    "Local",   "Transport", "Housing",   "Crime",    "Courts",   "Podcasts",   "Video",    "Photography",
};

// Picks the pieces of a page from a fixed seed.
class PageText {
public:
    // The seed is spread over the 64 bits by a wrapping multiplication and moved off zero by the
    // constant: seed 0 starts from the constant itself, where a bare 0 would make next() return 0
    // for ever.
    explicit PageText(std::uint64_t seed) : state_(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}

    // A number from 0 to bound - 1. The bound is a divisor and must not be zero; prose() checks
    // its linkEvery before it passes it here.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // Takes the pool as an array reference so that its length is deduced. A pool can therefore
    // grow without a count to keep in step, but a changed length alters the remainder in below(),
    // and with it what the pages drawing from that pool contain. It accepts real arrays only, not
    // a pointer or a vector.
    template <std::size_t N>
    std::string_view pick(const std::string_view (&pool)[N]) {
        return pool[below(N)];
    }
    // This and the next four return owned strings and not views, because the callers join them to
    // literals and other strings with +. Each call makes exactly one draw.
    std::string sentence() { return std::string(pick(kEnglishSentences)); }
    std::string heading() { return std::string(pick(kEnglishHeadings)); }
    std::string japaneseSentence() { return std::string(pick(kJapaneseSentences)); }
    std::string arabicSentence() { return std::string(pick(kArabicSentences)); }
    std::string navigationWord() { return std::string(pick(kNavigationWords)); }
    // A few words of a sentence, for link texts, alternative texts and titles.
    std::string phrase(std::size_t words) {
        // The phrase is cut from one whole sentence and so costs two draws, one for the sentence
        // and one for the word to start at, whatever number of words is asked for.
        const std::string text = sentence();
        std::string out;
        // Skips none, one or two words at the front, so that phrases from the same sentence
        // differ. For two words and a start of 1, a sentence beginning "The school has been rated"
        // gives "school has".
        std::size_t start = below(3), taken = 0, at = 0, seen = 0;
        while (at < text.size() && taken < words) {
            // Without a further space the rest of the sentence is the last word, and the loop ends
            // below. A sentence that runs out early gives fewer words than were asked for.
            const std::size_t space = text.find(' ', at);
            const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
            // seen counts the words passed and taken the words kept. The separator depends on
            // taken, not on seen, so the phrase never starts with a space even when words were
            // skipped.
            if (seen++ >= start) {
                out += (taken++ ? " " : "") + word;
            }
            if (space == std::string::npos) break;
            at = space + 1;
        }
        while (!out.empty() && (out.back() == '.' || out.back() == ',')) out.pop_back();
        // By now full stops and commas at the end are gone, since a link text or title cut from
        // the middle of a sentence would look odd with them. Other marks, such as a colon, stay.
        return out;
    }

private:
    // A xorshift step on unsigned values, where the shifts drop the high bits by definition. It
    // never leads from a nonzero state to zero.
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // The whole state of a page's randomness. Whoever draws advances it, so an extra draw in a
    // shared helper such as siteHeader() changes everything written after it in the pages that use
    // that helper.
    std::uint64_t state_;
};

// The first characters of UTF-8 text.
inline std::string leadingCharacters(const std::string& text, std::size_t characters) {
    // A byte offset, which always stops at the start of a character or at the end of the text, so
    // that the cut never splits a UTF-8 sequence.
    std::size_t at = 0;
    for (std::size_t taken = 0; at < text.size() && taken < characters; ++taken) {
        // Steps over the first byte of a character and then over its continuation bytes, those of
        // the form 10xxxxxx. Two characters of "市議会" take the offset from 0 to 3 and then to 6.
        // What is counted is code points: a combining mark counts on its own, apart from its
        // letter.
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    }
    return text.substr(0, at);
}

// Counts the places where a run of non-spaces begins, so double spaces, and spaces at either end,
// add nothing, and empty text gives 0. Only the plain space separates: a tab or a line break would
// count as part of a word.
inline std::size_t wordCount(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// The head most published pages have: description, canonical address, alternates by language, Open Graph and
// Twitter cards, styles and scripts, and the given JSON-LD.
inline std::string head(const std::string& lang, const std::string& title, const std::string& description,
                        const std::string& url, const std::string& ogType, const std::string& jsonLD) {
    // The arguments go in unescaped, most of them inside double-quoted attributes, so they must
    // hold no double quotes or markup. An apostrophe is harmless there. arabicArticle() searches
    // the result for the html tag exactly as it is spelled here, so an attribute added to that tag
    // has to be added there as well.
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title +
                       "</title>\n<meta name=\"description\" content=\"" + description + "\">\n"
                       "<meta name=\"robots\" content=\"index, follow, max-image-preview:large\">\n"
                       "<link rel=\"canonical\" href=\"" + url + "\">\n";
    // Nine alternates, the same for every page whatever its own language or address, so they add a
    // fixed amount of metadata.
    for (const char* language : {"en", "en-gb", "de", "fr", "es", "it", "ja", "pt-br", "x-default"}) {
        html += "<link rel=\"alternate\" hreflang=\"" + std::string(language) + "\" href=\"https://example.com/" +
                language + "/story\">\n";
    }
    // The title and the description are repeated for the sharing cards, while the picture, the
    // site name, the styles and the scripts are the same on every page. The JSON-LD stands inside
    // a script element, which would end early if the data contained a closing script tag.
    html += "<meta property=\"og:type\" content=\"" + ogType + "\">\n<meta property=\"og:title\" content=\"" + title +
            "\">\n<meta property=\"og:description\" content=\"" + description + "\">\n"
            "<meta property=\"og:url\" content=\"" + url + "\">\n"
            "<meta property=\"og:image\" content=\"https://example.com/media/lead-1200x630.jpg\">\n"
            "<meta property=\"og:image:width\" content=\"1200\">\n<meta property=\"og:image:height\" content=\"630\">\n"
            "<meta property=\"og:site_name\" content=\"The Harbour Courier\">\n"
            "<meta name=\"twitter:card\" content=\"summary_large_image\">\n"
            "<meta name=\"twitter:site\" content=\"@harbourcourier\">\n<meta name=\"twitter:title\" content=\"" +
            title + "\">\n<meta name=\"twitter:image\" content=\"https://example.com/media/lead-1200x630.jpg\">\n"
            "<link rel=\"icon\" href=\"/favicon.ico\">\n<link rel=\"apple-touch-icon\" href=\"/touch-icon.png\">\n"
            "<link rel=\"stylesheet\" href=\"/assets/site.4f2a9c.css\">\n<link rel=\"preload\" as=\"font\" "
            "href=\"/assets/serif.woff2\" crossorigin>\n"
            "<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments)}</script>\n"
            "<script src=\"/assets/app.81be0d.js\" defer></script>\n"
            "<script type=\"application/ld+json\">" + jsonLD + "</script>\n</head>\n";
    return html;
}

// Returns one JSON object, which the callers append after their own object inside an array. The
// names are not escaped. An empty list gives a valid object with no items.
inline std::string breadcrumbLD(const std::vector<std::string>& names) {
    std::string items;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Positions count from 1, as schema.org has them, while the addresses use the index from
        // 0: the second name gets position 2 and an address ending in 1. The first operands are
        // two plain literals, so one is made a std::string for + to work.
        items += (i ? "," : "") + std::string("{\"@type\":\"ListItem\",\"position\":") + std::to_string(i + 1) +
                 ",\"name\":\"" + names[i] + "\",\"item\":\"https://example.com/" + std::to_string(i) + "\"}";
    }
    return "{\"@context\":\"https://schema.org\",\"@type\":\"BreadcrumbList\",\"itemListElement\":[" + items + "]}";
}

// A site header: the logo, a menu of sections each with its subsections, and a utility bar.
inline std::string siteHeader(PageText& text, int links) {
    std::string html = "<header class=\"site-header\"><a class=\"skip\" href=\"#main\">Skip to content</a>"
                       "<a class=\"logo\" href=\"/\"><img src=\"/assets/logo.svg\" alt=\"The Harbour Courier\" "
                       "width=\"180\" height=\"32\"></a><nav aria-label=\"Sections\"><ul class=\"menu\">";
    // Counts section links and subsection links together, so the menu holds exactly the number
    // asked for; the skip link, the logo and the utility links come on top. A full section uses 7
    // of them, so 100 links make 14 full sections, which is 98, and a fifteenth with a single
    // subsection.
    int made = 0;
    while (made < links) {
        const std::string section = text.navigationWord();
        html += "<li><a href=\"/" + section + "\">" + section + "</a><ul class=\"submenu\">";
        ++made;
        // Both counters advance together: sub limits a section to six entries, and made stops the
        // menu in the middle of a section once the total is reached. The list is closed after the
        // loop either way.
        for (int sub = 0; sub < 6 && made < links; ++sub, ++made) {
            const std::string name = text.navigationWord();
            // The running number keeps the subsection addresses apart, since the same section and
            // name can be drawn again.
            html += "<li><a href=\"/" + section + "/" + name + "-" + std::to_string(made) + "\">" + name + "</a></li>";
        }
        html += "</ul></li>";
    }
    return html + "</ul></nav><div class=\"utility\"><a href=\"/subscribe\">Subscribe</a> <a href=\"/login\">Sign "
                  "in</a> <form action=\"/search\"><input name=\"q\" aria-label=\"Search\"><button>Search</button>"
                  "</form></div></header>\n";
}

inline std::string siteFooter(PageText& text, int links) {
    std::string html = "<footer class=\"site-footer\"><div class=\"columns\">";
    // The outer loop has no step of its own. It still ends, because a column is opened only while
    // links are missing and the inner loop then adds at least one. Eight links fill a column, so
    // 40 links make 5 columns and 48 make 6.
    for (int made = 0; made < links;) {
        html += "<div class=\"column\"><h4>" + text.navigationWord() + "</h4><ul>";
        for (int i = 0; i < 8 && made < links; ++i, ++made) {
            html += "<li><a href=\"/about/" + std::to_string(made) + "\">" + text.phrase(2) + "</a></li>";
        }
        html += "</ul></div>";
    }
    return html + "</div><p class=\"legal\">© 2026 The Harbour Courier Ltd. All rights reserved. Registered in "
                  "England, company number 01234567.</p></footer>\n";
}

// One name feeds the WebP candidates, the JPEG candidates and the fallback, so they all stand for
// the same picture. The source element comes before the img because a browser takes the first
// source it can use. The caller decides on lazy loading, as only it knows how far down the page
// the figure stands. The alternative text has at most 10 words.
inline std::string figure(PageText& text, const std::string& name, bool lazy) {
    return "<figure class=\"inline\"><picture><source type=\"image/webp\" srcset=\"/media/" + name + "-640.webp 640w, "
           "/media/" + name + "-1280.webp 1280w\"><img src=\"/media/" + name + "-1280.jpg\" srcset=\"/media/" + name +
           "-640.jpg 640w, /media/" + name + "-1280.jpg 1280w\" sizes=\"(max-width: 700px) 100vw, 700px\" alt=\"" +
           text.phrase(5 + text.below(6)) + "\" width=\"1280\" height=\"720\"" + (lazy ? " loading=\"lazy\"" : "") +
           "></picture><figcaption>" + text.sentence() + " <span class=\"credit\">Photograph: " +
           text.phrase(2) + "</span></figcaption></figure>\n";
}

// Paragraphs of a few sentences, with an inline link in some of them, up to the given number of words.
inline std::string prose(PageText& text, std::size_t words, int& links, int linkEvery, int figureEvery, int& figures,
                         int maxFigures, const std::string& linkBase) {
    // The counters for links and figures belong to the caller: they come in with what the page
    // already has and go out with the new totals, so numbering carries on from the caller's
    // values. linkBase goes before each link's number to make its address.
    std::string html;
    // Only the sentences of the paragraphs are counted. Headings, captions, quotations and list
    // items come on top, so the text on the page is longer than the target. The target is tested
    // before each paragraph, so the last one may pass it.
    std::size_t written = 0;
    int paragraph = 0;
    while (written < words) {
        // A heading before paragraphs 6, 12, 18 and so on, counted from 0. The first paragraphs
        // have none, since the page's own title stands above them.
        if (paragraph > 0 && paragraph % 6 == 0) html += "<h2>" + text.heading() + "</h2>\n";
        // The test for a positive figureEvery has to come first, because zero, which means no
        // figures, would otherwise be a divisor. A value of 3 puts figures before paragraphs 2, 5,
        // 8 and so on until maxFigures is reached, which includes any the caller had counted
        // already.
        if (figureEvery > 0 && paragraph % figureEvery == figureEvery - 1 && figures < maxFigures) {
            // Figures numbered 0 and 1 load at once and the later ones lazily, as on pages where
            // only the first pictures are near the top.
            html += figure(text, "story-" + std::to_string(figures), figures > 1);
            ++figures;
        }
        std::string body;
        const std::size_t sentences = 2 + text.below(4);
        for (std::size_t s = 0; s < sentences; ++s) {
            std::string sentence = text.sentence();
            // Counted before the link is put in: the tag contains a space of its own and would add
            // to the count.
            written += wordCount(sentence);
            // One sentence in linkEvery gets a link on average. Zero switches links off and,
            // because the test stops there, makes no draw either.
            if (linkEvery > 0 && text.below(static_cast<std::size_t>(linkEvery)) == 0) {
                // Looks for the first space from a third of the way in, so that the link begins
                // with a whole word in the middle of the sentence.
                const std::size_t space = sentence.find(' ', sentence.size() / 3);
                // The link runs for at least a fifth of the sentence and on to the next space. In
                // "The school has been rated outstanding for the third inspection in a row.", 72
                // bytes long, the search from 24 finds the space at 25, the one from 40 finds 41,
                // and the link text is "outstanding for".
                const std::size_t end = sentence.find(' ', space + 1 + sentence.size() / 5);
                // When the sentence ends before a second space is found, it stays as it was. The
                // draw is spent, but the link counter isn't raised, so the numbers in the
                // addresses have no gaps.
                if (space != std::string::npos && end != std::string::npos) {
                    sentence = sentence.substr(0, space + 1) + "<a href=\"" + linkBase + std::to_string(++links) +
                               "\">" + sentence.substr(space + 1, end - space - 1) + "</a>" + sentence.substr(end);
                }
            }
            body += (s ? " " : "") + sentence;
        }
        html += "<p>" + body + "</p>\n";
        // Follows paragraphs 7, 18, 29 and so on. The uneven periods of 11 and 13, beside the 6 of
        // the headings, keep the extra blocks from falling into one repeating pattern.
        if (paragraph % 11 == 7) {
            html += "<blockquote><p>" + text.sentence() + "</p></blockquote>\n";
        }
        // Follows paragraphs 9, 22, 35 and so on, each time with four whole sentences as items.
        if (paragraph % 13 == 9) {
            html += "<ul>";
            for (int i = 0; i < 4; ++i) html += "<li>" + text.sentence() + "</li>";
            html += "</ul>\n";
        }
        ++paragraph;
    }
    return html;
}

inline std::string relatedLinks(PageText& text, const std::string& title, int count, const std::string& base) {
    std::string html = "<section class=\"related\"><h3>" + title + "</h3><ul>";
    for (int i = 0; i < count; ++i) {
        // The thumbnail is numbered by position alone and base isn't part of its name, so two
        // lists on one page refer to the same pictures. The alternative text is empty because the
        // link's own text already names the target.
        html += "<li><a href=\"" + base + std::to_string(i) + "\"><img src=\"/media/thumb-" + std::to_string(i) +
                ".jpg\" alt=\"\" width=\"120\" height=\"80\" loading=\"lazy\">" + text.phrase(7) + "</a></li>";
    }
    return html + "</ul></section>";
}

// A news article of about 2,300 words: header navigation of 100 links, 20 images with captions, a sidebar of
// related and most-read links, NewsArticle and BreadcrumbList JSON-LD, sharing metadata and language alternates.
inline std::string newsArticle() {
    // The seed is this page's own, and the helpers below draw from this object in the order they
    // are called. Swapping two of those calls changes the text of both parts and of everything
    // after them.
    PageText text(101);
    const std::string title = "Council approves tram extension to northern suburbs after heated debate";
    const std::string description = "The £412m plan adds eleven stops, wider pavements and a protected cycle lane, "
                                    "but critics say the costs leave out new trams and a depot.";
    const std::string url = "https://example.com/news/local/2026/may/12/council-approves-tram-extension";
    // A JSON array of two objects: the article, written out here, and the breadcrumb appended to
    // it. It is put together first because it belongs in the head, ahead of everything visible.
    const std::string jsonLD =
        "[{\"@context\":\"https://schema.org\",\"@type\":\"NewsArticle\",\"headline\":\"" + title +
        "\",\"description\":\"" + description + "\",\"image\":[\"https://example.com/media/lead-1200x630.jpg\","
        "\"https://example.com/media/lead-1200x1200.jpg\"],\"datePublished\":\"2026-05-12T18:40:00+01:00\","
        "\"dateModified\":\"2026-05-12T21:05:00+01:00\",\"author\":[{\"@type\":\"Person\",\"name\":\"Ruth "
        "Adeyemi\",\"url\":\"https://example.com/profile/ruth-adeyemi\"}],\"publisher\":{\"@type\":"
        "\"NewsMediaOrganization\",\"name\":\"The Harbour Courier\",\"logo\":{\"@type\":\"ImageObject\",\"url\":"
        "\"https://example.com/assets/logo.png\"}},\"mainEntityOfPage\":\"" + url + "\",\"isAccessibleForFree\":"
        "true,\"articleSection\":\"Local\"}," + breadcrumbLD({"Home", "News", "Local", "Transport"}) + "]";
    std::string html = head("en-GB", title + " | The Harbour Courier", description, url, "article", jsonLD);
    // The menu gets exactly 100 links. The breadcrumb, the tags, the sidebar and the footer add
    // theirs to that.
    html += "<body class=\"article\">\n" + siteHeader(text, 100);
    html += "<nav class=\"breadcrumb\" aria-label=\"Breadcrumb\"><ol><li><a href=\"/\">Home</a></li><li><a "
            "href=\"/news\">News</a></li><li><a href=\"/news/local\">Local</a></li><li><a "
            "href=\"/news/local/transport\">Transport</a></li></ol></nav>\n";
    html += "<div class=\"layout\"><main id=\"main\"><article><header><p class=\"kicker\">Transport</p><h1>" + title +
            "</h1><p class=\"standfirst\">" + description + "</p><p class=\"byline\">By <a rel=\"author\" "
            "href=\"/profile/ruth-adeyemi\">Ruth Adeyemi</a>, transport correspondent · <time datetime="
            "\"2026-05-12T18:40:00+01:00\">12 May 2026, 18.40 BST</time></p><ul class=\"share\"><li><a "
            "href=\"https://social.example/share?u=1\">Share</a></li><li><a href=\"mailto:?subject=Tram\">Email</a>"
            "</li></ul></header>\n";
    html += figure(text, "lead", false);
    // figures starts at 1 to count the lead picture just written. With a limit of 20, prose() can
    // add 19 at most, and their names start at story-1.
    int links = 0, figures = 1;
    // About one sentence in four gets a link, and every third paragraph a figure while the limit
    // allows it.
    html += prose(text, 2300, links, 4, 3, figures, 20, "/news/local/");
    html += "<footer class=\"article-tags\"><h3>Topics</h3><ul>";
    for (int i = 0; i < 8; ++i) html += "<li><a href=\"/topic/" + std::to_string(i) + "\">" + text.navigationWord() + "</a></li>";
    // The sidebar stands after the closing main tag, so the 12 related and 10 most-read links are
    // outside the article's own content.
    html += "</ul></footer></article></main>\n<aside class=\"sidebar\">" +
            relatedLinks(text, "Related stories", 12, "/news/related/") +
            relatedLinks(text, "Most read", 10, "/news/popular/") + "</aside></div>\n";
    html += siteFooter(text, 40) + "</body>\n</html>\n";
    return html;
}

// A shop's product page: a gallery, options, a specification table, reviews, related products, Product JSON-LD.
inline std::string productPage() {
    // The reviews for the structured data are drawn before the visible page is, so their sentences
    // take the first draws and the menu the next ones.
    PageText text(202);
    const std::string title = "Harbour Trail 2 waterproof walking boot – Men's";
    const std::string description = "Lightweight leather walking boot with a waterproof lining, a grippy sole and a "
                                    "padded collar. Free delivery and returns.";
    const std::string url = "https://example.com/shop/footwear/harbour-trail-2-mens";
    std::string reviewsLD;
    for (int i = 0; i < 5; ++i) {
        // The ratings follow from the index, 3, 4, 5, 3, 4, and need no draw. The comma goes
        // before every object but the first, which keeps the array valid JSON.
        reviewsLD += (i ? "," : "") + std::string("{\"@type\":\"Review\",\"author\":{\"@type\":\"Person\",\"name\":"
                                                  "\"Customer ") + std::to_string(i) + "\"},\"reviewRating\":{\"@type\":"
                     "\"Rating\",\"ratingValue\":" + std::to_string(3 + i % 3) + "},\"reviewBody\":\"" +
                     text.sentence() + "\"}";
    }
    const std::string jsonLD =
        "[{\"@context\":\"https://schema.org\",\"@type\":\"Product\",\"name\":\"" + title + "\",\"sku\":\"HT2-M-"
        "BRN\",\"gtin13\":\"5012345678900\",\"brand\":{\"@type\":\"Brand\",\"name\":\"Harbour Outdoor\"},"
        "\"description\":\"" + description + "\",\"image\":[\"https://example.com/media/boot-1.jpg\","
        "\"https://example.com/media/boot-2.jpg\"],\"offers\":{\"@type\":\"Offer\",\"price\":\"129.00\","
        "\"priceCurrency\":\"GBP\",\"availability\":\"https://schema.org/InStock\",\"url\":\"" + url +
        "\",\"priceValidUntil\":\"2026-12-31\"},\"aggregateRating\":{\"@type\":\"AggregateRating\",\"ratingValue\":"
        "\"4.4\",\"reviewCount\":\"212\"},\"review\":[" + reviewsLD + "]}," +
        breadcrumbLD({"Home", "Men", "Footwear", "Walking boots"}) + "]";
    std::string html = head("en-GB", title + " | Harbour Outdoor", description, url, "product", jsonLD);
    html += "<body class=\"product\">\n" + siteHeader(text, 80);
    html += "<nav class=\"breadcrumb\"><a href=\"/\">Home</a> › <a href=\"/men\">Men</a> › <a "
            "href=\"/men/footwear\">Footwear</a> › <a href=\"/men/footwear/walking\">Walking boots</a></nav>\n";
    html += "<main id=\"main\"><div class=\"product\"><div class=\"gallery\">";
    // The first picture of the gallery is the one in view when the page opens, so it alone is
    // loaded at once; the other seven are lazy.
    for (int i = 0; i < 8; ++i) {
        html += "<a href=\"/media/boot-" + std::to_string(i) + "-2000.jpg\"><img src=\"/media/boot-" +
                std::to_string(i) + "-800.jpg\" alt=\"Harbour Trail 2 boot, " + text.phrase(4) +
                "\" width=\"800\" height=\"800\"" + (i ? " loading=\"lazy\"" : "") + "></a>";
    }
    html += "</div><div class=\"buy\"><h1>" + title + "</h1><p class=\"price\">£129.00 <del>£149.00</del></p>"
            "<p class=\"rating\"><a href=\"#reviews\">★★★★☆ 4.4 (212 reviews)</a></p><form action=\"/basket\" "
            "method=\"post\"><fieldset><legend>Colour</legend>";
    for (const char* colour : {"Brown", "Black", "Olive", "Grey"}) {
        html += "<label><input type=\"radio\" name=\"colour\" value=\"" + std::string(colour) + "\">" + colour + "</label>";
    }
    html += "</fieldset><label for=\"size\">Size</label><select id=\"size\" name=\"size\">";
    for (int size = 6; size <= 13; ++size) html += "<option>UK " + std::to_string(size) + "</option>";
    html += "</select><button type=\"submit\">Add to basket</button></form><ul class=\"perks\"><li>Free delivery "
            "over £50</li><li>Free 100-day returns</li><li>Two-year guarantee</li></ul></div></div>\n";
    html += "<section class=\"description\"><h2>Product details</h2>";
    int links = 0, figures = 0;
    // A figureEvery of 0 leaves the description without pictures. prose() tests for that before it
    // divides, so the 0 is a legal value here.
    html += prose(text, 450, links, 8, 0, figures, 0, "/guide/");
    html += "</section><section class=\"specification\"><h2>Specification</h2><table><tbody>";
    // Fifteen rows of fixed labels. Only the values are drawn, so the first column keeps its width
    // whatever the seed is.
    const char* specs[] = {"Upper", "Lining", "Sole", "Weight", "Heel drop", "Fit", "Closure", "Waterproofing",
                           "Insole", "Toe cap", "Origin", "Care", "Vegan", "Recycled content", "Model code"};
    for (const char* spec : specs) html += "<tr><th scope=\"row\">" + std::string(spec) + "</th><td>" + text.phrase(4) + "</td></tr>";
    html += "</tbody></table></section><section id=\"reviews\"><h2>Customer reviews</h2>";
    // The page shows 12 reviews, while the structured data holds five with texts of their own. The
    // day of the month is 1 + i, so the count can't go above 30 without giving dates that April
    // doesn't have.
    for (int i = 0; i < 12; ++i) {
        html += "<article class=\"review\"><h3>" + text.phrase(4) + "</h3><p class=\"stars\" aria-label=\"" +
                std::to_string(3 + i % 3) + " out of 5 stars\">★★★★</p><p>" + text.sentence() + " " + text.sentence() +
                "</p><p class=\"meta\">Reviewed by Customer " + std::to_string(i) + " on " + std::to_string(1 + i) +
                " April 2026 · <a href=\"/reviews/" + std::to_string(i) + "/helpful\">Helpful</a></p></article>";
    }
    html += "<a href=\"/reviews?product=ht2\">See all 212 reviews</a></section><section class=\"related\"><h2>You "
            "may also like</h2><ul class=\"grid\">";
    // Prices rise by 7 from 40 to 117, so the labels have two and three digits and differ a little
    // in width.
    for (int i = 0; i < 12; ++i) {
        html += "<li><a href=\"/shop/item-" + std::to_string(i) + "\"><img src=\"/media/item-" + std::to_string(i) +
                ".jpg\" alt=\"" + text.phrase(4) + "\" width=\"300\" height=\"300\" loading=\"lazy\"><span>" +
                text.phrase(4) + "</span><span class=\"price\">£" + std::to_string(40 + i * 7) + ".00</span></a></li>";
    }
    html += "</ul></section></main>\n" + siteFooter(text, 48) + "</body>\n</html>\n";
    return html;
}

// A blog post of about 1,800 words with code samples, a few images, tags and a comment thread.
inline std::string blogPost() {
    // Unlike the news and product pages, this one writes its own small header and footer and
    // doesn't call siteHeader() or siteFooter(), so its furniture is light beside its text.
    PageText text(303);
    const std::string title = "What I learned moving our build to a remote cache";
    const std::string description = "Notes from six months of sharing build outputs across a team of twenty.";
    const std::string url = "https://example.com/blog/2026/remote-build-cache";
    const std::string jsonLD =
        "{\"@context\":\"https://schema.org\",\"@type\":\"BlogPosting\",\"headline\":\"" + title +
        "\",\"datePublished\":\"2026-03-02\",\"author\":{\"@type\":\"Person\",\"name\":\"Sam Lindqvist\"},"
        "\"image\":\"https://example.com/media/cache.png\",\"keywords\":\"builds, caching, tooling\"}";
    std::string html = head("en", title, description, url, "article", jsonLD);
    html += "<body>\n<header><a href=\"/\">Sam's notes</a><nav><ul>";
    for (const char* item : {"Posts", "Talks", "Projects", "Reading", "About", "Now", "Uses", "Archive", "RSS",
                             "Contact", "Newsletter", "Photos", "Links", "Colophon", "Search"}) {
        html += "<li><a href=\"/" + std::string(item) + "\">" + item + "</a></li>";
    }
    html += "</ul></nav></header>\n<main id=\"main\"><article><h1>" + title + "</h1><p class=\"meta\"><time "
            "datetime=\"2026-03-02\">2 March 2026</time> · 9 minute read</p>\n";
    int links = 0, figures = 0;
    // Kept apart from html at first, because the code samples are put into the finished prose
    // afterwards. The offsets below count from the start of the prose and would be wrong in the
    // whole page.
    std::string body = prose(text, 1800, links, 5, 5, figures, 6, "https://other.example/docs/");
    // Code samples between some paragraphs.
    std::size_t at = 0;
    for (int sample = 0; sample < 5; ++sample) {
        // Looks for the end of a paragraph at least 4000 bytes past the last place, so the samples
        // are spread out and none cuts a paragraph in two. The line break is part of the search: a
        // paragraph inside a quotation is followed by another tag and isn't matched.
        at = body.find("</p>\n", at + 4000);
        // Prose too short for five samples simply gets fewer.
        if (at == std::string::npos) break;
        const std::string code = "<pre><code class=\"language-bash\">$ export CACHE_URL=https://cache.internal:9092\n"
                                 "$ build --remote-cache=$CACHE_URL --jobs 8 //app:all\n"
                                 "INFO: 1,942 processes: 1,811 remote cache hit, 131 linux-sandbox.\n</code></pre>\n";
        // The 5 is the length of the closing tag with its line break, so the sample begins on the
        // line after the paragraph. Since at still points to the tag before it, the next search's
        // 4000 bytes include the sample just put in.
        body.insert(at + 5, code);
    }
    html += body + "<p class=\"tags\">Tagged ";
    for (const char* tag : {"builds", "tooling", "teams", "caching"}) {
        html += "<a rel=\"tag\" href=\"/tags/" + std::string(tag) + "\">" + tag + "</a> ";
    }
    html += "</p></article><section id=\"comments\"><h2>15 comments</h2><ol>";
    // The number of comments is also written out in the heading above, so the two have to be
    // changed together.
    for (int i = 0; i < 15; ++i) {
        html += "<li><p class=\"who\"><a rel=\"nofollow ugc\" href=\"https://people.example/" + std::to_string(i) +
                "\">" + text.navigationWord() + " " + std::to_string(i) + "</a> said:</p><p>" + text.sentence() +
                "</p></li>";
    }
    html += "</ol></section></main>\n<footer><p>© Sam Lindqvist. Written by hand.</p></footer></body>\n</html>\n";
    return html;
}

// An encyclopedia article of about 3,000 words: an infobox table, a table of contents, inline links throughout,
// a long list of references with external links and a navigation box, over 300 links in all.
inline std::string encyclopediaArticle() {
    // Most of the links come from fixed counts: 40 in the sidebar, 40 in the infobox, 12 in the
    // contents, 10 under "See also", 160 in the references and 60 in the navigation box. That
    // makes 322 before the prose adds its own, so the total doesn't hang on the draws.
    PageText text(404);
    const std::string title = "Harbour Road tramway";
    const std::string url = "https://example.org/wiki/Harbour_Road_tramway";
    const std::string jsonLD = "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"name\":\"" + title +
                               "\",\"url\":\"" + url + "\",\"datePublished\":\"2009-11-04\",\"publisher\":{\"@type\":"
                               "\"Organization\",\"name\":\"Example Encyclopedia\"}}";
    std::string html = head("en", title + " - Example Encyclopedia", "A tramway in the harbour district.", url,
                            "website", jsonLD);
    html += "<body class=\"wiki\">\n<div id=\"sidebar\"><a href=\"/\">Main page</a><ul>";
    for (int i = 0; i < 40; ++i) html += "<li><a href=\"/wiki/Special:" + std::to_string(i) + "\">" + text.navigationWord() + "</a></li>";
    html += "</ul></div>\n<main id=\"main\"><h1>" + title + "</h1><p class=\"sub\">From Example Encyclopedia, the "
            "free encyclopedia</p>\n<table class=\"infobox\"><caption>" + title + "</caption><tr><td colspan=\"2\">"
            "<img src=\"/media/tram-map.png\" alt=\"Map of the tramway\" width=\"280\" height=\"200\"></td></tr>";
    const char* facts[] = {"Locale", "Transit type", "Number of lines", "Number of stations", "Began operation",
                           "Operator", "Number of vehicles", "Track gauge", "Electrification", "Top speed",
                           "System length", "Annual ridership", "Depots", "Website", "Owner", "Headway", "Fleet",
                           "Status", "Successor", "Map"};
    // Each of the 20 facts gives a row with two links, one to a topic and one to a citation. The
    // citation's target is drawn from 0 to 79, the range of ids the reference list gives out, so
    // every such link has a place to go. A shorter list of references would need a smaller bound
    // here.
    for (const char* fact : facts) {
        html += "<tr><th scope=\"row\">" + std::string(fact) + "</th><td><a href=\"/wiki/" + text.navigationWord() +
                "\">" + text.phrase(2) + "</a> " + text.phrase(2) + "<sup><a href=\"#cite-" + std::to_string(text.below(80)) +
                "\">[" + std::to_string(1 + text.below(80)) + "]</a></sup></td></tr>";
    }
    html += "</table>\n<div id=\"toc\"><h2>Contents</h2><ol>";
    for (int i = 0; i < 12; ++i) html += "<li><a href=\"#s" + std::to_string(i) + "\">" + std::to_string(i + 1) + " " + text.heading() + "</a></li>";
    html += "</ol></div>\n";
    int links = 0, figures = 0;
    // Half of the sentences are picked for a link, the densest linking of these pages, and every
    // seventh paragraph brings a figure, up to ten.
    html += prose(text, 3000, links, 2, 7, figures, 10, "/wiki/Topic_");
    html += "<h2 id=\"see-also\">See also</h2><ul>";
    for (int i = 0; i < 10; ++i) html += "<li><a href=\"/wiki/See_" + std::to_string(i) + "\">" + text.phrase(3) + "</a></li>";
    html += "</ul><h2 id=\"references\">References</h2><ol class=\"references\">";
    // The 80 entries carry the ids the infobox points to. The years run from 1990 to 2024 and then
    // start again, and the days stay within 1 to 28, which exist in any month, so more entries
    // would still have valid dates.
    for (int i = 0; i < 80; ++i) {
        html += "<li id=\"cite-" + std::to_string(i) + "\"><a href=\"#ref-" + std::to_string(i) + "\">^</a> " +
                text.phrase(3) + " (" + std::to_string(1990 + i % 35) + "). <a class=\"external\" rel=\"nofollow\" "
                "href=\"https://archive.example/" + std::to_string(i) + "\">“" + text.phrase(6) + "”</a>. <i>" +
                text.navigationWord() + " Review</i>. Retrieved " + std::to_string(1 + i % 28) + " May 2026.</li>";
    }
    html += "</ol><table class=\"navbox\"><tr><th colspan=\"2\">Trams in the region</th></tr>";
    for (int row = 0; row < 6; ++row) {
        html += "<tr><th>" + text.navigationWord() + "</th><td>";
        // row * 10 + i numbers the links 0 to 59 without a repeat. The 10 must equal the number of
        // links in a row, or the addresses of neighbouring rows would overlap or leave gaps.
        for (int i = 0; i < 10; ++i) html += "<a href=\"/wiki/Line_" + std::to_string(row * 10 + i) + "\">" + text.phrase(2) + "</a> · ";
        html += "</td></tr>";
    }
    html += "</table><div class=\"categories\">Categories: <a href=\"/wiki/Category:Tramways\">Tramways</a> <a "
            "href=\"/wiki/Category:Transport\">Transport</a></div></main>\n<footer>Text is available under a "
            "licence. <a href=\"/privacy\">Privacy</a> <a href=\"/about\">About</a></footer></body>\n</html>\n";
    return html;
}

// A Japanese news article of about 6,000 characters, with the same furniture as the English one.
inline std::string japaneseArticle() {
    // siteHeader() and siteFooter() write English labels, so the menu and the footer are made here
    // from Japanese ones. head() is shared with the other pages and carries its fixed metadata
    // over unchanged.
    PageText text(505);
    const std::string title = "路面電車の北部延伸を可決　市議会、賛否分かれる中で";
    const std::string description = "総事業費約650億円。11の停留所と自転車専用レーンを整備するが、車両費用が含まれていないとの指摘も。";
    const std::string url = "https://example.jp/news/2026/05/12/tram";
    const std::string jsonLD =
        "[{\"@context\":\"https://schema.org\",\"@type\":\"NewsArticle\",\"headline\":\"" + title +
        "\",\"datePublished\":\"2026-05-12T18:40:00+09:00\",\"author\":{\"@type\":\"Person\",\"name\":\"山田花子\"},"
        "\"image\":\"https://example.jp/media/lead.jpg\"}," + breadcrumbLD({"ホーム", "ニュース", "地域"}) + "]";
    std::string html = head("ja", title + "｜港新聞", description, url, "article", jsonLD);
    html += "<body>\n<header><a href=\"/\">港新聞</a><nav><ul>";
    const char* sections[] = {"国内", "国際", "経済", "政治", "社会", "科学", "文化", "スポーツ", "地域", "天気",
                              "オピニオン", "暮らし"};
    // Twelve labels serve 72 links. The first round shows them bare, and later ones add the index,
    // so i = 0 gives 国内 and i = 12 gives 国内12. The divisor has to match the length of sections; a
    // larger one would read past its end.
    for (int i = 0; i < 72; ++i) {
        html += "<li><a href=\"/section/" + std::to_string(i) + "\">" + sections[i % 12] + (i >= 12 ? std::to_string(i) : "") + "</a></li>";
    }
    html += "</ul></nav></header>\n<main id=\"main\"><article><h1>" + title + "</h1><p><time>2026年5月12日 18時40分</time>"
            "</p>\n<figure><img src=\"/media/lead.jpg\" alt=\"市議会の本会議場で採決する議員たち\" width=\"1280\" "
            "height=\"720\"><figcaption>本会議で採決する議員たち（12日、市役所）</figcaption></figure>\n";
    // Holds bytes despite its name. Most characters here take three bytes in UTF-8, so the limit
    // of 18000 stands for about a third as many characters. Headings, captions and markup aren't
    // counted.
    std::size_t characters = 0;
    int paragraph = 0, links = 0;
    while (characters < 18000) {  // bytes: about 6,000 characters
        if (paragraph > 0 && paragraph % 5 == 0) html += "<h2>" + std::string(text.pick(kJapaneseHeadings)) + "</h2>\n";
        // Figures stand before paragraphs 3, 9, 15 and so on, while headings come at every fifth,
        // so the two fall together only now and then.
        if (paragraph % 6 == 3) {
            html += "<figure><img src=\"/media/p" + std::to_string(paragraph) + ".jpg\" alt=\"" +
                    std::string(text.pick(kJapaneseHeadings)) + "の様子\" width=\"960\" height=\"640\" loading=\"lazy\">"
                    "<figcaption>" + text.japaneseSentence() + "</figcaption></figure>\n";
        }
        std::string body;
        // n is drawn once, when the loop starts, and gives two to four sentences. A draw in the
        // condition would be repeated at each step and change the odds.
        for (std::size_t s = 0, n = 2 + text.below(3); s < n; ++s) {
            const std::string sentence = text.japaneseSentence();
            characters += sentence.size();
            // The whole sentence becomes the link, as there are no spaces to find a part of it by.
            // No space is put between sentences either, as Japanese is written without them.
            if (text.below(5) == 0) body += "<a href=\"/news/" + std::to_string(++links) + "\">" + sentence + "</a>";
            else body += sentence;
        }
        html += "<p>" + body + "</p>\n";
        ++paragraph;
    }
    html += "</article><aside><h3>関連記事</h3><ul>";
    // Cut after 15 characters, not bytes, so a headline never ends in the middle of a character.
    for (int i = 0; i < 12; ++i) html += "<li><a href=\"/news/related/" + std::to_string(i) + "\">" + leadingCharacters(text.japaneseSentence(), 15) + "</a></li>";
    html += "</ul></aside></main>\n<footer><ul>";
    for (int i = 0; i < 30; ++i) html += "<li><a href=\"/info/" + std::to_string(i) + "\">" + sections[i % 12] + "について</a></li>";
    html += "</ul><p>© 港新聞社</p></footer></body>\n</html>\n";
    return html;
}

// An Arabic news article laid out right to left (dir on the html element): navigation, headings, paragraphs with
// inline links (some opening with a Latin word or a number), lists, a quotation, figures with captions, a table of
// figures and related links.
inline std::string arabicArticle() {
    // Built like the Japanese page, with its own menu and footer, but with quotations, lists and a
    // table as well, so that these blocks too are laid out from right to left.
    PageText text(606);
    const std::string title = "المجلس البلدي يقرّ تمديد الترام إلى الضواحي الشمالية بعد نقاش حاد";
    const std::string description = "تضيف الخطة البالغة كلفتها 412 مليون دينار إحدى عشرة محطة ومساراً للدراجات.";
    const std::string url = "https://example.com/ar/news/2026/05/12/tram";
    const std::string jsonLD =
        "[{\"@context\":\"https://schema.org\",\"@type\":\"NewsArticle\",\"headline\":\"" + title +
        "\",\"datePublished\":\"2026-05-12T18:40:00+03:00\",\"author\":{\"@type\":\"Person\",\"name\":\"مريم العلي\"},"
        "\"image\":\"https://example.com/media/lead.jpg\"}," + breadcrumbLD({"الرئيسية", "أخبار", "محليات"}) + "]";
    std::string html = head("ar", title + " | بريد الميناء", description, url, "article", jsonLD);
    // head() has no parameter for the direction, so it is put into the finished text. The 16 is
    // the length of the tag searched for. The two must agree with what head() writes: if the tag
    // weren't found, replace() would be given npos as its position and throw std::out_of_range.
    html.replace(html.find("<html lang=\"ar\">"), 16, "<html lang=\"ar\" dir=\"rtl\">");
    html += "<body>\n<header><a href=\"/ar/\">بريد الميناء</a><nav><ul>";
    const char* sections[] = {"الرئيسية", "محليات", "دولي", "اقتصاد", "سياسة", "علوم", "ثقافة", "رياضة", "رأي",
                              "طقس", "صحة", "تقنية"};
    // As on the Japanese page the labels repeat after twelve, here with a space before the number,
    // which sets digits beside right-to-left words in most of the menu.
    for (int i = 0; i < 72; ++i) {
        html += "<li><a href=\"/ar/section/" + std::to_string(i) + "\">" + sections[i % 12] +
                (i >= 12 ? " " + std::to_string(i) : "") + "</a></li>";
    }
    html += "</ul></nav></header>\n<main id=\"main\"><article><h1>" + title + "</h1><p><time>12 أيار 2026</time></p>\n"
            "<figure><img src=\"/media/lead.jpg\" alt=\"أعضاء المجلس يصوتون في قاعة الجلسات\" width=\"1280\" "
            "height=\"720\"><figcaption>أعضاء المجلس خلال التصويت (الثلاثاء، مبنى البلدية)</figcaption></figure>\n";
    // Bytes again, not characters: Arabic letters take two bytes each in UTF-8, while spaces and
    // digits take one. Only sentences in paragraphs count towards the limit.
    std::size_t characters = 0;
    int paragraph = 0, links = 0;
    while (characters < 24000) {  // bytes: about 12,000 characters
        if (paragraph > 0 && paragraph % 5 == 0) html += "<h2>" + std::string(text.pick(kArabicHeadings)) + "</h2>\n";
        if (paragraph % 6 == 3) {
            html += "<figure><img src=\"/media/p" + std::to_string(paragraph) + ".jpg\" alt=\"" +
                    std::string(text.pick(kArabicHeadings)) + "\" width=\"960\" height=\"640\" loading=\"lazy\">"
                    "<figcaption>" + text.arabicSentence() + "</figcaption></figure>\n";
        }
        std::string body;
        for (std::size_t s = 0, n = 2 + text.below(3); s < n; ++s) {
            const std::string sentence = text.arabicSentence();
            characters += sentence.size();
            // One sentence in four becomes a link as a whole. The space that parts it from the
            // next one is put after the closing tag, so it isn't part of the link.
            if (text.below(4) == 0) body += "<a href=\"/ar/news/" + std::to_string(++links) + "\">" + sentence + "</a> ";
            else body += sentence + " ";
        }
        html += "<p>" + body + "</p>\n";
        // A quotation follows paragraphs 4, 11, 18 and so on. Its sentence isn't counted towards
        // the length.
        if (paragraph % 7 == 4) html += "<blockquote><p>" + text.arabicSentence() + "</p></blockquote>\n";
        if (paragraph % 9 == 6) {
            // Lists follow paragraphs 6, 15, 24 and so on, where even and odd take turns, so the
            // first is unordered and the second ordered. The opening and closing tags test the
            // same paragraph number, which doesn't change in between, and so always match.
            html += paragraph % 2 ? "<ol>" : "<ul>";
            for (int i = 0; i < 4; ++i) html += "<li>" + leadingCharacters(text.arabicSentence(), 40) + "</li>";
            html += paragraph % 2 ? "</ol>\n" : "</ul>\n";
        }
        // Writes the table once, after the ninth paragraph. The loop is sure to get that far: the
        // eight paragraphs before it hold at most 32 sentences, which would have to average 750
        // bytes to use up the 24000, and the pool's sentences are far shorter.
        if (paragraph == 8) {
            html += "<table><caption>عدد الركاب حسب الخط</caption><tr><th>الخط</th><th>2024</th><th>2025</th>"
                    "<th>ملاحظات</th></tr>";
            for (int row = 0; row < 8; ++row) {
                // The figures follow from the row and need no draw: the first row has 12000 and
                // 13100, the last 17117 and 18714. They are plain digits, which run from left to
                // right inside right-to-left cells.
                html += "<tr><td>الخط " + std::to_string(row + 1) + "</td><td>" + std::to_string(12000 + row * 731) +
                        "</td><td>" + std::to_string(13100 + row * 802) + "</td><td>" +
                        leadingCharacters(text.arabicSentence(), 30) + "</td></tr>";
            }
            html += "</table>\n";
        }
        ++paragraph;
    }
    html += "</article><aside><h3>مقالات ذات صلة</h3><ul>";
    for (int i = 0; i < 12; ++i) {
        html += "<li><a href=\"/ar/news/related/" + std::to_string(i) + "\">" +
                leadingCharacters(text.arabicSentence(), 30) + "</a></li>";
    }
    html += "</ul></aside></main>\n<footer><ul>";
    // The label is a fixed word and one of the twelve section names, so the 30 links go round the
    // names two and a half times.
    for (int i = 0; i < 30; ++i) html += "<li><a href=\"/ar/info/" + std::to_string(i) + "\">عن " + sections[i % 12] + "</a></li>";
    html += "</ul><p>© بريد الميناء</p></footer></body>\n</html>\n";
    return html;
}

// Pairs a name with the function that builds the page, not with the page itself, so listing a page
// costs nothing until html is called. Each call builds the page anew and returns a string the
// caller owns.
struct TypicalPage {
    const char* name;
    std::string (*html)();
};

inline constexpr TypicalPage kTypicalPages[] = {
    {"news-article", newsArticle},           {"product-page", productPage},
    {"blog-post", blogPost},                 {"encyclopedia-article", encyclopediaArticle},
    {"japanese-article", japaneseArticle},   {"arabic-article", arabicArticle},
};

}  // namespace quiverbed::bench::typical
