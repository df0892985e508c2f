// Where the focus goes as a secondary window shows: a screen reader hears a window by the control it focuses.
#pragma once

#include <functional>

#include <gtkmm/window.h>

namespace quiverleaf {

// On every showing the window focuses its first control anew, once it has drawn its first frame: by then its
// controls are shown to assistive technologies with the level, state or note each keeps, and a control focused
// earlier would say them again right after the focus. `focused` runs after the focus is given.
void focusFirstControlOnEveryShowing(Gtk::Window& window, std::function<void()> focused = {});

} // namespace quiverleaf
