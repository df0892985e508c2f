// Rows found again by how far into their section they stand, when a rendered capture renames the rows inside the
// sections.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Views/Report/ReportRowsInSection.h"

namespace quiverleaf::testing {
namespace ReportRowsInSectionTests {

// Rows written as ids, a section's first row marked with '#': {"#links", "a", "b", "#images", "c"}.
class WrittenRows final : public ReportRowSource {
public:
    explicit WrittenRows(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    std::size_t count() const override { return rows_.size(); }
    // The id comes back without its mark, so the row written "#links" is known as "links", the
    // name the expected places use. The index must be below count(), as nothing checks it here.
    std::string id(std::size_t row) const override {
        return startsSection(row) ? rows_[row].substr(1) : rows_[row];
    }
    // An empty id counts as an ordinary row, since it has no first character to match.
    bool startsSection(std::size_t row) const override { return rows_[row].starts_with('#'); }
    Gtk::Widget* create(std::size_t, const ShownPart&) override { return nullptr; }

private:
    std::vector<std::string> rows_;
};

using Below = ReportRowInSection::Below;

TEST(ReportRowsInSection, ARowsPlaceNamesEverySectionAboveIt) {
    const WrittenRows rows({"top", "#links", "a", "b", "#images", "c"});
    const struct {
        std::size_t row;
        // Sections run from the nearest upwards, each with the distance from its first row; then
        // come the index in the whole list and the row's own id. For "c" at index 5, "images"
        // starts at 4 and "links" at 1, which gives distances 1 and 4.
        ReportRowInSection place;
    } cases[] = {
        {0, {{}, 0, "top"}},
        {1, {{{"links", 0}}, 1, "links"}},
        {3, {{{"links", 2}}, 3, "b"}},
        {5, {{{"images", 1}, {"links", 4}}, 5, "c"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReportRowsInSection::placeOf(rows, testCase.row), testCase.place) << "row " << testCase.row;
    }
}

TEST(ReportRowsInSection, APlaceIsFoundInTheNearestSectionThatStays) {
    // The row's own id is left out of both places, so a row can be found only by its sections or
    // its index.
    const ReportRowInSection secondInLinks{{{"links", 2}}, 3};
    const ReportRowInSection firstInImages{{{"images", 1}, {"links", 4}}, 5};
    const struct {
        const char* name;
        // The distance counts from where the section now starts: with "new" above it, "links"
        // starts at 2, and 2 + 2 gives row 4. In the shorter section 1 + 2 would land on "images"
        // at 3, so the expected row is 2.
        std::vector<std::string> rows;
        ReportRowInSection place;
        // Empty only when there are no rows at all; otherwise an index past the end becomes the
        // last row, as 5 becomes 1 in a list of two.
        std::optional<std::size_t> row;
    } cases[] = {
        {"the same rows", {"top", "#links", "a", "b", "#images", "c"}, secondInLinks, 3},
        {"rows renamed inside the section", {"top", "#links", "x", "y", "#images", "z"}, secondInLinks, 3},
        {"a row more above the section", {"top", "new", "#links", "x", "y", "#images"}, secondInLinks, 4},
        {"a shorter section: its last row", {"top", "#links", "x", "#images", "z"}, secondInLinks, 2},
        {"its own section gone: as far into the one before it", {"top", "#links", "a", "b", "c", "d"}, firstInImages, 5},
        {"no section stays: the same index", {"top", "a", "b", "c", "d", "e", "f"}, secondInLinks, 3},
        {"no section stays, fewer rows: the last", {"top", "a"}, firstInImages, 1},
        {"no rows", {}, secondInLinks, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReportRowsInSection::rowAt(WrittenRows(testCase.rows), testCase.place), testCase.row)
            << testCase.name;
    }
}

}  // namespace ReportRowsInSectionTests
}  // namespace quiverleaf::testing
