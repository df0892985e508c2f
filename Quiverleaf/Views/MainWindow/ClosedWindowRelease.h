// How a closed main window's memory goes back to the system, toolkit-free so that the tests of the running
// program read the same timing.
#pragma once

#include <chrono>
#include <functional>

namespace quiverleaf::ClosedWindowRelease {

// Given the step that frees the window; run again with nothing to free after kLateRelease.
using Release = std::function<void(const std::function<void()>& freeing)>;
// By then the window's workers and web views have let go of what it held too.
inline constexpr std::chrono::seconds kLateRelease{1};

}  // namespace quiverleaf::ClosedWindowRelease
