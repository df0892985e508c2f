// Waits for what a widget shows: a frame drawn, and a frame drawn with every part the views build over frames built.
// The rules of waiting are in MainLoopWait.h.
#pragma once

#include <gtkmm/widget.h>

#include <chrono>

#include "Quiverleaf/Support/MainLoopWait.h"

namespace quiverleaf::testing {

// Runs the default main context until the widget is mapped and a frame has been painted after that. Returns
// whether it was drawn within the patience.
bool waitUntilDrawn(Gtk::Widget& widget, std::chrono::milliseconds patience = kPatience);

// Runs the default main context until what was put off to a later turn has run, the widget is drawn and nothing is
// left to build in later frames (rows around the view, parts below it, cards and cells in the margin): what the
// views do on their own after a change is done and drawn. Returns whether it came to that within the patience.
bool waitUntilSettled(Gtk::Widget& widget, std::chrono::milliseconds patience = kPatience);

} // namespace quiverleaf::testing
