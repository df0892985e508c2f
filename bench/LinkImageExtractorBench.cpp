// Link and image extraction on realistic pages of three sizes, and on pages built to multiply their output
// (links nested in svg, one picture shared by many images), which the copy budgets keep bounded.
#include <benchmark/benchmark.h>

#include <string>

#include "QuiverbedCore/Extract/ImageExtractor.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "SyntheticPages.h"

namespace LinkImageExtractorBench {

using namespace quiverbed;

ParsedDocument parsed(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://example.com/articles/page");
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

template <class Extract>
void run(benchmark::State& state, const ParsedDocument& document, Extract extract) {
    std::size_t records = 0;
    for (auto _ : state) {
        auto result = extract(document);
        records = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["nodes"] = static_cast<double>(document.nodes.size());
    state.counters["records"] = static_cast<double>(records);
}

const auto links = [](const ParsedDocument& document) { return LinkExtractor::extract(document); };
const auto images = [](const ParsedDocument& document) { return ImageExtractor{}.extract(document); };

void BM_LinksOfSyntheticPage(benchmark::State& state) {
    run(state, parsed(bench::syntheticPage(static_cast<std::size_t>(state.range(0)))), links);
}
BENCHMARK(BM_LinksOfSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_ImagesOfSyntheticPage(benchmark::State& state) {
    run(state, parsed(bench::syntheticPage(static_cast<std::size_t>(state.range(0)))), images);
}
BENCHMARK(BM_ImagesOfSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)->Unit(benchmark::kMillisecond);

// 500 links nested in svg around 20000 text runs: each link's text holds everything below it.
void BM_LinksNestedInSVG(benchmark::State& state) {
    run(state, parsed("<svg>" + repeated("<a href=/x>", 500) + repeated("<g>word</g>", 20000) + "</svg>"), links);
}
BENCHMARK(BM_LinksNestedInSVG)->Unit(benchmark::kMillisecond);

// 30000 links all labelled by one 1 MB element.
void BM_LinksSharingALargeLabel(benchmark::State& state) {
    run(state,
        parsed("<p id=l>" + std::string(1000000, 'x') + "</p>" + repeated("<a href=/x aria-labelledby=l>x</a>", 30000)),
        links);
}
BENCHMARK(BM_LinksSharingALargeLabel)->Unit(benchmark::kMillisecond);

// One picture with 45000 sources and 45000 imgs: every img would get every source's candidate.
void BM_ImagesSharingOnePicture(benchmark::State& state) {
    run(state, parsed("<picture>" + repeated("<source srcset=a.webp>", 45000) + repeated("<img>", 45000) + "</picture>"),
        images);
}
BENCHMARK(BM_ImagesSharingOnePicture)->Unit(benchmark::kMillisecond);

// One figure with a 1 MB caption around 50000 imgs.
void BM_ImagesSharingALargeCaption(benchmark::State& state) {
    run(state,
        parsed("<figure><figcaption>" + std::string(1000000, 'x') + "</figcaption>" + repeated("<img>", 50000) +
               "</figure>"),
        images);
}
BENCHMARK(BM_ImagesSharingALargeCaption)->Unit(benchmark::kMillisecond);

}  // namespace LinkImageExtractorBench
