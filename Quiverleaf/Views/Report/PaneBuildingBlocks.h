// The small views the report's panes share. They show their texts verbatim: callers pass fixed interface texts
// already looked up.
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace quiverleaf {

// A pane's title and its explanatory line. Read as a stop of its own, it is the heading the keys come to first in
// a pane whose facts are read one by one.
class PaneHeader : public Gtk::Box {
public:
    PaneHeader(const std::string& title, const std::string& detail, bool readAsStop = false);
};

// The content as one stop for the keys, which a screen reader reads as the text given: a label with its value, a
// card with what it says.
Gtk::Widget* readingStop(Gtk::Widget& content, const std::string& spoken);

// A small monospaced capsule naming an element, a count or a status.
class MarkupBadge : public Gtk::Label {
public:
    explicit MarkupBadge(const std::string& text);
};

// The rounded card on the text background that the Schema and Access panes draw their sections on; its children
// are stacked vertically with the given spacing and stretched to the full width.
class PaneCard : public Gtk::Box {
public:
    explicit PaneCard(int spacing = 0);
};

// A pane card whose first child is its title; the rows appended after it are 12 points apart.
class TitledCard : public PaneCard {
public:
    explicit TitledCard(const std::string& title);
};

// A label in a 104-point column beside a selectable value that takes the rest of the width; both wrap. One stop
// for the keys, read as the label with its value.
class LabelValueRow : public Gtk::Box {
public:
    LabelValueRow(const std::string& label, const std::string& value);
};

} // namespace quiverleaf
