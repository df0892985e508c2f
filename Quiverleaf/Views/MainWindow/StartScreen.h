// What a window shows before its first page: the application's mark, what it is for, and the two ways to begin,
// which are the window's commands by name.
#pragma once

#include <gtkmm/scrolledwindow.h>

namespace quiverleaf {

class StartScreen final : public Gtk::ScrolledWindow {
public:
    StartScreen();
};

} // namespace quiverleaf
