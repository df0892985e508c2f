// The main window as a user meets it: from creating the window to its first frame, and from submitting an address
// (the 2 MiB synthetic page, served from loopback) to the first frame of its report, with the part of that after
// the analysis finished, the steps of the main loop as typical pages arrive, and those of the start of a load.
// JavaScript is off, so no capture follows the report, except for the start of a load.
// Run under a display: xvfb-run -a build/bench/QuiverleafMainWindowBench; the benches draw with the cairo renderer
// unless GSK_RENDERER names another (the application's too, unless a graphics device renders its OpenGL).
#include <benchmark/benchmark.h>
#include <gdkmm/frameclock.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Support/LocalHTTPServer.h"
#include "Support/MainLoopSteps.h"
#include "SyntheticPages.h"
#include "TypicalPages.h"

namespace MainWindowBench {

using namespace quiverleaf;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Turns the main loop until the condition holds and a frame has been painted after that; the time of that paint.
template <typename Condition>
Clock::time_point paintedAfter(Gtk::Window& window, Condition condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition() && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    bool painted = false;
    Clock::time_point at;
    while (!window.get_frame_clock() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    auto handler = window.get_frame_clock()->signal_paint().connect(
        [&] {
            painted = true;
            at = Clock::now();
        },
        true);
    window.queue_draw();
    while (!painted && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    handler.disconnect();
    return at;
}

// The window's report warm-up, run to its end as the application runs it after the first frame.
void warmUp(MainWindow& view) {
    view.warmUpReport();
    bool began = false;
    paintedAfter(view, [&] {
        began = began || view.mainArea().warmingUp();
        return began && !view.mainArea().warmingUp();
    });
}

struct Window {
    quiverleaf::testing::MemorySettingsStore settings;
    BookmarkStore bookmarks{settings};
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::unique_ptr<MainWindow> view;

    Window() {
        view = std::make_unique<MainWindow>(
            MainWindow::Shared{bookmarks, settings, images, pool->lane({.running = 2}), {}, {}});
    }
    ~Window() {
        view->close();
        view.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

void BM_MainWindowToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        Window window;
        window.view->present();
        const auto painted = paintedAfter(*window.view, [] { return true; });
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }
}
BENCHMARK(BM_MainWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AddressToReportFrame(benchmark::State& state) {
    quiverbed::testing::LocalHTTPServer server;
    // Just under the fetcher's 2 MiB response limit, so the page is analysed rather than refused.
    const auto page = quiverbed::bench::syntheticPage(2 * 1024 * 1024 - 64 * 1024);
    server.route("/", quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"}, page));
    double afterAnalysis = 0;
    for (auto _ : state) {
        Window window;
        window.view->model().setJavaScriptEnabled(false);
        window.view->present();
        paintedAfter(*window.view, [] { return true; });
        const auto start = Clock::now();
        window.view->toolbar().addressBar().field().set_text(server.url("/"));
        g_signal_emit_by_name(window.view->toolbar().addressBar().field().gobj(), "activate");  // Enter in the field
        Clock::time_point analysed;
        const auto painted = paintedAfter(*window.view, [&] {
            const bool shown = window.view->mainArea().shownContent() == "report" && !window.view->model().isBusy();
            if (shown && analysed == Clock::time_point{}) analysed = Clock::now();
            return shown;
        });
        if (analysed == Clock::time_point{}) {
            state.SkipWithError(("no report: " + window.view->errorBanner().text().get_text() + " / shown " +
                                 window.view->mainArea().shownContent())
                                    .c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        afterAnalysis += milliseconds(painted - analysed);
    }
    state.counters["afterAnalysisMs"] = afterAnalysis / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AddressToReportFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The first report a process draws, from submitting the address to its first frame, after the window's start-up
// warm-up has run or without it. The one-time costs are the process's: run each alone, in a fresh process, e.g.
// --benchmark_filter=BM_FirstReport/warm, several times.
void BM_FirstReport(benchmark::State& state, bool warm) {
    quiverbed::testing::LocalHTTPServer server;
    const auto page = quiverbed::bench::syntheticPage(300 * 1024);
    server.route("/", quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"}, page));
    for (auto _ : state) {
        Window window;
        window.view->model().setJavaScriptEnabled(false);
        window.view->present();
        paintedAfter(*window.view, [] { return true; });
        if (warm) {
            warmUp(*window.view);
        }
        // The reader takes a moment to type: whatever else start-up does is over.
        const auto typed = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < typed) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        const auto start = Clock::now();
        window.view->toolbar().addressBar().field().set_text(server.url("/"));
        g_signal_emit_by_name(window.view->toolbar().addressBar().field().gobj(), "activate");
        Clock::time_point analysed;
        const auto painted = paintedAfter(*window.view, [&] {
            const bool shown = window.view->mainArea().shownContent() == "report" && !window.view->model().isBusy();
            if (shown && analysed == Clock::time_point{}) analysed = Clock::now();
            return shown;
        });
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        state.counters["afterAnalysisMs"] = milliseconds(painted - analysed);
    }
}
BENCHMARK_CAPTURE(BM_FirstReport, warm, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FirstReport, cold, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A typical page in the warmed-up window, from submitting its address: the slowest step of the main loop while the
// fetched report is applied, the slowest step of its first frame, and the slowest step in the second after, while
// the rest of the report is built. Counted by the wall clock (xxxMs) and by the main thread's processor (xxxCpuMs);
// QUIVERLEAF_BENCH_STEPS=1 writes each load's figures.
void BM_TypicalPageInTheWindow(benchmark::State& state, std::string (*html)()) {
    quiverbed::testing::LocalHTTPServer server;
    const auto page = quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"}, html());
    Window window;
    window.view->model().setJavaScriptEnabled(false);
    window.view->present();
    paintedAfter(*window.view, [] { return true; });
    warmUp(*window.view);
    bench::Step apply, firstFrame, after;
    double toFirstFrame = 0;
    int load = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double startSeconds = static_cast<double>(g_get_monotonic_time()) / 1e6;
        // Each load a new address, so that the report is a new page's.
        const std::string target = "/story-" + std::to_string(++load);
        server.route(target, page);
        window.view->toolbar().addressBar().field().set_text(server.url(target));
        g_signal_emit_by_name(window.view->toolbar().addressBar().field().gobj(), "activate");
        bench::Step loadApply, loadFirst, loadAfter;
        const auto deadline = Clock::now() + kPatience;
        while (!(window.view->mainArea().shownContent() == "report" && !window.view->model().isBusy()) &&
                Clock::now() < deadline) {
            const auto stepStart = Clock::now();
            const double stepProcessor = bench::threadMilliseconds();
            if (g_main_context_iteration(nullptr, FALSE)) {
                loadApply.atLeast({milliseconds(Clock::now() - stepStart), bench::threadMilliseconds() - stepProcessor});
            } else {
                g_usleep(200);
            }
        }
        if (window.view->mainArea().shownContent() != "report") {
            state.SkipWithError(("no report: " + window.view->errorBanner().text().get_text()).c_str());
            break;
        }
        loadFirst = bench::untilNextFrame(*window.view);
        const double loadToFirstFrame = milliseconds(Clock::now() - start);
        const double firstFrameSeconds = static_cast<double>(g_get_monotonic_time()) / 1e6;
        const auto settled = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < settled) {
            const auto stepStart = Clock::now();
            const double stepProcessor = bench::threadMilliseconds();
            if (g_main_context_iteration(nullptr, FALSE)) {
                loadAfter.atLeast({milliseconds(Clock::now() - stepStart), bench::threadMilliseconds() - stepProcessor});
            } else {
                g_usleep(200);
            }
        }
        if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
            // With the monotonic times of the submit and of the first frame, to pick the load out of a profile.
            std::fprintf(stderr, "apply %.1f/%.1f first %.1f/%.1f after %.1f/%.1f to first frame %.1f (wall/processor ms) "
                                 "from %.6f to %.6f s\n",
                         loadApply.wall, loadApply.processor, loadFirst.wall, loadFirst.processor, loadAfter.wall,
                         loadAfter.processor, loadToFirstFrame, startSeconds, firstFrameSeconds);
        }
        apply.atLeast(loadApply);
        firstFrame.atLeast(loadFirst);
        after.atLeast(loadAfter);
        toFirstFrame += loadToFirstFrame;
        state.SetIterationTime(std::max({loadApply.wall, loadFirst.wall, loadAfter.wall}) / 1000.0);
    }
    state.counters["applyMs"] = apply.wall;
    state.counters["applyCpuMs"] = apply.processor;
    state.counters["firstFrameMs"] = firstFrame.wall;
    state.counters["firstFrameCpuMs"] = firstFrame.processor;
    state.counters["afterMs"] = after.wall;
    state.counters["afterCpuMs"] = after.processor;
    state.counters["toFirstFrameMs"] = toFirstFrame / static_cast<double>(state.iterations());
}
// The start of a load in a window that shows a report, with JavaScript on as the application starts: from Enter
// until the page's answer, which the server holds back half a second, could arrive. The previous report goes, the
// web engine's page for the capture is prepared and the loading bar starts; the slowest main-loop step on the way
// by the wall clock (loadStartMs) and the main thread's processor (loadStartCpuMs). Each load then runs to its end,
// capture and all, so that the next starts from a report.
void BM_LoadStart(benchmark::State& state) {
    using namespace std::chrono_literals;
    quiverbed::testing::LocalHTTPServer server;
    const auto answer = quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                                            quiverbed::bench::typical::newsArticle());
    Window window;
    window.view->present();
    paintedAfter(*window.view, [] { return true; });
    warmUp(*window.view);
    const auto loaded = [&](const std::string& target) {
        window.view->toolbar().addressBar().field().set_text(server.url(target));
        g_signal_emit_by_name(window.view->toolbar().addressBar().field().gobj(), "activate");
    };
    const auto shown = [&] { return window.view->mainArea().shownContent() == "report" &&
            !window.view->model().isBusy(); };
    server.route("/first", answer);
    loaded("/first");
    paintedAfter(*window.view, shown);
    bench::Step slowest;
    int load = 0;
    for (auto _ : state) {
        const std::string target = "/next-" + std::to_string(++load);
        server.route(target, quiverbed::testing::Script{{{500ms, answer.steps.front().bytes}}, false});
        bench::Step step;
        const auto start = Clock::now();
        loaded(target);
        while (Clock::now() - start < 450ms) {
            const auto stepStart = Clock::now();
            const double stepProcessor = bench::threadMilliseconds();
            if (g_main_context_iteration(nullptr, FALSE)) {
                step.atLeast({milliseconds(Clock::now() - stepStart), bench::threadMilliseconds() - stepProcessor});
            } else {
                g_usleep(200);
            }
        }
        state.SetIterationTime(step.wall / 1000.0);
        slowest.atLeast(step);
        if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
            std::fprintf(stderr, "load start %.1f/%.1f (wall/processor ms)\n", step.wall, step.processor);
        }
        paintedAfter(*window.view, shown);
        if (!shown()) {
            state.SkipWithError(("no report: " + window.view->errorBanner().text().get_text()).c_str());
            break;
        }
    }
    state.counters["loadStartMs"] = slowest.wall;
    state.counters["loadStartCpuMs"] = slowest.processor;
}
BENCHMARK(BM_LoadStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

namespace typical = quiverbed::bench::typical;
BENCHMARK_CAPTURE(BM_TypicalPageInTheWindow, NewsArticle, typical::newsArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypicalPageInTheWindow, ProductPage, typical::productPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypicalPageInTheWindow, BlogPost, typical::blogPost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypicalPageInTheWindow, EncyclopediaArticle, typical::encyclopediaArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TypicalPageInTheWindow, JapaneseArticle, typical::japaneseArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace MainWindowBench
