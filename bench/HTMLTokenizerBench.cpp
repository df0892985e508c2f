// Throughput of the HTML tokenizer on realistic pages of three sizes and on inputs built to be slow (character
// references back to back, one tag with 100,000 attributes, one 2 MiB text node). MB/s is the bytes_per_second
// column.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLTokenizer.h"
#include "SyntheticPages.h"

namespace HTMLTokenizerBench {

using namespace quiverbed;

// Tokenizes all of `html`, switching content models after the start tags that do so, as the tree builder would.
std::size_t tokenizeAll(std::string_view html) {
    HTMLTokenizer tokenizer(html);
    std::size_t tokens = 0;
    for (;;) {
        const HTMLToken& token = tokenizer.next();
        ++tokens;
        if (token.type == HTMLToken::Type::endOfFile) break;
        if (token.type != HTMLToken::Type::startTag) continue;
        const std::string& name = token.name;
        if (name == "title" || name == "textarea") {
            tokenizer.switchTo(HTMLTokenizer::State::rcdata);
        } else if (name == "style" || name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes") {
            tokenizer.switchTo(HTMLTokenizer::State::rawtext);
        } else if (name == "script") {
            tokenizer.switchTo(HTMLTokenizer::State::scriptData);
        }
    }
    return tokens;
}

void reportBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["inputBytes"] = static_cast<double>(bytes);
}

void BM_TokenizeSyntheticPage(benchmark::State& state) {
    const std::string html = bench::syntheticPage(static_cast<std::size_t>(state.range(0)));
    std::size_t tokens = 0;
    for (auto _ : state) {
        tokens = tokenizeAll(html);
        benchmark::DoNotOptimize(tokens);
    }
    reportBytes(state, html.size());
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_TokenizeSyntheticPage)->Arg(20 * 1024)->Arg(300 * 1024)->Arg(2 * 1024 * 1024)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kPathologicalBytes = 2 * 1024 * 1024;

std::string repeated(std::string_view prefix, std::string_view unit, std::string_view suffix, std::size_t bytes) {
    std::string out(prefix);
    while (out.size() + unit.size() + suffix.size() <= bytes) out += unit;
    out += suffix;
    return out;
}

std::string pathologicalInput(std::int64_t which) {
    switch (which) {
        case 0:  // named, legacy, unknown and numeric references, with and without semicolons
            return repeated("", "&amp;&notit;&notin;&#x1F600;&#128512&#99999999999;&unknownname;&AElig", "",
                            kPathologicalBytes);
        case 1: {  // one tag with 100,000 distinct attributes
            std::string out = "<div";
            for (int i = 0; i < 100000; ++i) out += " data-a" + std::to_string(i) + "=\"v\"";
            return out + ">";
        }
        case 2:  // the same attribute 100,000 times
            return repeated("<div", " a=\"v\"", ">", 100000 * 6 + 5);
        default:  // one text node
            return repeated("<p>", "plain words of text without markup, ", "</p>", kPathologicalBytes);
    }
}

void BM_TokenizePathological(benchmark::State& state) {
    const std::string input = pathologicalInput(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tokenizeAll(input));
    reportBytes(state, input.size());
}
BENCHMARK(BM_TokenizePathological)
    ->ArgName("input")  // 0 references, 1 distinct attributes, 2 duplicate attributes, 3 text node
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace HTMLTokenizerBench
