// What handing a page out costs next to analysing it: the review, the Markdown report (which parses the
// source again) and the JSON export, on the 2 MiB synthetic page and on a page with 5,000 links and 2,000
// images. The "overAnalysis" counter is the ratio the goal speaks of: below 1 when all three together cost
// less than SnapshotAnalyzer::analyze of the same page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "SyntheticPages.h"

namespace ExportBench {

using namespace quiverbed;

constexpr const char* kURL = "https://example.com/articles/page";

ResponseProvenance provenance() {
    return ResponseProvenance(ResponseProvenance::Origin::http, kURL, kURL, std::chrono::system_clock::now(),
                              RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}}, 200,
                              {{"Content-Type", "text/html; charset=utf-8"}, {"Server", "nginx"}}, {},
                              std::string("text/html; charset=utf-8"));
}

std::string linkAndImagePage() {
    std::string html = "<!doctype html><html lang=en><head><title>Gallery</title></head><body><main><h1>Gallery</h1>";
    for (int i = 0; i < 5000; ++i) {
        const auto n = std::to_string(i);
        html += "<p>Item " + n + ": <a href=\"/items/" + n + "?ref=list&amp;page=" + std::to_string(i / 50) +
                "\">see item " + n + "</a>";
        if (i < 2000) {
            html += "<img src=\"/images/" + n + ".jpg\" srcset=\"/images/" + n + "-2x.jpg 2x\"" +
                    (i % 3 ? " alt=\"Picture " + n + "\"" : std::string()) + " width=\"320\" height=\"200\">";
        }
        html += "</p>\n";
    }
    return html + "</main></body></html>";
}

std::string page(std::int64_t which) { return which == 0 ? bench::syntheticPage(2 * 1024 * 1024) : linkAndImagePage(); }

// Mean analysis time over a few runs, measured apart from the benchmark loop.
double analysisSeconds(const Shared<SourceCapture>& source, const ResponseProvenance& origin) {
    constexpr int runs = 3;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

template <class Work>
void run(benchmark::State& state, Work work) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(page(state.range(0)));
    const auto origin = provenance();
    const auto snapshot = SnapshotAnalyzer().analyze(source, origin);  // also loads the vocabulary
    for (auto _ : state) work(snapshot);
    const double analysis = analysisSeconds(source, origin);
    state.counters["analysisMs"] = analysis * 1000;
    state.counters["overAnalysis"] = benchmark::Counter(analysis * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "2 MiB synthetic page" : "5,000 links and 2,000 images");
}

void BM_ReviewMarkdownAndJSON(benchmark::State& state) {
    run(state, [](const PageSnapshot& snapshot) {
        benchmark::DoNotOptimize(PageReview::issues(snapshot));
        benchmark::DoNotOptimize(SnapshotExporter::markdown(snapshot, false));
        benchmark::DoNotOptimize(SnapshotExporter::json(snapshot, false));
    });
}
BENCHMARK(BM_ReviewMarkdownAndJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Review(benchmark::State& state) {
    run(state, [](const PageSnapshot& snapshot) { benchmark::DoNotOptimize(PageReview::issues(snapshot)); });
}
BENCHMARK(BM_Review)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Markdown(benchmark::State& state) {
    run(state,
        [](const PageSnapshot& snapshot) { benchmark::DoNotOptimize(SnapshotExporter::markdown(snapshot, false)); });
}
BENCHMARK(BM_Markdown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JSONExport(benchmark::State& state) {
    run(state, [](const PageSnapshot& snapshot) { benchmark::DoNotOptimize(SnapshotExporter::json(snapshot, false)); });
}
BENCHMARK(BM_JSONExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ExportBench
