#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"

#include <memory>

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
    auto once = std::make_shared<sigc::connection>();
    *once = window.signal_map().connect([&window, &widget, once] {
        once->disconnect();
        window.set_focus(widget);
    });
}

void tellFocusAgain(Gtk::Window& window) {
    auto* focus = window.get_focus();
    if (!focus) return;
    window.unset_focus();
    window.set_focus(*focus);
}

void markSecondary(Gtk::Widget& widget) { kSecondary.set(widget); }

bool isSecondary(const Gtk::Widget& widget) { return kSecondary.isOn(widget); }

}  // namespace quiverleaf::Accessibility
