// Peak heap of what the report derives of a nested list: the analysis, the render cache, every content row the
// Website Content section draws and the Markdown export, at 4,000, 16,000 and 30,000 items, in two shapes: a site
// map (four items to a list, eight levels deep) and a staircase (each item's list holds the next, a hundred levels
// to a flight). "bytesPerItem" should stay flat as the list grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "AllocationCounter.h"
#include "LocalPage.h"

namespace NestedListMemoryBench {

using namespace quiverbed;
using namespace quiverleaf;

constexpr const char* kURL = "https://example.com/articles/page";

std::string siteMap(std::size_t items) {
    std::size_t made = 0;
    std::string html;
    auto list = [&](auto&& self, int depth) -> void {
        html += "<ul>";
        for (int i = 0; i < 4 && made < items; ++i) {
            ++made;
            html += "<li><a href=/n" + std::to_string(made) + ">Entry " + std::to_string(made) + "</a>";
            if (depth < 8 && made < items) self(self, depth + 1);
            html += "</li>";
        }
        html += "</ul>";
    };
    while (made < items) list(list, 0);
    return html;
}

std::string staircase(std::size_t items) {
    std::string html;
    for (std::size_t made = 0; made < items;) {
        std::size_t flight = 0;
        for (; flight < 100 && made < items; ++flight, ++made) html += "<ul><li>Step " + std::to_string(made);
        for (std::size_t i = 0; i < flight; ++i) html += "</li></ul>";
    }
    return html;
}

void derive(benchmark::State& state, const std::string& html) {
    const auto items = static_cast<std::size_t>(state.range(0));
    std::size_t peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        bench::PeakAllocation allocation;
        const auto source = SourceCapture::fromHTML(html);
        const auto provenance = quiverbed::bench::localPageProvenance(kURL);
        auto snapshot = std::make_shared<const PageSnapshot>(SnapshotAnalyzer().analyze(source, provenance));
        auto document = StandardHTMLParser().parse(snapshot->source, kURL);
        ReaderRenderCache cache(snapshot, std::move(document));
        const ContentRowContext context(*snapshot, &*cache.document(), &cache, false, "", 17, true);
        std::vector<ContentItemView> views;
        for (const auto& item : *cache.items(false, "", true)) views.push_back(ContentRows::item(item, context, false));
        const auto markdown = SnapshotExporter::markdown(*snapshot, false);
        rows = views.size();
        benchmark::DoNotOptimize(markdown);
        peak = allocation.peakBytes();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peakMiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["bytesPerItem"] = static_cast<double>(peak) / static_cast<double>(items);
}

void BM_NestedListSiteMap(benchmark::State& state) { derive(state, siteMap(static_cast<std::size_t>(state.range(0)))); }
void BM_NestedListStaircase(benchmark::State& state) {
    derive(state, staircase(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_NestedListSiteMap)->Arg(4000)->Arg(16000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedListStaircase)->Arg(4000)->Arg(16000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace NestedListMemoryBench
