// The widgets of the Website Content section's items: block rows, image rows and content tables, drawn from the
// values the model layer computed. Every action goes back through the reader model.
#pragma once

#include <optional>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Reader/ReaderModelImageCards.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

struct ContentRowEnvironment {
    ReaderModel& model;
    ImageCardReaderModel& imageCards;
    ImageViewer& imageViewer;
    const PageSnapshot& snapshot;
    // The part of the row, or of the card or cell being built, that the view shows; none when not known.
    std::optional<ShownPart> shown = std::nullopt;
    // Where the items built note the nested anchors they carry.
    ReaderNestedAnchors* anchors = nullptr;
};

namespace ContentRowViews {

// A managed widget for one item with its outer spacing; an item inside a table is noted as a nested anchor.
Gtk::Widget* item(const ContentItemView& item, const ContentRowEnvironment& environment);

}  // namespace ContentRowViews

}  // namespace quiverleaf
