// When this program becomes known to a screen reader. GTK 4.8 joins the accessibility registry only once its first
// window is shown, a fifth of a second after the window's activation and first focus were sent: the screen reader
// cannot tell whose they were, drops them, and the launch is silent.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quiverleaf::AccessibilityRegistration {

// Runs `then` on the main loop once the registry lists this process. Never when no assistive technology is on, the
// accessibility bus cannot be reached, `patience` runs out first, or the watch is gone. Every question to the buses
// is asked without blocking the main loop, and any still unanswered is cancelled as the watch goes.
class Watch {
public:
    Watch(std::function<void()> then, std::chrono::milliseconds patience);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quiverleaf::AccessibilityRegistration
