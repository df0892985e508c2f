// How long the main loop is held: each step timed by the wall clock and by the main thread's own processor time,
// since on a shared machine the wall clock also counts the time other processes held the processor.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Step {
    double wall = 0;
    double processor = 0;
    void atLeast(const Step& other) {
        wall = std::max(wall, other.wall);
        processor = std::max(processor, other.processor);
    }
};

// Runs the main loop until the next frame is drawn: the time from the start of the frame's cycle to its end, or
// the longest step the main loop took on the way if that was longer (idle work before the frame counts too).
inline Step untilNextFrame(Gtk::Window& window, std::chrono::seconds patience = std::chrono::seconds(120)) {
    struct Marks {
        bool drawn = false;
        Clock::time_point started{}, ended{};
        double startedProcessor = -1, endedProcessor = 0;
    } marks;
    auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const auto before = g_signal_connect_swapped(clock, "before-paint", G_CALLBACK(+[](Marks* m) {
        if (m->startedProcessor < 0) {
            m->started = Clock::now();
            m->startedProcessor = threadMilliseconds();
        }
    }), &marks);
    const auto after = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Marks* m) {
        m->ended = Clock::now();
        m->endedProcessor = threadMilliseconds();
        m->drawn = true;
    }), &marks);
    window.queue_draw();
    const auto deadline = Clock::now() + patience;
    Step slowestStep;
    while (!marks.drawn && Clock::now() < deadline) {
        const auto start = Clock::now();
        const double startProcessor = threadMilliseconds();
        // Never waits, so that only work is timed.
        if (g_main_context_iteration(nullptr, FALSE)) {
            slowestStep.atLeast({milliseconds(Clock::now() - start), threadMilliseconds() - startProcessor});
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    g_signal_handler_disconnect(clock, before);
    g_signal_handler_disconnect(clock, after);
    Step frame{milliseconds(marks.ended - marks.started), marks.endedProcessor - marks.startedProcessor};
    frame.atLeast(slowestStep);
    return frame;
}

// Each pending result the model takes up is one step of the main loop; the worker's jobs run off it.
inline Step slowestStepTakingUpResults(testing::ReaderModelHarness& harness) {
    Step slowest;
    while (harness.worker->pendingCount() > 0 || harness.scheduler->pendingCount() > 0) {
        harness.worker->runAll();
        const auto start = Clock::now();
        const double startProcessor = threadMilliseconds();
        harness.scheduler->runPending();
        slowest.atLeast({milliseconds(Clock::now() - start), threadMilliseconds() - startProcessor});
    }
    return slowest;
}

}  // namespace quiverleaf::bench
