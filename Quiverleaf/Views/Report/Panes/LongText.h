// A selectable text of any length in a pane: in a label when a label can lay it out at once, otherwise its start
// in a label, with buttons that show the whole in a text view and copy it.
#pragma once

#include <functional>
#include <string>

#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::InspectionWidgets {

// copy puts a text on the clipboard. A text no stop around it reads is a stop of its own, read as it is shown.
enum class ShownText { readByItsHolder, aStopOfItsOwn };
Gtk::Widget* longText(const std::string& text, const ViewStyle::LabelStyle& style,
                      const std::function<void(const std::string&)>& copy,
                      ShownText shown = ShownText::readByItsHolder);

}  // namespace quiverleaf::InspectionWidgets
