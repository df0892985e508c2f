// Turns the default main context until a condition holds, for tests of asynchronous desktop services.
#pragma once

#include <functional>

#include <glib.h>

namespace quiverleaf::testing {

// False when the condition still did not hold after the given seconds: a fault fails the test instead of
// hanging it.
inline bool runMainContextUntil(const std::function<bool()>& done, unsigned seconds = 5) {
    bool timedOut = false;
    const guint watchdog = g_timeout_add_seconds(
        seconds,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(watchdog);
    return done();
}

} // namespace quiverleaf::testing
