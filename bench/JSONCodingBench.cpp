// Encoding cost of a snapshot with many links, the bulk of a large page's export: through the DOM and writeJSON,
// and streamed straight into text (the same bytes).
#include <benchmark/benchmark.h>

#include "QuiverbedCore/JSON/ModelCoding.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace JSONCodingBench {

using namespace quiverbed;

// Measures two ways of turning the same page snapshot into JSON text, one through an intermediate
// DOM and one streamed directly. This helper builds the input from a count alone, so both
// benchmarks encode equal links, each with its own id, text, destination and path. The fixed
// 20,000-character source is the same at any count, so added output comes from the links. Each
// benchmark builds its snapshot before its loop, which keeps that cost out of the timing.
PageSnapshot snapshotWithLinks(int count) {
    PageSnapshot snapshot(ResponseProvenance{}, SourceCapture::fromHTML(std::string(20000, 'x')));
    for (int i = 0; i < count; ++i) {
        auto id = "n" + std::to_string(i);
        LinkOccurrence link{};
        link.id = id;
        link.text = "Link number " + std::to_string(i);
        link.destination = ResolvedReference{"/page/" + std::to_string(i), "https://example.com/page/" + std::to_string(i),
                                             ResolvedReference::Kind::documentNavigation};
        link.classification = LinkOccurrence::Classification::sameOrigin;
        link.attributes = {HTMLAttribute{"href", "/page/" + std::to_string(i)}};
        link.evidence = EvidenceReference::dom(id, {1, 2, i});
        snapshot.links.push_back(std::move(link));
    }
    return snapshot;
}

void BM_EncodeSnapshotWithLinks(benchmark::State& state) {
    auto snapshot = snapshotWithLinks(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = writeJSON(encodeJSON(snapshot), true);
        // Overwritten on each pass, so the counter shows the size of one text and not a total.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["outputBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeSnapshotWithLinks)->Arg(5000)->Unit(benchmark::kMillisecond);

// Passes the same second argument as the DOM benchmark, so outputBytes should agree between the
// two; a difference means that their times no longer compare like with like.
void BM_StreamSnapshotWithLinks(benchmark::State& state) {
    auto snapshot = snapshotWithLinks(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = encodeJSONText(snapshot, true);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["outputBytes"] = static_cast<double>(bytes);
}
// Keep this count equal to the one given to the DOM benchmark, or the two will encode different
// snapshots.
BENCHMARK(BM_StreamSnapshotWithLinks)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace JSONCodingBench
