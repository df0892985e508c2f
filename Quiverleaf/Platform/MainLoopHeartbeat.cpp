#include "Quiverleaf/Platform/MainLoopHeartbeat.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quiverleaf::MainLoopHeartbeat {

namespace {

constexpr const char* kVariable = "QUIVERLEAF_MAIN_LOOP_GAPS";
constexpr unsigned kBeatMilliseconds = 5;

struct Beat {
    gint64 threshold = 0;  // microseconds
    gint64 last = 0;
};

} // namespace

void startFromEnvironment() {
    const char* value = std::getenv(kVariable);
    if (!value) return;
    int milliseconds = 0;
    const auto [end, error] = std::from_chars(value, value + std::strlen(value), milliseconds);
    if (error != std::errc() || milliseconds <= 0) return;
    auto* beat = new Beat{static_cast<gint64>(milliseconds) * 1000, g_get_monotonic_time()};
    // Above the default priority, so that a beat runs as soon as the loop is free again.
    g_timeout_add_full(
        G_PRIORITY_HIGH, kBeatMilliseconds,
        [](gpointer data) -> gboolean {
            auto* beat = static_cast<Beat*>(data);
            const gint64 now = g_get_monotonic_time();
            const gint64 gap = now - beat->last - kBeatMilliseconds * 1000;
            if (gap > beat->threshold) {
                std::fprintf(stderr, "main-loop-gap %.1f ms ending at %.6f s\n", static_cast<double>(gap) / 1000.0,
                             static_cast<double>(now) / 1e6);
            }
            beat->last = now;
            return G_SOURCE_CONTINUE;
        },
        beat, [](gpointer data) { delete static_cast<Beat*>(data); });
}

} // namespace quiverleaf::MainLoopHeartbeat
