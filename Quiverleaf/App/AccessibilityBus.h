// GTK asks the session bus for the accessibility bus's address as its first widget is made, and waits for the
// answer; on a session whose bus launcher is not running yet, the bus starts the launcher first, and the program
// waits for it. Asked here first without waiting, before any widget: GTK's own question then finds the launcher up.
#pragma once

#include <chrono>
#include <functional>

#include <giomm/dbusconnection.h>

namespace quiverleaf::AccessibilityBus {

// Runs `then` on the main loop once the bus has answered, or failed, or outlasted the patience; at once without a
// session bus.
void askForAddress(const Glib::RefPtr<Gio::DBus::Connection>& sessionBus, std::chrono::milliseconds patience,
                   std::function<void()> then);

} // namespace quiverleaf::AccessibilityBus
