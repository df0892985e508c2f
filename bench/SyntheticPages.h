// Realistic synthetic HTML pages of a chosen size for benchmarks: a head with metadata and JSON-LD, a header
// with navigation, articles with headings, paragraphs with inline links and emphasis, lists, tables, images
// with srcset, inline SVG icons, and a footer. Deterministic for a given size and seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quiverbed::bench {

// Builds one HTML page as a single string. page() writes the head, the header, as many articles as
// the size asks for and then the footer, handing the same string down to helpers that append to
// it, from whole blocks to single words. The helpers take their variety from one generator held in
// state_, so each draw shifts the ones after it: adding, dropping or moving a draw changes the
// rest of the page. syntheticPage() wraps this in a fresh writer, so one call's draws don't reach
// the next.
class SyntheticPageWriter {
public:
    // The added constant gives seed 0 a nonzero start, which next() needs, and the multiplication
    // sets neighbouring seeds far apart. Both wrap modulo 2^64, which is well defined for unsigned
    // values.
    explicit SyntheticPageWriter(std::uint64_t seed) : state_(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}

    std::string page(std::size_t approximateBytes) {
        std::string html;
        // The margin of 16 KB covers the last article and the footer in most cases, so that the
        // string seldom has to move while it grows.
        html.reserve(approximateBytes + 16 * 1024);
        head(html);
        html += "<body class=\"page page-article\">\n";
        header(html);
        html += "<main id=\"content\">\n";
        // Counts the articles and becomes their index. It hides the method of the same name, hence
        // this-> in the loop below. The size is tested only between articles, so the last one is
        // always written whole and may pass the target; a target smaller than the head, header and
        // footer gives a page with no article.
        int article = 0;
        // Leave room for the footer, which is about 3 KB.
        while (html.size() + 3000 < approximateBytes) this->article(html, article++);
        html += "</main>\n";
        footer(html);
        html += "</body>\n</html>\n";
        return html;
    }

private:
    // A xorshift step: a nonzero state never becomes zero, while a zero state would give zero for
    // ever.
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Gives 0 to bound - 1. The bound must not be zero, since it is the divisor.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

    // The words hold no quotes, backslashes, angle brackets or ampersands, so the helpers can put
    // them into text, attributes and JSON without escaping. A new word has to keep to that. The
    // accented ones put multi-byte UTF-8 into text and addresses alike.
    std::string_view word() {
        static constexpr std::string_view kWords[] = {
            "crawl",    "index",   "page",      "content",  "search",    "engine",   "result",   "structured",
            "data",     "markup",  "semantic",  "heading",  "link",      "image",    "caption",  "policy",
            "robots",   "snippet", "canonical", "language", "the",       "of",       "and",      "a",
            "to",       "in",      "is",        "for",      "with",      "that",     "on",       "as",
            "review",   "garden",  "harbour",   "library",  "timetable", "festival", "recipe",   "weather",
            "naïve",    "café",    "Zürich",    "données",  "München",   "résumé",   "façade",   "coöperate",
        };
        return kWords[below(std::size(kWords))];
    }

    void words(std::string& html, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) html += ' ';
            html += word();
        }
    }

    // Mixes four kinds of address with equal chance: absolute, relative to the root, relative to
    // the parent directory, and a fragment in the page, so that resolving links has each case to
    // handle.
    void link(std::string& html) {
        html += "<a href=\"";
        switch (below(4)) {
            case 0: html += "https://other.example/"; break;
            case 1: html += "/section/"; break;
            case 2: html += "../related/"; break;
            default: html += "#"; break;
        }
        html += word();
        html += "\">";
        words(html, 1 + below(3));
        html += "</a>";
    }

    // Four to eight runs of 8 to 23 words, each followed by one draw out of six: a link, emphasis,
    // strong text, code, character references, or nothing. A paragraph thus has at least 32 words
    // and at most 184 before the inline pieces are counted.
    void paragraph(std::string& html) {
        html += "<p>";
        const std::size_t runs = 4 + below(5);
        for (std::size_t i = 0; i < runs; ++i) {
            words(html, 8 + below(16));
            html += ' ';
            switch (below(6)) {
                case 0: link(html); break;
                case 1: html += "<em>"; words(html, 2); html += "</em>"; break;
                case 2: html += "<strong>"; words(html, 2); html += "</strong>"; break;
                case 3: html += "<code>robots.txt</code>"; break;
                case 4: html += "&amp; "; words(html, 1); html += "&nbsp;&#8212; "; break;
                default: break;
            }
            html += ' ';
        }
        html += "</p>\n";
    }

    void list(std::string& html) {
        // Drawn once and kept, because the closing tag must match the opening one.
        const bool ordered = below(2) == 0;
        html += ordered ? "<ol>\n" : "<ul class=\"list\">\n";
        const std::size_t items = 3 + below(5);
        for (std::size_t i = 0; i < items; ++i) {
            html += "  <li>";
            words(html, 4 + below(8));
            if (below(3) == 0) {
                html += ' ';
                link(html);
            }
            html += "</li>\n";
        }
        html += ordered ? "</ol>\n" : "</ul>\n";
    }

    void table(std::string& html) {
        html += "<table class=\"data\">\n<caption>";
        words(html, 4);
        html += "</caption>\n<thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Value</th>"
                "<th scope=\"col\">Notes</th></tr></thead>\n<tbody>\n";
        const std::size_t rows = 4 + below(6);
        for (std::size_t i = 0; i < rows; ++i) {
            html += "<tr><td>";
            html += word();
            html += "</td><td>" + std::to_string(below(100000)) + "</td><td>";
            words(html, 3 + below(6));
            html += "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n";
    }

    void figure(std::string& html) {
        // One stem for all the addresses, so that src and the 800w candidate name the same
        // picture: a stem of garden-17 gives garden-17-400, garden-17-800 and garden-17-1600.
        const std::string name = std::string(word()) + "-" + std::to_string(below(1000));
        html += "<figure>\n<img src=\"/images/" + name + "-800.jpg\" srcset=\"/images/" + name +
                "-400.jpg 400w, /images/" + name + "-800.jpg 800w, /images/" + name +
                "-1600.jpg 1600w\" sizes=\"(max-width: 600px) 100vw, 800px\" alt=\"";
        words(html, 3);
        html += "\" width=\"800\" height=\"450\" loading=\"lazy\">\n<figcaption>";
        words(html, 6 + below(6));
        html += "</figcaption>\n</figure>\n";
    }

    void icon(std::string& html) {
        html += "<svg class=\"icon\" viewBox=\"0 0 24 24\" aria-hidden=\"true\"><defs><linearGradient id=\"g" +
                std::to_string(below(100000)) +
                "\"><stop offset=\"0\"/><stop offset=\"1\"/></linearGradient></defs>"
                "<path d=\"M12 2 L22 12 L12 22 L2 12 Z\"/><use xlink:href=\"#shape\"/></svg>";
    }

    // The type goes in as it stands, so it must need no JSON escaping; the callers pass plain
    // literals.
    void jsonLD(std::string& html, std::string_view type) {
        html += "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"";
        html += type;
        html += "\",\"name\":\"";
        words(html, 4);
        html += "\",\"url\":\"https://example.com/";
        html += word();
        html += "\",\"description\":\"";
        words(html, 20);
        html += "\",\"image\":[\"https://example.com/a.jpg\",\"https://example.com/b.jpg\"]}</script>\n";
    }

    void head(std::string& html) {
        html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
        words(html, 6);
        html += "</title>\n<meta name=\"description\" content=\"";
        words(html, 20);
        html += "\">\n<meta name=\"robots\" content=\"index, follow, max-image-preview:large\">\n"
                "<link rel=\"canonical\" href=\"https://example.com/articles/page\">\n"
                "<link rel=\"alternate\" hreflang=\"de\" href=\"https://example.com/de/articles/page\">\n"
                "<meta property=\"og:title\" content=\"Synthetic page\">\n"
                "<meta property=\"og:image\" content=\"https://example.com/og.jpg\">\n"
                "<link rel=\"stylesheet\" href=\"/assets/site.css\">\n"
                "<style>body{margin:0}.icon{width:1em;height:1em}a>em{color:#333}</style>\n";
        jsonLD(html, "Organization");
        jsonLD(html, "BreadcrumbList");
        html += "<script src=\"/assets/app.js\" defer></script>\n</head>\n";
    }

    void header(std::string& html) {
        html += "<header class=\"site-header\">\n<a class=\"logo\" href=\"/\">";
        icon(html);
        html += "Example</a>\n<nav aria-label=\"Main\">\n<ul>\n";
        for (int i = 0; i < 8; ++i) {
            html += "  <li><a href=\"/" + std::string(word()) + "/\">";
            words(html, 1 + below(2));
            html += "</a></li>\n";
        }
        html += "</ul>\n</nav>\n</header>\n";
    }

    void article(std::string& html, int index) {
        html += "<article id=\"article-" + std::to_string(index) + "\">\n<h" + (index == 0 ? "1" : "2") + ">";
        words(html, 4 + below(5));
        html += index == 0 ? "</h1>\n" : "</h2>\n";
        // Articles 0, 3, 6 and so on carry structured data, so that long pages have script blocks
        // among their content and not only in the head.
        if (index % 3 == 0) jsonLD(html, "Article");
        const std::size_t sections = 2 + below(3);
        for (std::size_t section = 0; section < sections; ++section) {
            html += "<section>\n<h3>";
            if (below(4) == 0) icon(html);
            words(html, 3 + below(4));
            html += "</h3>\n";
            const std::size_t blocks = 3 + below(4);
            for (std::size_t block = 0; block < blocks; ++block) {
                // Out of ten draws two give a list, one each a table, a figure and a quotation,
                // and the remaining five a paragraph. With 2 to 4 sections of 3 to 6 blocks, an
                // article has between 6 and 24 of them.
                switch (below(10)) {
                    case 0:
                    case 1: list(html); break;
                    case 2: table(html); break;
                    case 3: figure(html); break;
                    case 4:
                        html += "<blockquote cite=\"https://quotes.example/\"><p>";
                        words(html, 20);
                        html += "</p></blockquote>\n";
                        break;
                    default: paragraph(html); break;
                }
            }
            html += "</section>\n";
        }
        html += "</article>\n";
    }

    void footer(std::string& html) {
        html += "<footer class=\"site-footer\">\n<div class=\"columns\">\n";
        // Four columns of five links make 20 links. The loop in page() sets 3000 bytes aside for
        // what is written here, so a footer that grows needs that number raised too.
        for (int column = 0; column < 4; ++column) {
            html += "<div class=\"column\"><h4>";
            words(html, 2);
            html += "</h4><ul>";
            for (int i = 0; i < 5; ++i) {
                html += "<li>";
                link(html);
                html += "</li>";
            }
            html += "</ul></div>\n";
        }
        html += "</div>\n<p class=\"legal\">&copy; 2024 Example Ltd. All rights reserved.</p>\n";
        jsonLD(html, "WebSite");
        html += "</footer>\n";
    }

    std::uint64_t state_;
};

// A page of about `approximateBytes` bytes (never much less, at most a few KB more).
inline std::string syntheticPage(std::size_t approximateBytes, std::uint64_t seed = 1) {
    // The writer lives for this one call. Calling page() twice on the same writer would go on from
    // the state the first page left and give a different second page.
    return SyntheticPageWriter(seed).page(approximateBytes);
}

}  // namespace quiverbed::bench
