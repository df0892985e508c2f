/*
 * Times a window's focus so that screen readers hear it: a first focus waits until the window is
 * mapped, and one moved while it was inactive is told again on activation.
 */
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"

#include <memory>
#include <utility>

#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kSecondary{"quiverleaf-secondary-action"};
}  // namespace

void focusWhenShown(Gtk::Window& window, Gtk::Widget& widget) {
    if (window.get_mapped()) {
        window.set_focus(widget);
        return;
    }
    // Shared because the handler needs the connection that connect returns only once the handler
    // is made; cut at the first map, it leaves later showings alone.
    auto once = std::make_shared<sigc::connection>();
    *once = window.signal_map().connect([&window, &widget, once] {
        once->disconnect();
        window.set_focus(widget);
    });
}

void tellFocusAgain(Gtk::Window& window) {
    auto* focus = window.get_focus();
    if (!focus) return;
    // Setting the focus a window already has changes nothing, so it is taken away first.
    window.unset_focus();
    window.set_focus(*focus);
}

void tellsAFocusMovedWhileBehind(Gtk::Window& window) {
    auto movedWhileBehind = std::make_shared<bool>(false);
    window.property_focus_widget().signal_changed().connect([&window, movedWhileBehind] {
        if (!window.is_active()) *movedWhileBehind = true;
    });
    window.property_is_active().signal_changed().connect([&window, movedWhileBehind] {
        // Read and cleared together: three moves while behind are told once.
        if (window.is_active() && std::exchange(*movedWhileBehind, false)) tellFocusAgain(window);
    });
}

void markSecondary(Gtk::Widget& widget) { kSecondary.set(widget); }

bool isSecondary(const Gtk::Widget& widget) { return kSecondary.isOn(widget); }

}  // namespace quiverleaf::Accessibility
