/*
 * Puts the text label in a box that takes over its keyboard stop and its heading role, and passes
 * Enter back to the label through a key controller on the box.
 */
#include "Quiverleaf/Views/Report/Content/ContentHeading.h"

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

Gtk::Widget* contentHeading(StyledTextLabel& text, int level, const std::string& detail) {
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    heading->set_hexpand(true);
    heading->append(text);
    // The text is no stop of its own, and is not read again under the heading.
    text.set_focusable(false);
    text.set_can_focus(false);
    Accessibility::setHidden(text);
    Accessibility::makeHeading(*heading, level, detail);
    Accessibility::makeReadingStop(*heading, Accessibility::nameOf(text));
    auto keys = Gtk::EventControllerKey::create();
    // Any key but the three Enters returns false and travels on; for those the label's own result
    // decides. The lambda holds the text by reference, so the text must outlive the controller.
    keys->signal_key_pressed().connect(
        [&text](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            return text.activateLinkAtCaret();
        },
        false);
    heading->add_controller(keys);
    return heading;
}

}  // namespace quiverleaf
