// The small plain button that opens the source inspector on a selection.
#pragma once

#include <functional>
#include <string>

#include <gtkmm/button.h>

#include "Quiverleaf/Model/Reader/MarkupInspection.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// Named by what it inspects where a row holds several.
Gtk::Button* makeInspectSourceButton(MarkupInspection& model, ReaderSelection selection, const std::string& subject = {});
// For a view that shows another record in place: the selection is asked for at each click.
Gtk::Button* makeInspectSourceButton(MarkupInspection& model, std::function<ReaderSelection()> selection,
                                     const std::string& subject = {});

}  // namespace quiverleaf
