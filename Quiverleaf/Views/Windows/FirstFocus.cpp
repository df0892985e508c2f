#include "Quiverleaf/Views/Windows/FirstFocus.h"

#include <glibmm/main.h>

namespace quiverleaf {

void focusFirstControlOnEveryShowing(Gtk::Window& window, std::function<void()> focused) {
    // After the window's own showing, which maps its controls: what they tell once drawn is scheduled first.
    window.signal_show().connect(
        [&window, focused = std::move(focused)] {
            window.unset_focus();
            window.add_tick_callback([&window, focused](const Glib::RefPtr<Gdk::FrameClock>&) {
                Glib::signal_idle().connect_once(sigc::track_obj(
                    [&window, focused] {
                        if (window.get_focus()) return;
                        window.child_focus(Gtk::DirectionType::TAB_FORWARD);
                        if (focused) focused();
                    },
                    window));
                return false;
            });
        },
        true);
}

} // namespace quiverleaf
