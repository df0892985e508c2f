#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>

namespace quiverleaf::Accessibility {

bool takesArrowKeys(const Gtk::Widget* widget) {
    return widget && (GTK_IS_EDITABLE(widget->gobj()) || GTK_IS_TEXT_VIEW(widget->gobj()));
}

namespace {

// Whether the text view's caret stands on its last display line (Down) or its first (Up): there the arrow has no
// line left to read, and the toolkit would send the focus out by where things lie, past the area's end.
bool caretAtEdge(GtkTextView* view, bool down) {
    auto* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    if (down) return !gtk_text_view_forward_display_line(view, &caret);
    gtk_text_view_backward_display_line_start(view, &caret);
    return !gtk_text_view_backward_display_line(view, &caret);
}

}  // namespace

bool keepsVerticalArrow(const Gtk::Widget* widget, bool down) {
    if (!takesArrowKeys(widget)) return false;
    auto* view = GTK_IS_TEXT_VIEW(widget->gobj()) ? GTK_TEXT_VIEW(const_cast<GtkWidget*>(widget->gobj())) : nullptr;
    return !view || !caretAtEdge(view, down);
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
            if (!root) return false;
            const bool down = key == GDK_KEY_Down || key == GDK_KEY_KP_Down;
            // A text view reads line by line, and on from its last line.
            if (keepsVerticalArrow(root->get_focus(), down)) return false;
            area.child_focus(down ? Gtk::DirectionType::TAB_FORWARD : Gtk::DirectionType::TAB_BACKWARD);
            return true;
        },
        false);
    area.add_controller(arrows);
}

}  // namespace quiverleaf::Accessibility
