#include "Quiverleaf/Views/Report/Content/ContentAnchorIDs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace ContentAnchorIDsTests {

ContentItemView row(const std::string& id, bool anchored) {
    ContentItemView view;
    view.id = id;
    view.body = ContentBlockRow{};
    view.nestedAnchor = anchored;
    return view;
}

ContentItemView table(const std::string& id, std::vector<ContentItemView> items, std::vector<ContentTableRow> rows) {
    ContentTable value;
    value.items = std::move(items);
    value.lines = std::make_shared<ContentTableLines>(std::move(rows));
    ContentItemView view;
    view.id = id;
    view.body = std::move(value);
    view.nestedAnchor = true;
    return view;
}

ContentTableRow line(std::vector<std::vector<ContentItemView>> cells) {
    ContentTableRow value;
    for (auto& items : cells) value.cells.push_back({.id = {}, .items = std::move(items), .header = false});
    return value;
}

// A row's, a cell's or an item's anchors are found before it is built, for the parts of a table built later: its
// own, then its caption's, then its lines' in order, through tables in cells; items that carry no anchor add none.
TEST(ContentAnchorIDs, ReachTheItemsOfTablesAtAnyDepthInDocumentOrder) {
    const auto inner = table("inner", {row("inner-caption", true)}, {line({{row("deep", true)}})});
    const auto outerLine = line({{row("a", true), row("unanchored", false)}, {inner}});
    const auto outer = table("outer", {row("caption", true)}, {outerLine, line({{row("b", true)}})});

    EXPECT_EQ(ContentAnchorIDs::of(outer),
              (std::vector<std::string>{"outer", "caption", "a", "inner", "inner-caption", "deep", "b"}));
    EXPECT_EQ(ContentAnchorIDs::of(outerLine), (std::vector<std::string>{"a", "inner", "inner-caption", "deep"}));
    EXPECT_EQ(ContentAnchorIDs::of(outerLine.cells[1]), (std::vector<std::string>{"inner", "inner-caption", "deep"}));
    EXPECT_TRUE(ContentAnchorIDs::of(row("plain", false)).empty());
}

}  // namespace ContentAnchorIDsTests
}  // namespace quiverleaf
