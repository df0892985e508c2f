// The rounded card on the text background that the Schema and Access panes draw their sections on, plain or
// with a title.
#pragma once

#include <string>

#include <gtkmm/box.h>

namespace quiverleaf {

// Its children are stacked vertically with the given spacing and stretched to the full width.
class PaneCard : public Gtk::Box {
public:
    explicit PaneCard(int spacing = 0);
};

// A pane card whose first child is its title, shown as given; the rows appended after it are 12 points apart.
class TitledCard : public PaneCard {
public:
    explicit TitledCard(const std::string& title);
};

}  // namespace quiverleaf
