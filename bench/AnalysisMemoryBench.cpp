// Peak memory of analysing pages that make memory grow with nodes times depth, with many images, and with
// the 2 MiB synthetic page; what 30 snapshots of that page hold; the JSON export of the deep page and the image
// page; and a whole inspection of a page fetched from a loopback server.
// "goalMarginMiB" is 64 MiB plus 40 bytes per source byte (plus the export text, where one is made), less the
// peak: negative when the peak is over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "tests/Support/LocalHTTPServer.h"
#include "AllocationCounter.h"
#include "MemoryPages.h"
#include "SyntheticPages.h"
#include "LocalPage.h"

namespace AnalysisMemoryBench {

using namespace quiverbed;

constexpr const char* kURL = "https://example.com/articles/page";

ResponseProvenance provenance() {
    return quiverbed::bench::localPageProvenance(kURL, std::chrono::system_clock::now());
}

std::string page(std::int64_t which) {
    switch (which) {
        case 0: return bench::deepSectionsPage();
        case 1: return bench::manyImagesPage();
        default: return bench::syntheticPage(2 * 1024 * 1024);
    }
}

const char* label(std::int64_t which) {
    switch (which) {
        case 0: return "190 sections 504 deep";
        case 1: return "99,990 images";
        default: return "2 MiB synthetic page";
    }
}

void reportPeak(benchmark::State& state, std::size_t sourceBytes, std::size_t peakBytes, std::size_t residentBytes,
                std::size_t exportBytes = 0) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const double goal = 64 * kMiB + 40.0 * static_cast<double>(sourceBytes) + static_cast<double>(exportBytes);
    state.counters["sourceKB"] = static_cast<double>(sourceBytes) / 1000.0;
    state.counters["peakMiB"] = static_cast<double>(peakBytes) / kMiB;
    state.counters["peakResidentMiB"] = static_cast<double>(residentBytes) / kMiB;
    state.counters["goalMarginMiB"] = (goal - static_cast<double>(peakBytes)) / kMiB;
}

void BM_AnalysisPeakMemory(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(page(state.range(0)));
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);  // loads the vocabulary outside the measurement
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    const bench::PeakAllocation peak;
    benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    reportPeak(state, source->bytes.size(), peak.peakBytes(), peak.peakResidentBytes());
    state.SetLabel(label(state.range(0)));
}
BENCHMARK(BM_AnalysisPeakMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The analysis and then its JSON export, whose text counts on top of the goal.
void BM_JSONExportPeakMemory(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(page(state.range(0)));
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);
    std::size_t exportBytes = 0;
    for (auto _ : state) {
        const auto snapshot = SnapshotAnalyzer().analyze(source, origin);
        exportBytes = SnapshotExporter::json(snapshot, false).size();
    }
    const bench::PeakAllocation peak;
    {
        const auto snapshot = SnapshotAnalyzer().analyze(source, origin);
        benchmark::DoNotOptimize(SnapshotExporter::json(snapshot, false));
    }
    reportPeak(state, source->bytes.size(), peak.peakBytes(), peak.peakResidentBytes(), exportBytes);
    state.counters["exportMiB"] = static_cast<double>(exportBytes) / (1024.0 * 1024.0);
    state.SetLabel(label(state.range(0)));
}
BENCHMARK(BM_JSONExportPeakMemory)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A window's history: 30 snapshots of the 2 MiB synthetic page, analysed from one captured source.
void BM_ThirtySnapshotsHeld(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(page(2));
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        const bench::PeakAllocation peak;
        std::vector<PageSnapshot> history;
        for (int i = 0; i < 30; ++i) history.push_back(SnapshotAnalyzer().analyze(source, origin));
        peakBytes = peak.peakBytes();
        benchmark::DoNotOptimize(history);
    }
    state.counters["heldPeakMiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
    state.SetLabel(label(2));
}
BENCHMARK(BM_ThirtySnapshotsHeld)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fetch, the analysis and the robots.txt probe of a synthetic page just under the page fetch's size bound.
// The fetched body counts here, unlike above, where the source is made before the measurement.
void BM_InspectionPeakMemory(benchmark::State& state) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    testing::LocalHTTPServer server;
    std::string html = bench::syntheticPage(2000 * 1000);
    const std::size_t sourceBytes = html.size();
    server.route("/page", testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"}, html));
    html = {};
    const AbsoluteURL url = server.url("/page");
    SnapshotInspector().inspect(url);  // loads the vocabulary outside the measurement
    std::size_t peakBytes = 0;
    std::size_t residentBytes = 0;
    for (auto _ : state) {
        const bench::PeakAllocation peak;
        benchmark::DoNotOptimize(SnapshotInspector().inspect(url));
        peakBytes = peak.peakBytes();
        residentBytes = peak.peakResidentBytes();
    }
    reportPeak(state, sourceBytes, peakBytes, residentBytes);
    state.SetLabel("2 MB synthetic page over loopback");
}
BENCHMARK(BM_InspectionPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace AnalysisMemoryBench
