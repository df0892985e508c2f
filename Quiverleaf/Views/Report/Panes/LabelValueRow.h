// A label in a 104-point column beside a selectable value that takes the rest of the width; both wrap. One stop
// for the keys, read as the label with its value. Texts are shown as given.
#pragma once

#include <string>

#include <gtkmm/box.h>

namespace quiverleaf {

class LabelValueRow : public Gtk::Box {
public:
    LabelValueRow(const std::string& label, const std::string& value);
};

}  // namespace quiverleaf
