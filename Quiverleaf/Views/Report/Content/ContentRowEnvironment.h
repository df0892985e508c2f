// What the widgets of the Website Content section's items are built with.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"
#include "Quiverleaf/Model/Reader/LinkFollowing.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

struct ContentRowEnvironment {
    LinkFollowing& model;
    ImageCardReaderModel& imageCards;
    ImageViewer& imageViewer;
    const PageSnapshot& snapshot;
    // The part of the row, or of the card or cell being built, that the view shows; none when not known.
    std::optional<ShownPart> shown = std::nullopt;
    // Where the items built note the nested anchors they carry.
    ReaderNestedAnchors* anchors = nullptr;
    // Whether the items stand in a table's cell, where a table wraps its text in the cell's width rather than scroll.
    bool inTableCell = false;
};

// Builds the managed widget of one item, which it may keep: a table builds the items of its cells and caption with it,
// sharing them with their views, so that a table in a cell is the one its line holds.
using ContentItemBuilder =
    std::function<Gtk::Widget*(const std::shared_ptr<const ContentItemView>&, const ContentRowEnvironment&)>;

}  // namespace quiverleaf
