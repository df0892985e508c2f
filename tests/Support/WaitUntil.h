// How a test waits for what another thread, another process or its own main loop does: it looks at the condition it
// needs until it holds, for at most a patience that only a fault uses up; never a fixed pause, which a loaded
// machine outlasts. Tests on the main loop use runMainLoopUntil (tests/Quiverleaf/Support/MainLoopWait.h).
#pragma once

#include <chrono>
#include <thread>

namespace quiverbed::testing {

// Far beyond what any step takes on a loaded machine; reached only when what is awaited never comes.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);

// Takes a step between looks at the condition until it holds; whether it came to hold within the patience.
template <typename Condition, typename Step>
bool waitUntil(Condition condition, Step step, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        step();
    }
    return true;
}

// A condition another thread or process brings about, looked at every few milliseconds.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds patience = kPatience) {
    return waitUntil(condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, patience);
}

}  // namespace quiverbed::testing
