// The keys of the report list as GDK reports them: which move the focus, which modifiers tell keys apart, which
// open a row's menu.
#pragma once

#include <gdkmm/enums.h>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"

namespace quiverleaf {

// The key a key press stands for in the report, keypad variants included.
ReportNavigationKey reportNavigationKey(unsigned keyval);
// The modifiers the report's keys tell apart: Shift, Control and Alt.
Gdk::ModifierType reportKeyModifiers(Gdk::ModifierType state);
// The context-menu key, or Shift+F10.
bool opensRowMenu(unsigned keyval, Gdk::ModifierType state);

} // namespace quiverleaf
