#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReportRowMatching.h"

namespace quiverleaf {
namespace ReportRowMatchingTests {

using ReportRowMatching::ShownRow;
using Rows = std::optional<std::size_t>;

// New rows by id and likeness; likenesses read "what the row says".
struct NewRow {
    std::string id;
    std::string likeness;
};

// Matched through a lookup of the new rows, as the report list asks its rows, and through their ids alone: both
// must agree.
std::vector<std::optional<std::size_t>> matchAgainst(const std::vector<ShownRow>& shown,
                                                     const std::vector<NewRow>& rows) {
    std::vector<std::string> ids;
    std::map<std::string, std::size_t> rowOf;
    for (const auto& row : rows) {
        rowOf.try_emplace(row.id, ids.size());
        ids.push_back(row.id);
    }
    const auto likenessOf = [&](std::size_t row) { return rows.at(row).likeness; };
    const auto matched = ReportRowMatching::match(
        shown, {rows.size(),
                [&](const std::string& id) -> Rows {
                    const auto found = rowOf.find(id);
                    return found == rowOf.end() ? std::nullopt : Rows(found->second);
                },
                likenessOf});
    EXPECT_EQ(ReportRowMatching::match(shown, ids, likenessOf), matched);
    return matched;
}

TEST(ReportRowMatching, EachShownRowBecomesTheNewRowThatSaysTheSame) {
    const std::vector<NewRow> shifted = {{"Content", "Content"}, {"n9", "first"}, {"n11", "second"}, {"n13", "third"}};
    const struct {
        const char* name;
        std::vector<ShownRow> shown;
        std::vector<NewRow> rows;
        std::vector<Rows> expected;
    } cases[] = {
        {"the same rows", {{1, "n9", "first"}, {2, "n11", "second"}}, shifted, {1, 2}},
        // A node fewer before them: every block's id moves down, and the old id of one names the next.
        {"named anew, an old id naming another row",
         {{1, "n11", "first"}, {2, "n13", "second"}, {3, "n15", "third"}}, shifted, {1, 2, 3}},
        {"named anew and moved a row",
         {{2, "n10", "first"}}, {{"Content", "Content"}, {"n9", "first"}, {"n11", "second"}}, {1}},
        // Nothing alike: the row of its id, drawn again.
        {"changed where it stood", {{1, "n9", "before the script"}}, shifted, {1}},
        {"gone", {{1, "n7", "gone"}}, shifted, {std::nullopt}},
        {"alike, but far away",
         {{1, "a", "far"}},
         [] {
             std::vector<NewRow> rows(ReportRowMatching::kNearRows + 3, NewRow{"x", "other"});
             for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id += std::to_string(i);
             rows.back().likeness = "far";
             return rows;
         }(),
         {std::nullopt}},
        // Two rows saying the same each keep theirs, the nearer first.
        {"two alike", {{1, "a", "Read more"}, {2, "b", "Read more"}},
         {{"Content", "Content"}, {"c", "Read more"}, {"d", "Read more"}}, {1, 2}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(matchAgainst(testCase.shown, testCase.rows), testCase.expected);
    }
}

// The rows on screen are matched by asking about them alone, never by a pass over the whole report: a report of a
// million rows is asked no more than one of a thousand.
TEST(ReportRowMatching, AsksNoMoreOfALongReportThanOfAShortOne) {
    const auto questionsAsked = [](std::size_t count) {
        std::size_t asked = 0;
        // Row r has the id "r<r>" and says "line <r>".
        const ReportRowMatching::NewRows rows{count,
                                              [&](const std::string& id) -> Rows {
                                                  ++asked;
                                                  const auto row = std::stoul(id.substr(1));
                                                  return row < count ? Rows(row) : std::nullopt;
                                              },
                                              [&](std::size_t row) {
                                                  ++asked;
                                                  return "line " + std::to_string(row);
                                              }};
        // Thirty rows on screen: the same, renamed by one, changed where they stood, and gone.
        std::vector<ShownRow> shown;
        std::vector<Rows> expected;
        for (std::size_t row = 500; row < 530; ++row) {
            const auto line = "line " + std::to_string(row);
            switch (row % 4) {
            case 0: shown.push_back({row, "r" + std::to_string(row), line}); break;
            case 1: shown.push_back({row, "r" + std::to_string(row + 1), line}); break;
            case 2: shown.push_back({row, "r" + std::to_string(row), "said before"}); break;
            default: shown.push_back({row, "r" + std::to_string(count + row), "gone"}); break;
            }
            expected.push_back(row % 4 == 3 ? std::nullopt : Rows(row));
        }
        EXPECT_EQ(ReportRowMatching::match(shown, rows), expected);
        return asked;
    };
    const auto asked = questionsAsked(1'000);
    EXPECT_EQ(questionsAsked(1'000'000), asked);
    EXPECT_LT(asked, 30 * (2 * ReportRowMatching::kNearRows + 4));
}

}  // namespace ReportRowMatchingTests
}  // namespace quiverleaf
