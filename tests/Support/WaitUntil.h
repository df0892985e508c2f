// How a test without a main loop waits for what another thread or process does: it looks at the condition it needs
// until it holds, for at most a patience that only a fault uses up; never a fixed pause, which a loaded machine
// outlasts. Tests on the main loop use runMainLoopUntil (tests/Quiverleaf/Support/MainLoopWait.h) instead.
#pragma once

#include <chrono>
#include <thread>

namespace quiverbed::testing {

// Far beyond what any step takes on a loaded machine; reached only when what is awaited never comes.
inline constexpr std::chrono::milliseconds kThreadPatience = std::chrono::seconds(30);

// Whether the condition came to hold within the patience.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds patience = kThreadPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quiverbed::testing
