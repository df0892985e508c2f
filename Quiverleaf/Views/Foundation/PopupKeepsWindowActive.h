// A window stays the active one to a screen reader while a popup of its own holds the keys.
#pragma once

#include <gtk/gtk.h>

namespace quiverleaf::Accessibility {

// Whether the window's focus lies in one of its popups (a drop-down's list, a menu), which take the keys from it.
bool focusIsInAPopup(GtkWindow* window);

// Under X11 a popup takes the keys from its window by a grab as it opens and gives them back as it closes, and GTK
// tells a screen reader each time that the window turned inactive and active again. The reader takes that for a
// return to the window and reads it all again ("Settings frame. Language & Reading panel. …") where only the
// choice was made. Windows answer "active" while their focus lies in a popup of their own. Once, at start-up.
void keepWindowsActiveWhileTheirPopupsHoldTheKeys();

}  // namespace quiverleaf::Accessibility
