// Content the keys stop at once, which a screen reader reads as a text given for it.
#pragma once

#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

// The content in a managed stop read as `spoken`: a label with its value, a card with what it says.
Gtk::Widget* readingStop(Gtk::Widget& content, const std::string& spoken);

}  // namespace quiverleaf
