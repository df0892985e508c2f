// What the analysis costs next to the parse it starts with: the extractors alone and the whole analyzer on
// realistic pages, plus pages heavy in JSON-LD. The "overParse" counters are the ratios the goals speak of; all
// times are process CPU time, which a busy machine disturbs less than wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <string>

#include "QuiverbedCore/Extract/ImageExtractor.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/Extract/MetadataExtractor.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"
#include "QuiverbedCore/Extract/SemanticExtractor.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Extract/StructuredDataExtractor.h"
#include "SyntheticPages.h"
#include "LocalPage.h"

namespace AnalyzerBench {

using namespace quiverbed;

constexpr const char* kURL = "https://example.com/articles/page";

ResponseProvenance provenance() {
    return quiverbed::bench::localPageProvenance(kURL, std::chrono::system_clock::now());
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Mean parse time (process CPU, like the benchmarks here) over a few runs, measured apart from the benchmark
// loop so each ratio has its own base.
double parseSeconds(const Shared<SourceCapture>& source) {
    constexpr int runs = 5;
    benchmark::DoNotOptimize(StandardHTMLParser().parse(source, kURL));
    const double start = processSeconds();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(StandardHTMLParser().parse(source, kURL));
    return (processSeconds() - start) / runs;
}

void reportRatio(benchmark::State& state, double parse) {
    state.counters["parseMs"] = parse * 1000;
    state.counters["overParse"] = benchmark::Counter(parse * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The extraction done before vocabulary checks: content, structured data, links, images and metadata.
void BM_ExtractorsOfSyntheticPage(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(bench::syntheticPage(static_cast<std::size_t>(state.range(0))));
    const auto document = StandardHTMLParser().parse(source, kURL);
    for (auto _ : state) {
        // Read once for all of them, as the analyzer does.
        const ElementNames names(document);
        benchmark::DoNotOptimize(SemanticExtractor().extract(document, names));
        benchmark::DoNotOptimize(StructuredDataExtractor::extract(document, names));
        benchmark::DoNotOptimize(LinkExtractor::extract(document, names));
        benchmark::DoNotOptimize(ImageExtractor().extract(document, names));
        benchmark::DoNotOptimize(MetadataExtractor().extract(document, names));
    }
    reportRatio(state, parseSeconds(source));
}
BENCHMARK(BM_ExtractorsOfSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AnalyzeSyntheticPage(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(bench::syntheticPage(static_cast<std::size_t>(state.range(0))));
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);  // loads the vocabulary outside the measurement
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    reportRatio(state, parseSeconds(source));
}
BENCHMARK(BM_AnalyzeSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A product listing with 200 JSON-LD blocks.
void BM_AnalyzePageWith200JSONLDBlocks(benchmark::State& state) {
    std::string html = "<!doctype html><html><head><title>Listing</title></head><body><main>";
    for (int i = 0; i < 200; ++i) {
        const auto n = std::to_string(i);
        html += "<article><h2>Lamp " + n + "</h2><p>A desk lamp.</p><script type=\"application/ld+json\">"
                R"({"@context": "https://schema.org", "@type": "Product", "name": "Lamp )" + n +
                R"(", "sku": "L-)" + n + R"(", "offers": {"@type": "Offer", "price": "39.90", "priceCurrency": "EUR",
                "availability": "https://schema.org/InStock"}, "brand": {"@type": "Brand", "name": "Acme"}})"
                "</script></article>";
    }
    html += "</main></body></html>";
    const Shared<SourceCapture> source = SourceCapture::fromHTML(html);
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    reportRatio(state, parseSeconds(source));
}
BENCHMARK(BM_AnalyzePageWith200JSONLDBlocks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Several analyses of a large page at once, as windows loading together run them: what the threads' shared heap
// costs them. Wall time per analysis; one thread is the base.
void BM_ConcurrentAnalysesOfSyntheticPage(benchmark::State& state) {
    const Shared<SourceCapture> source = SourceCapture::fromHTML(bench::syntheticPage(1536 * 1024));
    const auto origin = provenance();
    SnapshotAnalyzer().analyze(source, origin);
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
}
BENCHMARK(BM_ConcurrentAnalysesOfSyntheticPage)->ThreadRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One JSON-LD node with a 1 MiB "@type" array and 200 properties outside its classes' domains: each
// advisory lists the node's classes with duplicates kept, so the report itself is large.
void BM_AnalyzeHostileTypeArrayPage(benchmark::State& state) {
    const SchemaVocabulary* vocabulary = SchemaVocabulary::shared();
    if (!vocabulary) {
        state.SkipWithError("vocabulary unavailable");
        return;
    }
    std::vector<std::string> misplaced;
    for (const auto& [name, term] : vocabulary->terms) {
        if (term.isProperty && !term.domains.empty() && !term.domains.contains("Person") &&
            !term.domains.contains("Thing") && term.supersededBy.empty() && !term.attic) {
            misplaced.push_back(name);
        }
    }
    std::sort(misplaced.begin(), misplaced.end());
    misplaced.resize(200);
    std::string json = R"({"@context": "https://schema.org", "@type": [)";
    const std::size_t start = json.size();
    while (json.size() - start < (1u << 20)) json += R"("Person",)";
    json += R"("Person"])";
    for (const auto& name : misplaced) json += ", \"" + name + "\": 1";
    json += "}";
    const Shared<SourceCapture> source = SourceCapture::fromHTML("<!doctype html><title>Hostile</title><script type=\"application/ld+json\">" +
                                                json + "</script>");
    const auto origin = provenance();
    const double before = peakResidentMiB();
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, origin));
    state.counters["peakGrowthMiB"] = peakResidentMiB() - before;
    reportRatio(state, parseSeconds(source));
}
BENCHMARK(BM_AnalyzeHostileTypeArrayPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace AnalyzerBench
