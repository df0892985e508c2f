// How a test on the main loop waits: for the condition it needs, turning the default main context, with a patience
// that only a fault uses up. Never a fixed pause: CI runs on loaded two-core machines, where any pause is too short
// some of the time, and on a quiet machine it is time thrown away.
//
// - runMainLoopUntil(condition): anything the test can ask (a model's state, a flag a callback sets).
// - waitUntilIdle(): what was put off to a later turn of the loop has run.
// - waitUntilDrawn(widget) / waitUntilSettled(widget) (WidgetWaits.h): a frame drawn; a frame drawn with nothing
//   left to build in later frames, before looking at what a view built or taking its picture.
// - pressKeysAndWait(keys) (KeyPresses.h): keys that have reached the toolkit and been handled, before checking
//   that they did nothing.
// - Something that must not happen: wait for a later thing that happens after it would have (a key pressed after
//   it handled, a second request answered), then check.
#pragma once

#include <chrono>

#include <glib.h>

#include "Support/WaitUntil.h"

namespace quiverleaf::testing {

using quiverbed::testing::kPatience;

// Runs the default main context until the predicate holds or the patience runs out; returns the predicate.
template <typename Predicate>
bool runMainLoopUntil(Predicate predicate, std::chrono::milliseconds patience = kPatience) {
    // Non-blocking, so that the deadline holds and conditions set by other threads are seen, even when nothing is
    // pending on the loop.
    return quiverbed::testing::waitUntil(
        predicate, [] { if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000); }, patience);
}

// Runs the default main context until nothing on it is ready to run: what was put off to a later turn of the loop
// (idle callbacks) has run.
inline bool waitUntilIdle(std::chrono::milliseconds patience = kPatience) {
    return runMainLoopUntil([] { return !g_main_context_pending(nullptr); }, patience);
}

} // namespace quiverleaf::testing
