// A caption drawn beside a control or a value, read with it.
#pragma once

#include <string>

#include <gtkmm/label.h>
#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// The caption drawn beside a value is read with it, as a sighted reader pairs them. Described rather than labelled
// by: GTK reads a label labelled by another as its own text followed by the caption's. GTK 4.8 does not read a
// description from the relation, so the caption's text is the description as well. It is read with the control's
// first focus in each showing of its window, and not again as the focus comes back.
void setDescribedBy(Gtk::Widget& widget, Gtk::Label& caption);

// A slider's value in the words of the caption beside it ("17 pt"): its value text, and news when it changes under
// the focus, which GTK 4.8 tells no one of. Not its description, which would say the value a second time.
void tellValueText(Gtk::Widget& slider, const std::string& text);

}  // namespace quiverleaf::Accessibility
