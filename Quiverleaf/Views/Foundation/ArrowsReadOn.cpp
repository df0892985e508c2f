#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>

namespace quiverleaf::Accessibility {

bool takesArrowKeys(const Gtk::Widget* widget) {
    return widget && (GTK_IS_EDITABLE(widget->gobj()) || GTK_IS_TEXT_VIEW(widget->gobj()));
}

void readsOnWithArrows(Gtk::Widget& area) {
    auto arrows = Gtk::EventControllerKey::create();
    // Before the stops themselves: a selectable text would move its caret instead.
    arrows->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    arrows->signal_key_pressed().connect(
        [&area](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_Down && key != GDK_KEY_Up && key != GDK_KEY_KP_Down && key != GDK_KEY_KP_Up)
                return false;
            if ((state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                          Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{})
                return false;
            auto* root = area.get_root();
            if (!root || takesArrowKeys(root->get_focus())) return false;
            const bool down = key == GDK_KEY_Down || key == GDK_KEY_KP_Down;
            area.child_focus(down ? Gtk::DirectionType::TAB_FORWARD : Gtk::DirectionType::TAB_BACKWARD);
            return true;
        },
        false);
    area.add_controller(arrows);
}

}  // namespace quiverleaf::Accessibility
