// The menu bar only lends the keyboard a way to the commands: F10 takes the focus there, and once its menus are
// closed (by Escape, or by a command, which may open a window) the focus goes back to where it was before. Without
// this it stays on a menu's title, and a window opened from a menu hands the focus back to that title as it closes.
// Once the window shows, its bar and menus are named for screen readers too (Accessibility::nameMenuBar).
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace quiverleaf {

class MenuBarFocus {
public:
    // Follows the focus of the window, which must outlive this.
    explicit MenuBarFocus(Gtk::Window& window);
    ~MenuBarFocus();
    MenuBarFocus(const MenuBarFocus&) = delete;
    MenuBarFocus& operator=(const MenuBarFocus&) = delete;

private:
    void focusMoved();
    void returnIfMenusClosed();
    void remember(GtkWidget* widget);

    Gtk::Window& window_;
    // Where the focus was before it entered the menu bar; cleared by GTK if that widget goes.
    GtkWidget* before_ = nullptr;
    sigc::connection focusChanges_;
    sigc::connection named_;
    sigc::connection check_;
    // Until the window is in front again, past a dialog opened from its menus.
    sigc::connection activeAgain_;
};

} // namespace quiverleaf
