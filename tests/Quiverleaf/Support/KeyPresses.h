// Key presses that travel the whole way a user's do: through the X server (its XTEST extension, which Xvfb has)
// to the focused window, its shortcut controllers and the focused widget.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Quiverleaf/Support/MainLoopWait.h"

namespace quiverleaf::testing {

// Whether presses can be sent: an X11 display with XTEST and the client library to reach it.
bool canPressKeys(std::string* why = nullptr);

// Presses the keys (GDK key values, modifiers first) in order and releases them in reverse.
void pressKeys(const std::vector<unsigned>& keys);

// Presses the keys as pressKeys does, then runs the default main context until the toolkit has handled the last of
// their events, whichever window it reached: all the keys did at once is done, and a check that they did nothing
// can follow. False when the keys reached no window of this process within the patience.
bool pressKeysAndWait(const std::vector<unsigned>& keys, std::chrono::milliseconds patience = kPatience);

// Gives the window's surface the X input focus, as a window manager would on a click.
void focusWindowSurface(void* gtkWindow);

// Moves the pointer over the point of the window (in its surface's coordinates) and turns the wheel by the notches,
// down when positive, one notch per button press as a mouse sends them.
void turnWheelAt(void* gtkWindow, int x, int y, int notches);

// Moves the pointer over the point of the window (in its surface's coordinates) and clicks its first button.
void clickAt(void* gtkWindow, int x, int y);

} // namespace quiverleaf::testing
