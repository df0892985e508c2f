// Pages that put tens of kilobytes into what a report shows in labels (title, description, canonical and Open
// Graph values, headings, link texts, alternative texts, JSON-LD names and types), each at an address of 10,000
// characters: the slowest step of the main loop while the report is applied and drawn, and while the reader goes
// to each section in turn and it is drawn. Goal: under 50 ms for every page and phase.
// Each phase's slowest step is reported by the wall clock (xxxMs) and by the main thread's processor time
// (xxxCpuMs), since on a shared machine the wall clock also counts other processes.
// Draws into a display: run under xvfb-run -a build/bench/QuiverleafUnboundedPageTextBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/HostilePages.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Support/MainLoopSteps.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace UnboundedPageTextBench {

using namespace quiverleaf;
namespace fixtures = quiverleaf::testing;
using bench::Clock;
using bench::milliseconds;
using bench::Step;
using bench::threadMilliseconds;
using bench::untilNextFrame;

using Shape = fixtures::HostileText;

void measure(benchmark::State& state, Shape shape) {
    const std::string html = fixtures::hostilePage(shape);
    fixtures::ReaderModelHarness harness{JavaScript::off};
    MainLoopScheduler scheduler;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    fixtures::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    auto report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, images, preferences);
    window.set_default_size(1200, 800);
    window.set_child(*report);
    window.present();
    untilNextFrame(window);

    const auto slowestStep = [&] { return bench::slowestStepTakingUpResults(harness); };
    Step apply, firstFrame, sections;
    int visit = 0;
    for (auto _ : state) {
        const std::string url = "https://example.com/search-" + std::to_string(++visit) + "?q=" +
                                std::string(10000, 'a');
        harness.pages[url] = html;
        harness.model->load(url);
        const Step applied = slowestStep();
        const Step first = untilNextFrame(window);
        // The reader goes through the sections as the sidebar lists them.
        Step section;
        const auto ids = report->rowIDs();
        for (const ReaderPane pane : {ReaderPane::overview, ReaderPane::content, ReaderPane::outline,
                                      ReaderPane::links, ReaderPane::images, ReaderPane::schema, ReaderPane::access,
                                      ReaderPane::improvements}) {
            const auto row = std::find(ids.begin(), ids.end(), std::string(rawValue(pane)));
            if (row == ids.end()) continue;
            const auto start = Clock::now();
            const double startProcessor = threadMilliseconds();
            report->list().scrollToY(report->list().rectOfRow(static_cast<std::size_t>(row - ids.begin())).y);
            Step scrolled{milliseconds(Clock::now() - start), threadMilliseconds() - startProcessor};
            scrolled.atLeast(untilNextFrame(window));
            if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
                std::fprintf(stderr, "  %s %.1f/%.1f\n", std::string(rawValue(pane)).c_str(), scrolled.wall,
                             scrolled.processor);
            }
            section.atLeast(scrolled);
        }
        state.SetIterationTime((applied.wall + first.wall + section.wall) / 1000.0);
        if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
            std::fprintf(stderr, "apply %.1f/%.1f first %.1f/%.1f sections %.1f/%.1f (wall/processor ms)\n",
                         applied.wall, applied.processor, first.wall, first.processor, section.wall,
                         section.processor);
        }
        apply.atLeast(applied);
        firstFrame.atLeast(first);
        sections.atLeast(section);
    }
    state.counters["pageKB"] = static_cast<double>(html.size()) / 1024;
    const std::pair<const char*, const Step*> phases[] = {
        {"apply", &apply}, {"firstFrame", &firstFrame}, {"sections", &sections}};
    for (const auto& [name, step] : phases) {
        state.counters[std::string(name) + "Ms"] = step->wall;
        state.counters[std::string(name) + "CpuMs"] = step->processor;
    }
    window.close();
    report.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void BM_ShortValues(benchmark::State& state) { measure(state, Shape::none); }
void BM_Title(benchmark::State& state) { measure(state, Shape::title); }
void BM_Description(benchmark::State& state) { measure(state, Shape::description); }
void BM_CanonicalAndOpenGraphAddresses(benchmark::State& state) { measure(state, Shape::addresses); }
void BM_OpenGraphTexts(benchmark::State& state) { measure(state, Shape::openGraph); }
void BM_Headings(benchmark::State& state) { measure(state, Shape::headings); }
void BM_LinkText(benchmark::State& state) { measure(state, Shape::linkTexts); }
void BM_AlternativeText(benchmark::State& state) { measure(state, Shape::alternativeTexts); }
void BM_JSONLDNamesAndTypes(benchmark::State& state) { measure(state, Shape::jsonLD); }
void BM_Everything(benchmark::State& state) { measure(state, Shape::all); }

// The same report with short values, for comparison.
BENCHMARK(BM_ShortValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Title)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Description)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CanonicalAndOpenGraphAddresses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenGraphTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Headings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LinkText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AlternativeText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JSONLDNamesAndTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Everything)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace UnboundedPageTextBench
