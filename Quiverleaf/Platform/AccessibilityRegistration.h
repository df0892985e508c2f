// When this program becomes known to a screen reader. GTK 4.8 joins the accessibility registry only once its first
// window is shown, a fifth of a second after the window's activation and first focus were sent: the screen reader
// cannot tell whose they were, drops them, and the launch is silent.
#pragma once

#include <chrono>
#include <functional>

namespace quiverleaf::AccessibilityRegistration {

// Runs `then` on the main loop once the registry lists this process. Never when no assistive technology is on, the
// accessibility bus cannot be reached, or `patience` runs out first.
void whenRegistered(std::function<void()> then, std::chrono::milliseconds patience);

}  // namespace quiverleaf::AccessibilityRegistration
