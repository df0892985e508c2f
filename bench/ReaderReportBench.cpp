// What one evaluation of the report costs for the 2 MiB synthetic page: the destination groups, the content items
// from the render cache, the shown headings and images, the row list, the set of rows that end a pane and the
// anchor index. Once with the cache's item memo warm (any change of the model but the filters), once with the
// find text changing every time (the memo is rebuilt). Times are process CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/ReaderReportAnchorIndex.h"
#include "Quiverleaf/Model/Report/ReportRow.h"
#include "SyntheticPages.h"
#include "LocalPage.h"

namespace ReaderReportBench {

using namespace quiverbed;
using namespace quiverleaf;

constexpr const char* kURL = "https://example.com/articles/page";

std::unique_ptr<ReaderRenderCache> syntheticCache() {
    const auto source = SourceCapture::fromHTML(bench::syntheticPage(2 * 1024 * 1024));
    const auto provenance = quiverbed::bench::localPageProvenance(kURL);
    auto snapshot = std::make_shared<const PageSnapshot>(SnapshotAnalyzer().analyze(source, provenance));
    auto document = StandardHTMLParser().parse(snapshot->source, kURL);
    return std::make_unique<ReaderRenderCache>(std::move(snapshot), std::move(document));
}

ReaderRenderCache& cache() {
    static const auto made = syntheticCache();
    return *made;
}

struct Evaluation {
    std::size_t rows = 0;
    std::size_t anchors = 0;
};

// As the report list derives it on every evaluation, main content only (the reader's default).
Evaluation evaluate(ReaderRenderCache& cache, const std::string& search) {
    const auto& snapshot = cache.snapshot();
    const auto groups = ReportRows::linkGroups(snapshot, search);
    const auto items = ReportRows::contentItems(&cache, snapshot, nullptr, true, search);
    const auto rows = ReportRows::rows(items, ReportRows::filteredHeadings(snapshot, search), groups,
                                       ReportRows::filteredImages(snapshot, search));
    const auto lastRows = ReportRows::lastRowIDs(rows);
    const ReaderReportAnchorIndex anchors(rows, *cache.items(true, search, false));
    benchmark::DoNotOptimize(lastRows.size());
    return {rows.size(), anchors.rowsByAnchor().size()};
}

void BM_ReportRowsOfSyntheticPage(benchmark::State& state) {
    auto& report = cache();
    Evaluation result;
    for (auto _ : state) result = evaluate(report, "");
    state.counters["rows"] = static_cast<double>(result.rows);
    state.counters["anchors"] = static_cast<double>(result.anchors);
}
BENCHMARK(BM_ReportRowsOfSyntheticPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReportRowsOfSyntheticPageAsFindTextChanges(benchmark::State& state) {
    auto& report = cache();
    const std::string searches[] = {"e", "ex"};
    std::size_t turn = 0;
    Evaluation result;
    for (auto _ : state) result = evaluate(report, searches[turn++ % 2]);
    state.counters["rows"] = static_cast<double>(result.rows);
}
BENCHMARK(BM_ReportRowsOfSyntheticPageAsFindTextChanges)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace ReaderReportBench
