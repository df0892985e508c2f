// The line under the main area: where the shown page came from, whether scripts ran, and when it was fetched.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Reader/ShownPage.h"

namespace quiverleaf {

class StatusLine final : public Gtk::Box {
public:
    explicit StatusLine(const ShownPage& model);

    void update();
    Gtk::Label& provenance() { return provenance_; }

private:
    const ShownPage& model_;
    Gtk::Label provenance_, javaScript_, time_;
};

} // namespace quiverleaf
