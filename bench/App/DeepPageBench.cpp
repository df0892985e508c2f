// The deep sections page (190 sections of 504 nested elements, about 1 MB, the page quiverleaf-bench-page deep
// writes) in the warmed-up window: from submitting its address (served from loopback) until its report shows and a
// second after, then Copy JSON and Copy Markdown until the clipboard holds them. For each, the slowest step of the
// main loop by the wall clock (xxxMs) and by the main thread's processor time (xxxCpuMs), and the process's peak
// resident memory. JavaScript is off, so no capture follows the report.
// Run under a display: xvfb-run -a build/bench/QuiverleafDeepPageBench
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "MemoryPages.h"
#include "Support/LocalHTTPServer.h"
#include "Support/MainLoopSteps.h"

namespace DeepPageBench {

using namespace quiverleaf;
using bench::Clock;
constexpr auto kPatience = std::chrono::seconds(120);

double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) status >> value;
        status.ignore(4096, '\n');
    }
    return static_cast<double>(value) / 1024.0;
}

// Turns the main loop until the condition holds, and for `after` longer; the slowest step on the way.
template <typename Condition>
bench::Step slowestStepUntil(Condition condition, std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
    bench::Step slowest;
    const auto turn = [&] {
        const auto start = Clock::now();
        const double processor = bench::threadMilliseconds();
        if (g_main_context_iteration(nullptr, FALSE)) {
            slowest.atLeast({bench::milliseconds(Clock::now() - start), bench::threadMilliseconds() - processor});
        } else {
            g_usleep(200);
        }
    };
    const auto deadline = Clock::now() + kPatience;
    while (!condition() && Clock::now() < deadline) turn();
    const auto until = Clock::now() + after;
    while (Clock::now() < until) turn();
    return slowest;
}

void report(benchmark::State& state, const char* name, const bench::Step& step) {
    state.counters[std::string(name) + "Ms"] = step.wall;
    state.counters[std::string(name) + "CpuMs"] = step.processor;
}

void BM_DeepPageInTheWindow(benchmark::State& state) {
    quiverbed::testing::LocalHTTPServer server;
    server.route("/deep", quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                                              quiverbed::bench::deepSectionsPage(190, 504, true)));
    quiverleaf::testing::MemorySettingsStore settings;
    BookmarkStore bookmarks{settings};
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    auto window = std::make_unique<MainWindow>(
        MainWindow::Shared{bookmarks, settings, images, pool->lane({.running = 2}), {}, {}});
    window->model().setJavaScriptEnabled(false);
    window->present();
    window->warmUpReport();
    bool began = false;
    // The report's warm-up, and the web engine's set-up that follows it at idle, as before a reader types.
    slowestStepUntil(
        [&] {
            began = began || window->mainArea().warmingUp();
            return began && !window->mainArea().warmingUp();
        },
        std::chrono::seconds(2));
    const double residentBefore = statusMiB("VmRSS:");

    for (auto _ : state) {
        window->toolbar().addressBar().field().set_text(server.url("/deep"));
        g_signal_emit_by_name(window->toolbar().addressBar().field().gobj(), "activate");
        const auto load = slowestStepUntil(
            [&] { return window->mainArea().shownContent() == "report" && !window->model().isBusy(); },
            std::chrono::seconds(1));
        if (window->mainArea().shownContent() != "report") {
            state.SkipWithError(("no report: " + window->errorBanner().text().get_text()).c_str());
            break;
        }
        report(state, "load", load);

        for (const bool markdown : {false, true}) {
            window->model().copyExport(markdown);
            const auto copy = slowestStepUntil([&] { return !window->model().preparingExport(); },
                                               std::chrono::milliseconds(500));
            report(state, markdown ? "copyMarkdown" : "copyJSON", copy);
        }
    }
    state.counters["residentBeforeMiB"] = residentBefore;
    state.counters["peakResidentMiB"] = statusMiB("VmHWM:");
    window->close();
    window.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
BENCHMARK(BM_DeepPageInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace DeepPageBench
