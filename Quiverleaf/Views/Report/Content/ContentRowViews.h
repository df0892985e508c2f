// The widgets of the Website Content section's items: block rows, image rows and content tables, drawn from the
// values the model layer computed. Every action goes back through the reader model.
#pragma once

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Reader/ReaderModelImageCards.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"

namespace quiverleaf {

struct ContentRowEnvironment {
    ReaderModel& model;
    ImageCardReaderModel& imageCards;
    ImageViewer& imageViewer;
    const PageSnapshot& snapshot;
};

namespace ContentRowViews {

// A managed widget for one item with its outer spacing; an item inside a table is marked as a nested anchor.
Gtk::Widget* item(const ContentItemView& item, const ContentRowEnvironment& environment);

}  // namespace ContentRowViews

}  // namespace quiverleaf
