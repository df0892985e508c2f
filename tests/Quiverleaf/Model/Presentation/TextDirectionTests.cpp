/*
 * Tests how the reading direction of a text is found, first for plain strings and then for items
 * of a parsed page. The string cases fix the basic rule, that the first strong character decides.
 * The page tests build HTML, find blocks, images and links by element id, and check that a dir in
 * the document comes before the item's own text, while a null document leaves only the text. The
 * last test feeds an isolated string back to the first rule, so both must agree on the marks.
 */
#include "Quiverleaf/Model/Presentation/TextDirection.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace TextDirectionTests {

using quiverbed::EvidenceReference;
using quiverbed::ImageOccurrence;
using quiverbed::LinkOccurrence;
using testing::AnalysedPage;
constexpr auto ltr = TextDirection::leftToRight;
constexpr auto rtl = TextDirection::rightToLeft;

// The result is optional: digits, punctuation, an empty string and bytes that are not UTF-8 give
// no direction rather than a default. In the nested case the Hebrew letter lies two isolates deep
// and is passed over, so the x after them decides.
TEST(TextDirection, TheFirstStrongCharacterDecides) {
    const struct {
        const char* text;
        std::optional<TextDirection> direction;
    } cases[] = {
        {"Hello", ltr},
        {"مرحبا بالعالم", rtl},
        {"שלום", rtl},
        {"ދިވެހި", rtl},                   // Thaana
        {"2028، عام الافتتاح", rtl},        // digits and punctuation are weak or neutral
        {"« iPhone » هو", ltr},
        {"\u200f abc", rtl},                // a right-to-left mark is strong
        {"\u2066abc\u2069 עברית", rtl},     // what an isolate holds does not count
        {"\u2068abc \u2067ש\u2069\u2069 x", ltr},
        {"123 . , ()", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},         // not UTF-8: no character is strong
    };
    for (const auto& c : cases) EXPECT_EQ(TextDirections::firstStrong(c.text), c.direction) << c.text;
}

// What the page declares with dir, as HTML inherits it, and what "auto" reads; without a declaration, the item's
// own text.
TEST(TextDirection, TheDeclaredDirectionIsInheritedElseTheTextDecides) {
    // An unknown value such as sideways is no declaration, so the Hebrew under it decides for
    // itself. An auto element settles one direction for what it holds: its Arabic first paragraph
    // makes the English second one right to left too. Where auto finds only 2024, the dir=rtl
    // further out applies.
    const AnalysedPage page(R"(<main>
<p id=english>English text</p>
<p id=arabic>نص عربي</p>
<p id=digits>2028</p>
<p id=latinFirst dir=rtl>iPhone 15 هو الأكثر مبيعاً</p>
<div dir=rtl><p id=inherited>English inside</p><p id=own dir=ltr>نص</p></div>
<div dir=RTL><p id=upperCase>English</p></div>
<div dir=sideways><p id=unknownValue>עברית</p></div>
<div dir=auto><p id=autoFirst>عربي أولاً</p><p id=autoSecond>English second</p></div>
<div dir=auto><span dir=ltr>Left out</span><script>var x;</script><p id=autoSkips>עברית</p></div>
<div dir=rtl><div dir=auto><p id=autoWithoutLetters>2024</p></div></div>
<ul id=hebrewList><li id=hebrewItem>שלום</li></ul>
<p><bdi id=isolate>עברית</bdi> after</p>
</main>)");
    const struct {
        const char* element;
        TextDirection withDocument;
        // Expected with a null document: only the block's own text counts, and 2028, without a
        // strong character, falls back to left to right.
        TextDirection textAlone;
    } cases[] = {
        {"english", ltr, ltr},
        {"arabic", rtl, rtl},
        {"digits", ltr, ltr},
        {"latinFirst", rtl, ltr},
        {"inherited", rtl, ltr},
        {"own", ltr, rtl},
        {"upperCase", rtl, ltr},
        {"unknownValue", rtl, rtl},
        {"autoFirst", rtl, rtl},
        {"autoSecond", rtl, ltr},
        {"autoSkips", rtl, rtl},
        {"autoWithoutLetters", rtl, ltr},
        {"hebrewList", rtl, ltr},  // no text of its own: what it holds, given the document
        {"hebrewItem", rtl, rtl},
    };
    for (const auto& c : cases) {
        const auto& block = page.block(c.element);
        EXPECT_EQ(TextDirections::ofBlock(block, &page.document), c.withDocument) << c.element;
        EXPECT_EQ(TextDirections::ofBlock(block, nullptr), c.textAlone) << c.element;
    }
    EXPECT_EQ(TextDirections::declared(page.nodeID("english"), page.document), std::nullopt);
    EXPECT_EQ(TextDirections::declared(page.nodeID("isolate"), page.document), rtl) << "a bdi reads its own text";
    EXPECT_EQ(TextDirections::declared("no-such-node", page.document), std::nullopt);
}

// "auto" reads so many nodes of its element for a strong character, and no more.
TEST(TextDirection, AutoReadsABoundedPartOfItsElement) {
    constexpr auto bound = TextDirections::kMaximumScannedNodes;
    for (const std::size_t neutralNodes : {bound - 1, bound}) {
        std::string html = "<div id=box dir=auto>";
        // An empty comment is a node of its own without letters; repeated plain text would be
        // parsed into a single text node.
        for (std::size_t i = 0; i < neutralNodes; ++i) html += "<!---->";
        html += "עברית</div>";
        const AnalysedPage page(html);
        // With bound - 1 comments the Hebrew text is the last node read; with bound comments it
        // lies one past the limit, and no outer dir supplies a direction.
        const bool reached = neutralNodes < bound;
        EXPECT_EQ(TextDirections::declared(page.nodeID("box"), page.document),
                  reached ? std::optional(rtl) : std::nullopt)
            << neutralNodes;
    }
}

TEST(TextDirection, ImagesLinksAndHeadingsReadAsTheirTexts) {
    const AnalysedPage page(R"(<main>
<figure><img id=arabicAlt src=a.png alt="صورة"><figcaption>English caption</figcaption></figure>
<figure><img id=captionOnly src=b.png alt=""><figcaption>כיתוב</figcaption></figure>
<div dir=rtl><img id=declared src=c.png alt="Photo"></div>
<a id=arabicLink href=/a>رابط</a> <a id=imageLink href=/b><img src=d.png alt="שלום"></a>
<a id=labelled href=/c aria-label="עברית"></a> <a id=englishLink href=/d>Link</a>
<h2 id=heading>عنوان</h2>
</main>)");
    const auto image = [&](const std::string& element) -> const ImageOccurrence& {
        for (const auto& occurrence : page.snapshot.images) {
            const auto* dom = std::get_if<EvidenceReference::DOM>(&occurrence.evidence.value);
            if (dom && dom->nodeID == page.nodeID(element)) return occurrence;
        }
        // ADD_FAILURE records the failure without leaving the lambda, which still has to return a
        // reference to some image.
        ADD_FAILURE() << element;
        return page.snapshot.images.front();
    };
    // The Arabic alt wins over the English caption, and an empty alt leaves the caption to decide.
    // "Photo" reads left to right only when the dir around it cannot be seen.
    EXPECT_EQ(TextDirections::ofImage(image("arabicAlt"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofImage(image("captionOnly"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofImage(image("declared"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofImage(image("declared"), nullptr), ltr);

    const auto link = [&](const std::string& element) -> const LinkOccurrence& {
        for (const auto& occurrence : page.snapshot.links) {
            if (occurrence.id == page.nodeID(element)) return occurrence;
        }
        ADD_FAILURE() << element;
        return page.snapshot.links.front();
    };
    EXPECT_EQ(TextDirections::ofLink(link("arabicLink"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofLink(link("imageLink"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofLink(link("labelled"), &page.document), rtl);
    EXPECT_EQ(TextDirections::ofLink(link("englishLink"), &page.document), ltr);

    ASSERT_FALSE(page.snapshot.headings.empty());
    EXPECT_EQ(TextDirections::ofHeading(page.snapshot.headings.front(), &page.document), rtl);
}

TEST(TextDirection, AnIsolateSetsTextApartInItsDirection) {
    EXPECT_EQ(TextDirections::isolated("https://example.com/", ltr), "\u2066https://example.com/\u2069");
    EXPECT_EQ(TextDirections::isolated("עברית", rtl), "\u2067עברית\u2069");
    // The isolate hides its own letters from firstStrong, so the Hebrew letter after it decides
    // although abc comes first.
    EXPECT_EQ(TextDirections::firstStrong(TextDirections::isolated("abc", ltr) + " ש"), rtl);
}

}  // namespace TextDirectionTests
}  // namespace quiverleaf
