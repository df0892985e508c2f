// Parse throughput of the HTML parser adapter on realistic pages of three sizes. CPU time is the process's:
// the parser library runs on a thread of its own.
#include <benchmark/benchmark.h>

#include "QuiverbedCore/StandardHTMLParser.h"
#include "SyntheticPages.h"

namespace {

using namespace quiverbed;

void BM_ParseSyntheticPage(benchmark::State& state) {
    const auto source = SourceCapture::fromHTML(bench::syntheticPage(static_cast<std::size_t>(state.range(0))));
    const StandardHTMLParser parser;
    std::size_t nodes = 0;
    for (auto _ : state) {
        auto document = parser.parse(source, "https://example.com/articles/page");
        nodes = document.nodes.size();
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(source.decodedHTML.size()));
    state.counters["pageBytes"] = static_cast<double>(source.decodedHTML.size());
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ParseSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
