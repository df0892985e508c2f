// The banner over the main area: the reader model's error, else the live browser's, and a button that dismisses
// both.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Reader/ShownErrors.h"

namespace quiverleaf {

class ErrorBanner final : public Gtk::Box {
public:
    explicit ErrorBanner(ShownErrors& model);

    void update();
    Gtk::Label& text() { return text_; }

private:
    ShownErrors& model_;
    Gtk::Label text_;
};

} // namespace quiverleaf
