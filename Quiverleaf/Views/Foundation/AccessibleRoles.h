// What kind of thing a widget is to assistive technologies: a heading, a link, a stop for reading, or
// nothing to be said at all. Each role is fixed once the widget is first shown.
#pragma once

#include <functional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Seen but not said: a decorative symbol or a rule between parts. A hidden widget leaves the tree with its children.
void setHidden(Gtk::Widget& widget, bool hidden = true);
// A symbol that only decorates, beside a text or inside a named control: left out of the tree. Only before the
// widget is first shown.
void makeDecorative(Gtk::Widget& widget);

// The report's outline for screen readers: the page's title above each section's title, and a section's findings
// below it.
inline constexpr int kReportTitleLevel = 1;
inline constexpr int kReportSectionLevel = 2;
inline constexpr int kReportFindingLevel = 3;

// A heading of the given level, 1 the highest, with what it says after its level (a finding's priority). Only
// before the widget is first shown: a role is fixed from then on.
void makeHeading(Gtk::Widget& widget, int level, const std::string& detail = {});
// A link to assistive technologies, which Enter follows as a click would. Only before the widget is first shown.
void makeLink(Gtk::Widget& widget, std::function<void()> follow);

// A fact a pane shows (a crawler's verdict, a property and its values, the counts) as a stop of its own: the keys
// stop on it, Up and Down in their turn through its row, and a screen reader reads the text given, its label and
// its value together. For a container, which reads as a label unless it was made a heading; only before the widget
// is first shown.
void makeReadingStop(Gtk::Widget& widget, const std::string& text);
bool isReadingStop(const Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
