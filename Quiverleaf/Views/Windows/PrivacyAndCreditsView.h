// What Quiverleaf contacts, runs and stores, and the open source it is built on, in a fixed scrolling frame.
#pragma once

#include <gtkmm/scrolledwindow.h>

namespace quiverleaf {

class PrivacyAndCreditsView final : public Gtk::ScrolledWindow {
public:
    static constexpr int kSize = 570;

    PrivacyAndCreditsView();
};

} // namespace quiverleaf
