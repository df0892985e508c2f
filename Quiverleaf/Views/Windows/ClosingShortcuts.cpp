#include "Quiverleaf/Views/Windows/ClosingShortcuts.h"

#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>

namespace quiverleaf {
namespace {

constexpr const char* kClosingKeys = "Escape|<Control>w";

} // namespace

void addClosingShortcuts(Gtk::Window& window) {
    auto controller = Gtk::ShortcutController::create();
    // On the window itself, so the keys come after any control that has a use of its own for them.
    controller->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(kClosingKeys),
                                                   Gtk::NamedAction::create("window.close")));
    window.add_controller(controller);
}

} // namespace quiverleaf
