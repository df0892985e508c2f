// A pane's title and its explanatory line, shown as given: callers pass fixed interface texts already looked up.
#pragma once

#include <string>

#include <gtkmm/box.h>

namespace quiverleaf {

// Read as a stop of its own, it is the heading the keys come to first in a pane whose facts are read one by one.
class PaneHeader : public Gtk::Box {
public:
    PaneHeader(const std::string& title, const std::string& detail, bool readAsStop = false);
};

}  // namespace quiverleaf
