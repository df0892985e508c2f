// The report list with 10,000 rows of wrapped text, drawn into a display: rows handed over until the first frame
// is drawn, a jump to a row until it is drawn exactly at the top, and a scroll through the whole list on the frame
// clock (time each frame spends laying out and drawing, and the frames shown per second).
// Run under a display: xvfb-run -a build/bench/QuiverleafReportListBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "Quiverleaf/Views/Report/ReportListSampleRows.h"
#include "Quiverleaf/Views/Report/ReportListView.h"

namespace ReportListBench {

using namespace quiverleaf;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRows = 10'000;
constexpr auto kPatience = std::chrono::seconds(30);

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// A window of 1000 by 800 points with the list in it, shown and drawn once.
struct ShownList {
    ShownList() {
        window.set_default_size(1000, 800);
        list = Gtk::make_managed<ReportListView>();
        window.set_child(*list);
        window.present();
        untilPainted([] { return true; });
    }
    ~ShownList() {
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    // Turns the main loop until a frame has been painted after which the condition holds.
    template <typename Condition>
    bool untilPainted(Condition condition) {
        bool painted = false;
        auto clock = window.get_frame_clock();
        if (!clock) {
            const auto deadline = Clock::now() + kPatience;
            while (!window.get_frame_clock() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
            clock = window.get_frame_clock();
        }
        auto handler = clock->signal_paint().connect([&] { painted = true; }, true);
        list->queue_draw();
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
            if (!painted) continue;
            if (condition()) break;
            painted = false;
            list->queue_draw();
        }
        handler.disconnect();
        return painted;
    }

    Gtk::Window window;
    ReportListView* list = nullptr;
};

bool drawnAtTop(ReportListView& list, std::size_t row) {
    auto* widget = list.rowWidget(row);
    if (!widget || std::abs(list.visibleRect().y - list.rectOfRow(row).y) > 0.5) return false;
    graphene_rect_t bounds;
    // The list item around the row's widget, whose top is the row's.
    return gtk_widget_compute_bounds(widget->get_parent()->gobj(), list.gobj(), &bounds) &&
           std::abs(bounds.origin.y) <= 0.5;
}

void BM_SetRowsUntilFirstFrame(benchmark::State& state) {
    ShownList shown;
    for (auto _ : state) {
        auto rows = std::make_shared<testing::LabelRows>(kRows);
        const auto start = Clock::now();
        shown.list->setRows(rows);
        const bool drawn = shown.untilPainted([&] { return shown.list->rowWidget(0) != nullptr; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!drawn) state.SkipWithError("the rows were never drawn");
        shown.list->setRows(nullptr);
        shown.untilPainted([] { return true; });
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_SetRowsUntilFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_JumpToRowUntilDrawnAtTop(benchmark::State& state) {
    ShownList shown;
    auto& list = *shown.list;
    list.setRows(std::make_shared<testing::LabelRows>(kRows));
    shown.untilPainted([] { return true; });
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> rows(0, kRows - 40);
    std::vector<double> times;
    for (auto _ : state) {
        const auto row = rows(random);
        const auto start = Clock::now();
        // As the navigator does: scroll to the row's top as it is known now, and again after each frame until the
        // frame shows it at the top.
        list.scrollToY(list.rectOfRow(row).y);
        const bool landed = shown.untilPainted([&] {
            if (drawnAtTop(list, row)) return true;
            list.scrollToY(list.rectOfRow(row).y);
            return false;
        });
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        times.push_back(milliseconds(elapsed));
        if (!landed) state.SkipWithError("the row never landed at the top");
    }
    std::sort(times.begin(), times.end());
    state.counters["slowestMs"] = times.back();
    state.counters["medianMs"] = times[times.size() / 2];
}
BENCHMARK(BM_JumpToRowUntilDrawnAtTop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Each frame's time from the start of its cycle to the end of its drawing, and the time between frames drawn.
struct FrameTimes {
    void frameDone(Clock::time_point now) {
        work.push_back(milliseconds(now - start));
        if (lastPaint != Clock::time_point{}) intervals.push_back(milliseconds(now - lastPaint));
        lastPaint = now;
    }
    Clock::time_point start, lastPaint;
    std::vector<double> work, intervals;
};

void BM_ScrollThroughOnTheFrameClock(benchmark::State& state) {
    const double step = static_cast<double>(state.range(0));
    ShownList shown;
    auto& list = *shown.list;
    for (auto _ : state) {
        state.PauseTiming();
        list.setRows(std::make_shared<testing::LabelRows>(kRows));
        shown.untilPainted([] { return true; });
        state.ResumeTiming();

        FrameTimes times;
        auto* clock = shown.window.get_frame_clock()->gobj();
        const auto started = g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
            static_cast<FrameTimes*>(data)->start = Clock::now();
        }), &times);
        const auto ended = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
            static_cast<FrameTimes*>(data)->frameDone(Clock::now());
        }), &times);
        bool done = false;
        const auto tick = list.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            if (list.visibleRect().maxY() >= list.contentHeight() - 1) {
                done = true;
                return false;
            }
            list.scrollToY(list.visibleRect().y + step);
            return true;
        });
        const auto deadline = Clock::now() + std::chrono::minutes(5);
        while (!done && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_signal_handler_disconnect(clock, started);
        g_signal_handler_disconnect(clock, ended);
        auto& work = times.work;
        auto& intervals = times.intervals;
        if (!done) {
            list.remove_tick_callback(tick);
            state.SkipWithError("the scroll did not reach the end");
            continue;
        }
        std::sort(work.begin(), work.end());
        const auto under = std::count_if(work.begin(), work.end(), [](double ms) { return ms < 16.7; });
        const double total = std::accumulate(intervals.begin(), intervals.end(), 0.0);
        state.counters["frames"] = static_cast<double>(work.size());
        state.counters["frameWorkP50Ms"] = work[work.size() / 2];
        state.counters["frameWorkP95Ms"] = work[work.size() * 95 / 100];
        state.counters["framesUnder16.7ms%"] = 100.0 * static_cast<double>(under) / static_cast<double>(work.size());
        state.counters["framesPerSecond"] = total > 0 ? 1000.0 * static_cast<double>(intervals.size()) / total : 0;
        state.counters["contentHeight"] = list.contentHeight();
    }
}
// Points scrolled per frame.
BENCHMARK(BM_ScrollThroughOnTheFrameClock)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace ReportListBench

