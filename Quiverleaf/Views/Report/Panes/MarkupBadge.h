// A small monospaced capsule naming an element, a count or a status, shown as given.
#pragma once

#include <string>

#include <gtkmm/label.h>

namespace quiverleaf {

class MarkupBadge : public Gtk::Label {
public:
    explicit MarkupBadge(const std::string& text);
};

}  // namespace quiverleaf
