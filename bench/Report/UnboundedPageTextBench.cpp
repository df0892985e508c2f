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

#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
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




// Words with room to wrap, as real titles and descriptions have.
std::string words(std::size_t bytes) {
    static const std::string kWords = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
    std::string text;
    while (text.size() < bytes) text += kWords;
    text.resize(bytes);
    return text;
}

const std::string kLongURL = "https://example.com/next?" + std::string(20000, 'z');

std::string page(const std::string& head, const std::string& body) {
    return "<!doctype html><html lang=en><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "<p>End of the page with <a href=/about>a short link</a>.</p></body></html>";
}

enum class Shape { none, title, description, addresses, openGraph, headings, linkTexts, alternativeTexts, jsonLD, all };

std::string hostile(Shape shape) {
    const std::string title = "<title>" + words(100000) + "</title>";
    const std::string description = "<meta name=description content='" + words(100000) + "'>";
    const std::string addresses = "<link rel=canonical href='" + kLongURL + "'><meta property=og:url content='" +
                                  kLongURL + "'><meta property=og:image content='" + kLongURL + "'>";
    const std::string openGraph = "<meta property=og:title content='" + words(100000) +
                                  "'><meta property=og:description content='" + words(100000) +
                                  "'><meta property=og:image:alt content='" + words(50000) + "'>";
    const std::string headings = "<h1>" + words(50000) + "</h1><h2>" + words(50000) + "</h2>";
    const std::string linkTexts = "<p>See <a href='" + kLongURL + "'>" + words(50000) + "</a>.</p>";
    const std::string images = "<img src='" + kLongURL + "' alt='" + words(50000) + "' title='" + words(50000) + "'>";
    const std::string jsonLD = "<script type=application/ld+json>{\"@context\":\"https://schema.org\",\"@type\":\"Product" +
                               std::string(20000, 'X') + "\",\"@id\":\"" + kLongURL + "\",\"name\":\"" + words(50000) +
                               "\",\"description\":\"" + words(100000) + "\"}</script>";
    switch (shape) {
        case Shape::none: return page("<title>Page</title>", "<h1>Heading</h1><p>See <a href=/next>the next page</a>.</p>");
        case Shape::title: return page(title, "<h1>Heading</h1>");
        case Shape::description: return page("<title>Page</title>" + description, "<h1>Heading</h1>");
        case Shape::addresses: return page("<title>Page</title>" + addresses, "<h1>Heading</h1>");
        case Shape::openGraph: return page("<title>Page</title>" + openGraph, "<h1>Heading</h1>");
        case Shape::headings: return page("<title>Page</title>", headings);
        case Shape::linkTexts: return page("<title>Page</title>", linkTexts);
        case Shape::alternativeTexts: return page("<title>Page</title>", images);
        case Shape::jsonLD: return page("<title>Page</title>" + jsonLD, "<h1>Heading</h1>");
        case Shape::all:
            return page(title + description + addresses + openGraph + jsonLD, headings + linkTexts + images);
    }
    return {};
}


void measure(benchmark::State& state, Shape shape) {
    const std::string html = hostile(shape);
    fixtures::ReaderModelHarness harness{false};
    MainLoopScheduler scheduler;
    fixtures::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    auto report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, preferences);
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
