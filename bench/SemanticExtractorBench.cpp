// Semantic extraction on realistic pages of three sizes (the parse happens once, outside the timed loop), and on
// a page whose blocks all sit 500 levels deep inside a main landmark.
#include <benchmark/benchmark.h>

#include <string>

#include "QuiverbedCore/Extract/SemanticExtractor.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "SyntheticPages.h"

namespace SemanticExtractorBench {

using namespace quiverbed;

ParsedDocument parsed(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://example.com/articles/page");
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

void run(benchmark::State& state, const ParsedDocument& document) {
    const SemanticExtractor extractor;
    std::size_t blocks = 0;
    for (auto _ : state) {
        auto extraction = extractor.extract(document);
        blocks = extraction.blocks.size();
        benchmark::DoNotOptimize(extraction);
    }
    state.counters["nodes"] = static_cast<double>(document.nodes.size());
    state.counters["blocks"] = static_cast<double>(blocks);
}

void BM_SemanticContentOfSyntheticPage(benchmark::State& state) {
    const auto html = bench::syntheticPage(static_cast<std::size_t>(state.range(0)));
    run(state, parsed(html));
    state.counters["pageBytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_SemanticContentOfSyntheticPage)
    ->Arg(20 * 1024)
    ->Arg(300 * 1024)
    ->Arg(2 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// 10000 paragraphs below 500 nested divs: every block's landmark ancestry is 500 levels long, and every block
// and run carries a 500-step child path, which dominates the cost.
void BM_SemanticContentDeepInMain(benchmark::State& state) {
    run(state, parsed("<main>" + repeated("<div>", 500) + repeated("<p>x</p>", 10000)));
}
BENCHMARK(BM_SemanticContentDeepInMain)->Unit(benchmark::kMillisecond);

}  // namespace SemanticExtractorBench
