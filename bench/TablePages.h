// Pages laid out with tables, as older sites and some news sites still are: a story held in one table cell,
// a news site of eleven tables whose cells run up to 25 KB, tables three deep; and the same kind of long story
// outside any table, to compare with. Deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

namespace quiverbed::bench::tables {

// Words of uneven length from a fixed seed, so that lines break the way prose does.
class Prose {
public:
    explicit Prose(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::string word() {
        static const char* const kWords[] = {
            "the",     "story",  "of",        "a",         "village",   "whose",      "river",      "turned",
            "north",   "one",    "winter",    "and",       "never",     "came",       "back",       "she",
            "said",    "nothing", "about",    "remembered", "lanterns", "shoulder",   "understood", "quietly",
            "through", "window", "afternoon", "because",   "everyone",  "listening",  "between",    "silver",
            "harbour", "letters", "morning",  "had",       "been",      "waiting",    "for",        "years"};
        return kWords[next() % std::size(kWords)];
    }
    std::string sentence(int words) {
        std::string text;
        for (int i = 0; i < words; ++i) text += (i ? " " : "") + word();
        return text + ". ";
    }

private:
    std::uint64_t state_;
};

// About 250 paragraphs of up to 8 KB, about 290 inline links among them, emphasis and the odd line break.
inline std::string longStory() {
    Prose prose(7);
    std::string html = "<title>Chapter one</title><main><article><h1>Chapter one</h1>";
    int links = 0;
    for (int paragraph = 0; paragraph < 251; ++paragraph) {
        const std::size_t target = 300 + prose.next() % (paragraph % 9 == 0 ? 7900 : 2500);
        html += "<p>";
        std::string text;
        while (text.size() < target) {
            if (links < 290 && prose.next() % 6 == 0) {
                text += "<a href=\"/works/" + std::to_string(++links) + "#chapter\">" + prose.sentence(3) + "</a> ";
            } else if (prose.next() % 9 == 0) {
                text += "<em>" + prose.sentence(4) + "</em> ";
            } else {
                text += prose.sentence(8 + static_cast<int>(prose.next() % 14));
            }
        }
        html += text + "</p>";
        if (paragraph % 40 == 39) html += "<h2>Part " + std::to_string(paragraph / 40 + 2) + "</h2>";
    }
    return html + "</article></main>";
}

// A story held in one table cell, as pages laid out with a table for the page's column have it: 251 paragraphs
// of a few lines, 290 inline links among them, about 95 KB of text.
inline std::string storyInOneCell() {
    Prose prose(37);
    std::string html = "<title>Chapter two</title><main><table><tr><td><h1>Chapter two</h1>";
    int links = 0;
    for (int paragraph = 0; paragraph < 251; ++paragraph) {
        const std::size_t target = 200 + prose.next() % 360;
        std::string text;
        while (text.size() < target) {
            if (links < 290 && (prose.next() % 3 == 0 || paragraph % 7 == 0)) {
                text += "<a href=\"/works/" + std::to_string(++links) + "\">" + prose.sentence(2) + "</a> ";
            } else {
                text += prose.sentence(6 + static_cast<int>(prose.next() % 10));
            }
        }
        html += "<p>" + text + "</p>";
    }
    return html + "</td></tr></table></main>";
}

// Paragraphs of prose with the odd inline link, to about the given size.
inline std::string paragraphs(Prose& prose, std::size_t bytes, int& links) {
    std::string html;
    while (html.size() < bytes) {
        html += "<p>";
        for (int sentence = 0; sentence < 8; ++sentence) {
            if (prose.next() % 4 == 0) {
                html += "<a href=\"/story/" + std::to_string(++links) + "\">" + prose.sentence(3) + "</a> ";
            } else {
                html += prose.sentence(10 + static_cast<int>(prose.next() % 12));
            }
        }
        html += "</p>";
    }
    return html;
}

// A news site laid out as eleven tables: a masthead, navigation, columns of stories whose cells run up to 25 KB.
inline std::string elevenTablesOfLongCells() {
    Prose prose(29);
    int links = 0;
    std::string html = "<title>The Evening Lantern</title><main>";
    for (int table = 0; table < 11; ++table) {
        html += "<table>";
        const int rows = table == 0 ? 1 : 3;
        for (int row = 0; row < rows; ++row) {
            html += "<tr>";
            for (int cell = 0; cell < 3; ++cell) {
                const std::size_t size = table == 0 ? 200 : (row == 0 && cell == 1 ? 25000 : 400 + 600 * cell);
                html += "<td><h3>" + prose.sentence(4) + "</h3>" + paragraphs(prose, size, links) + "</td>";
            }
            html += "</tr>";
        }
        html += "</table>";
    }
    return html + "</main>";
}

// Tables three deep: a page's layout table, its columns' tables, and small tables of facts inside them.
inline std::string tablesNestedThreeDeep() {
    Prose prose(31);
    int links = 0;
    const auto table = [&](int rows, int cells, const std::function<std::string()>& content) {
        std::string html = "<table>";
        for (int row = 0; row < rows; ++row) {
            html += "<tr>";
            for (int cell = 0; cell < cells; ++cell) html += "<td>" + content() + "</td>";
            html += "</tr>";
        }
        return html + "</table>";
    };
    const auto inner = [&] { return table(3, 2, [&] { return paragraphs(prose, 300, links); }); };
    const auto middle = [&] { return table(2, 2, [&] { return paragraphs(prose, 600, links) + inner(); }); };
    return "<title>Almanac</title><main><h1>Almanac</h1>" + table(3, 2, [&] { return middle(); }) + "</main>";
}

struct TablePage {
    const char* name;
    std::string (*html)();
};

inline constexpr TablePage kTablePages[] = {
    {"long-story", longStory},
    {"story-in-one-cell", storyInOneCell},
    {"eleven-tables-of-long-cells", elevenTablesOfLongCells},
    {"tables-nested-three-deep", tablesNestedThreeDeep},
};

}  // namespace quiverbed::bench::tables
