// A pane's title and its explanatory line, shown as given: callers pass fixed interface texts already looked up.
#pragma once

#include <string>

#include <gtkmm/box.h>

namespace quiverleaf {

// A stop of its own, read as a heading with its title, its level and its detail: the heading the keys come to first
// in a pane, as in every other.
class PaneHeader : public Gtk::Box {
public:
    PaneHeader(const std::string& title, const std::string& detail);
};

}  // namespace quiverleaf
