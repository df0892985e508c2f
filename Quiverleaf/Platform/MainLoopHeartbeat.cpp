#include "Quiverleaf/Platform/MainLoopHeartbeat.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quiverleaf::MainLoopHeartbeat {

namespace {

constexpr const char* kVariable = "QUIVERLEAF_MAIN_LOOP_GAPS";
constexpr unsigned kBeatMilliseconds = 5;

struct Beat {
    gint64 threshold = 0;  // microseconds
    gint64 last = 0;
    gint64 lastProcessor = 0;
    gint64 lastQueued = 0;
    int schedulerStatistics = -1;  // the main thread's, kept open
};

// The main thread's own processor time: on a busy machine it tells our work from time spent waiting for a core.
gint64 processorMicroseconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<gint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// How long the main thread has been ready to run but waited for a core: on a busy machine it tells a step that was
// descheduled from one that waited on something. The kernel keeps it in the thread's second scheduler statistic.
gint64 queuedMicroseconds(int statistics) {
    char text[96] = {};
    if (statistics < 0 || pread(statistics, text, sizeof text - 1, 0) <= 0) return 0;
    const char* second = std::strchr(text, ' ');
    long long nanoseconds = 0;
    if (second) std::from_chars(second + 1, text + std::strlen(text), nanoseconds);
    return nanoseconds / 1000;
}

bool started = false;

} // namespace

void startFromEnvironment() {
    const char* value = std::getenv(kVariable);
    if (!value) return;
    int milliseconds = 0;
    const auto [end, error] = std::from_chars(value, value + std::strlen(value), milliseconds);
    if (error != std::errc() || milliseconds <= 0) return;
    started = true;
    const std::string statistics = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/schedstat";
    const int statisticsFile = open(statistics.c_str(), O_RDONLY | O_CLOEXEC);
    auto* beat = new Beat{static_cast<gint64>(milliseconds) * 1000, g_get_monotonic_time(), processorMicroseconds(),
                          queuedMicroseconds(statisticsFile), statisticsFile};
    // Above the default priority, so that a beat runs as soon as the loop is free again.
    g_timeout_add_full(
        G_PRIORITY_HIGH, kBeatMilliseconds,
        [](gpointer data) -> gboolean {
            auto* beat = static_cast<Beat*>(data);
            const gint64 now = g_get_monotonic_time();
            const gint64 processor = processorMicroseconds();
            const gint64 queued = queuedMicroseconds(beat->schedulerStatistics);
            const gint64 gap = now - beat->last - kBeatMilliseconds * 1000;
            if (gap > beat->threshold) {
                std::fprintf(stderr,
                             "main-loop-gap %.1f ms ending at %.6f s, %.1f ms on the processor, %.1f ms waiting for "
                             "one\n",
                             static_cast<double>(gap) / 1000.0, static_cast<double>(now) / 1e6,
                             static_cast<double>(processor - beat->lastProcessor) / 1000.0,
                             static_cast<double>(queued - beat->lastQueued) / 1000.0);
            }
            beat->last = now;
            beat->lastProcessor = processor;
            beat->lastQueued = queued;
            return G_SOURCE_CONTINUE;
        },
        beat, [](gpointer data) {
            auto* beat = static_cast<Beat*>(data);
            if (beat->schedulerStatistics >= 0) close(beat->schedulerStatistics);
            delete beat;
        });
}

void mark(const char* event) {
    if (!started) return;
    std::fprintf(stderr, "main-loop-mark %s at %.6f s, %.1f ms of the process's processor time\n", event,
                 static_cast<double>(g_get_monotonic_time()) / 1e6,
                 static_cast<double>(processorMicroseconds(CLOCK_PROCESS_CPUTIME_ID)) / 1000.0);
}

} // namespace quiverleaf::MainLoopHeartbeat
