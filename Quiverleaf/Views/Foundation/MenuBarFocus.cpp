#include "Quiverleaf/Views/Foundation/MenuBarFocus.h"

#include <glibmm/main.h>

#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"

namespace quiverleaf {
namespace {

// The window's own menu bar, which the application puts beside the window's child.
GtkWidget* menuBarOf(Gtk::Window& window) {
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(window.gobj())); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_POPOVER_MENU_BAR(child)) return child;
    }
    return nullptr;
}

bool showsAPopover(GtkWidget* root) {
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if ((GTK_IS_POPOVER(child) && gtk_widget_get_visible(child)) || showsAPopover(child)) return true;
    }
    return false;
}

// A dialog a command opened over the window, such as a file chooser, which has the reader's attention now.
bool showsADialogOver(Gtk::Window& window) {
    for (auto* other : Gtk::Window::list_toplevels()) {
        if (other != &window && other->get_visible() && other->get_modal() && other->get_transient_for() == &window)
            return true;
    }
    return false;
}

} // namespace

MenuBarFocus::MenuBarFocus(Gtk::Window& window) : window_(window) {
    focusChanges_ = window_.property_focus_widget().signal_changed().connect([this] { focusMoved(); });
    // The application gives the window its menu bar by the time the window is shown.
    named_ = window_.signal_map().connect([this] { Accessibility::nameMenuBar(window_); });
}

MenuBarFocus::~MenuBarFocus() {
    focusChanges_.disconnect();
    named_.disconnect();
    check_.disconnect();
    activeAgain_.disconnect();
    remember(nullptr);
}

void MenuBarFocus::remember(GtkWidget* widget) {
    if (before_ == widget) return;
    if (before_) g_object_remove_weak_pointer(G_OBJECT(before_), reinterpret_cast<gpointer*>(&before_));
    before_ = widget;
    if (before_) g_object_add_weak_pointer(G_OBJECT(before_), reinterpret_cast<gpointer*>(&before_));
}

void MenuBarFocus::focusMoved() {
    auto* focus = window_.get_focus();
    auto* bar = menuBarOf(window_);
    if (!focus || !bar) return;
    if (!gtk_widget_is_ancestor(focus->gobj(), bar)) {
        remember(focus->gobj());
        return;
    }
    // Moving from one menu to the next passes the focus through the bar; only a bar left without menus counts.
    check_.disconnect();
    check_ = Glib::signal_idle().connect([this] {
        returnIfMenusClosed();
        return false;
    });
}

void MenuBarFocus::returnIfMenusClosed() {
    auto* focus = window_.get_focus();
    auto* bar = menuBarOf(window_);
    if (!focus || !bar || !gtk_widget_is_ancestor(focus->gobj(), bar) || showsAPopover(bar)) return;
    // Given back under a dialog the command opened, the focus would be heard moving in the window behind, after
    // the dialog's own: it goes back once the window is in front again.
    if (showsADialogOver(window_)) {
        activeAgain_.disconnect();
        activeAgain_ = window_.property_is_active().signal_changed().connect([this] {
            if (!window_.is_active() || showsADialogOver(window_)) return;
            activeAgain_.disconnect();
            returnIfMenusClosed();
        });
        return;
    }
    if (before_ && gtk_widget_get_mapped(before_) && gtk_widget_get_root(before_) == GTK_ROOT(window_.gobj())) {
        gtk_widget_grab_focus(before_);
    } else {
        window_.child_focus(Gtk::DirectionType::TAB_FORWARD);
    }
}

} // namespace quiverleaf
