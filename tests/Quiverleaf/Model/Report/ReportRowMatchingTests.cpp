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

std::vector<std::optional<std::size_t>> matchAgainst(const std::vector<ShownRow>& shown,
                                                     const std::vector<NewRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ReportRowMatching::match(shown, ids, [&](std::size_t row) { return rows.at(row).likeness; });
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

}  // namespace ReportRowMatchingTests
}  // namespace quiverleaf
