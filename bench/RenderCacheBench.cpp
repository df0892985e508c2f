// What the report's render cache costs next to the analysis of the same page, and what the first screen costs
// once the cache exists: the top-level item list and the styled text of the first 50 block items. The
// "overAnalysis" counter is the cache's share of the analysis; times are process CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "SyntheticPages.h"
#include "LocalPage.h"

namespace RenderCacheBench {

using namespace quiverbed;
using quiverleaf::ReaderRenderCache;

constexpr const char* kURL = "https://example.com/articles/page";
constexpr double kReaderTextSize = 17;
constexpr std::size_t kFirstScreenItems = 50;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Page {
    PageSnapshot snapshot;
    ParsedDocument document;
    double analysisSeconds = 0;
};

Page analysedPage(const std::string& html) {
    const auto source = SourceCapture::fromHTML(html);
    const auto provenance = quiverbed::bench::localPageProvenance(kURL);
    SnapshotAnalyzer().analyze(source, provenance);  // loads the vocabulary outside the measurement
    constexpr int runs = 3;
    const double start = processSeconds();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(SnapshotAnalyzer().analyze(source, provenance));
    const double analysis = (processSeconds() - start) / runs;
    auto snapshot = SnapshotAnalyzer().analyze(source, provenance);
    auto document = StandardHTMLParser().parse(snapshot.source, kURL);
    return {std::move(snapshot), std::move(document), analysis};
}

// 1,000 paragraphs, each with five links and two images between its texts.
std::string linkAndImagePage() {
    std::string html = "<!doctype html><html><head><title>Links and images</title></head><body><main>";
    for (int i = 0; i < 1000; ++i) {
        const auto n = std::to_string(i);
        html += "<p>Paragraph " + n + " opens with <a href=\"/a/" + n + "\">a first link</a>, then <a href=\"https://other.example/" + n +
                "\" rel=nofollow>an external one</a> <img src=\"/i/" + n + "a.png\" alt=\"Picture " + n +
                "\"> and <a href=\"#s" + n + "\">a fragment</a>, <a href=\"mailto:a" + n +
                "@example.com\">mail</a> <img src=\"/i/" + n + "b.png\" alt=\"\"> and <a href=\"/b/" + n +
                "\"><strong>the last</strong> link</a>.</p>\n";
    }
    html += "</main></body></html>";
    return html;
}

std::unique_ptr<ReaderRenderCache> freshCache(const Page& page) {
    return std::make_unique<ReaderRenderCache>(std::make_shared<const PageSnapshot>(page.snapshot), page.document);
}

void measureCacheBuild(benchmark::State& state, const Page& page) {
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = std::make_shared<const PageSnapshot>(page.snapshot);
        auto document = page.document;
        state.ResumeTiming();
        auto cache = std::make_unique<ReaderRenderCache>(std::move(snapshot), std::move(document));
        benchmark::DoNotOptimize(cache.get());
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["analysisMs"] = page.analysisSeconds * 1000;
    state.counters["overAnalysis"] = benchmark::Counter(page.analysisSeconds * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void measureFirstScreen(benchmark::State& state, const Page& page) {
    std::size_t styledParts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = freshCache(page);
        state.ResumeTiming();
        auto items = cache->items(true, "", true);  // the reader starts with main content only
        styledParts = 0;
        for (const auto& item : *items) {
            if (styledParts == kFirstScreenItems) break;
            if (auto part = item.asBlock()) {
                benchmark::DoNotOptimize(cache->renderedText(part->block(), part->segment, kReaderTextSize));
                ++styledParts;
            }
        }
        state.PauseTiming();
        // The last of the list and the cache to go frees the page with them, which is no part of the first screen.
        items.reset();
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["styledParts"] = static_cast<double>(styledParts);
}

const Page& syntheticPage() {
    static const Page page = analysedPage(bench::syntheticPage(2 * 1024 * 1024));
    return page;
}

const Page& linksAndImages() {
    static const Page page = analysedPage(linkAndImagePage());
    return page;
}

void BM_RenderCacheOfSyntheticPage(benchmark::State& state) { measureCacheBuild(state, syntheticPage()); }
BENCHMARK(BM_RenderCacheOfSyntheticPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RenderCacheOfLinkAndImagePage(benchmark::State& state) { measureCacheBuild(state, linksAndImages()); }
BENCHMARK(BM_RenderCacheOfLinkAndImagePage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FirstScreenOfSyntheticPage(benchmark::State& state) { measureFirstScreen(state, syntheticPage()); }
BENCHMARK(BM_FirstScreenOfSyntheticPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FirstScreenOfLinkAndImagePage(benchmark::State& state) { measureFirstScreen(state, linksAndImages()); }
BENCHMARK(BM_FirstScreenOfLinkAndImagePage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The worker's part of one finished load of a 1 MiB page: the analysis and the render cache, built from the
// document the analysis parsed, or from a second parse of the same source (the "secondParse" run, for
// comparison). The difference is what keeping the document saves per load.
void measureLoadOnWorker(benchmark::State& state, bool secondParse) {
    static const std::string html = bench::syntheticPage(1024 * 1024);
    const Shared<SourceCapture> source(SourceCapture::fromHTML(html));
    const auto provenance = quiverbed::bench::localPageProvenance(kURL);
    SnapshotAnalyzer().analyze(source, provenance);  // loads the vocabulary outside the measurement
    for (auto _ : state) {
        std::shared_ptr<ReaderRenderCache> cache;
        if (secondParse) {
            auto snapshot = SnapshotAnalyzer().analyze(source, provenance);
            auto document = StandardHTMLParser().parse(snapshot.source, kURL);
            cache = std::make_shared<ReaderRenderCache>(quiverleaf::keptSnapshot(snapshot), std::move(document));
        } else {
            auto [snapshot, document] = SnapshotAnalyzer().analyzeKeepingDocument(source, provenance);
            cache = std::make_shared<ReaderRenderCache>(quiverleaf::keptSnapshot(snapshot), std::move(document));
        }
        benchmark::DoNotOptimize(cache.get());
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

void BM_LoadOnWorkerKeepingTheDocument(benchmark::State& state) { measureLoadOnWorker(state, false); }
BENCHMARK(BM_LoadOnWorkerKeepingTheDocument)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LoadOnWorkerWithASecondParse(benchmark::State& state) { measureLoadOnWorker(state, true); }
BENCHMARK(BM_LoadOnWorkerWithASecondParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace RenderCacheBench
