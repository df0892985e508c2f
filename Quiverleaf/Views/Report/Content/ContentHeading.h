// A page's heading in the report: the text it draws, inside a stop that a screen reader reads as the heading.
#pragma once

#include <string>

#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

namespace quiverleaf {

// A screen reader reads a heading by the text it shows, a link's brackets too ("Contents[¶]"), where it reads a
// plain text by its name. The heading is the box around the text, read as the text's words with its level and the
// detail after them; the text inside only draws them. Enter opens the link at the text's caret, as it did with the
// focus in the text.
Gtk::Widget* contentHeading(StyledTextLabel& text, int level, const std::string& detail);

}  // namespace quiverleaf
