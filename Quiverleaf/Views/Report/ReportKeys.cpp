/*
 * Reduces GDK key values and modifier state to the distinctions the report's keys need, so callers
 * compare one value for a key and its keypad twin.
 */
#include "Quiverleaf/Views/Report/ReportKeys.h"

#include <gdk/gdkkeysyms.h>

namespace quiverleaf {

ReportNavigationKey reportNavigationKey(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return ReportNavigationKey::home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return ReportNavigationKey::end;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return ReportNavigationKey::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return ReportNavigationKey::pageDown;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return ReportNavigationKey::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return ReportNavigationKey::right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return ReportNavigationKey::up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return ReportNavigationKey::down;
    default: return ReportNavigationKey::other;
    }
}

Gdk::ModifierType reportKeyModifiers(Gdk::ModifierType state) {
    // Lock and pointer button bits are dropped, so an exact comparison with one modifier, or with
    // none, still holds while Caps Lock is on.
    return state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK);
}

bool opensRowMenu(unsigned keyval, Gdk::ModifierType state) {
    // The Menu key counts whatever modifiers are held; F10 needs Shift alone, so Ctrl+Shift+F10
    // does not match.
    return keyval == GDK_KEY_Menu ||
           (keyval == GDK_KEY_F10 && reportKeyModifiers(state) == Gdk::ModifierType::SHIFT_MASK);
}

} // namespace quiverleaf
