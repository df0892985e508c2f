// What a screen reader reads after a widget's name: a hint, the caption drawn beside a value, the widget's place
// where its name cannot carry it, or news the widget tells for now.
#pragma once

#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// The parts one widget's description is made of. GTK 4.8 gives a widget a single description after its name, and no
// way to announce: the hint, the place its name cannot carry and the news it tells share that one property.
struct DescriptionParts {
    std::string own;                  // the hint, or the caption drawn beside a value
    std::string place;                // "Row 3 of 850", empty where the name says it
    std::optional<std::string> news;  // told for now, in place of the rest, so that the reader hears it alone
    bool operator==(const DescriptionParts&) const = default;
};

std::string composedDescription(const DescriptionParts& parts);

// Read after the name, as a hint.
void setDescription(Gtk::Widget& widget, const std::string& description);
// What the widget says after its name now: its own description and place, or the news it tells.
std::string descriptionOf(const Gtk::Widget& widget);
// Tells assistive technologies the description composed of what is kept now, when it changed: a screen reader
// reads every change of the focused control's description.
void tellDescription(Gtk::Widget& widget);

// GTK 4.8 tells a widget's tooltip as its description, after the name. A tooltip that only says the name again (the
// name given, or a label's text) is not said a second time: the description is then what this program gave, if
// anything.
void tellTooltip(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
