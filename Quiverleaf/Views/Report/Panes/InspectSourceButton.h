// The small plain button that opens the source inspector on a selection.
#pragma once

#include <string>

#include <gtkmm/button.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// Named by what it inspects where a row holds several.
Gtk::Button* makeInspectSourceButton(ReaderModel& model, ReaderSelection selection, const std::string& subject = {});

}  // namespace quiverleaf
