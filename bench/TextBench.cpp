// Text helpers on about 300 KB of mixed-script page text.
#include "QuiverbedCore/Text/Unicode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace TextBench {

using namespace quiverbed;

// Times the Unicode helpers over texts that are built once and then shared. This one repeats a
// paragraph of several scripts until it reaches 300 KB, passing it by less than one paragraph; the
// decomposed and ill-formed texts are derived from it. Most benchmarks hand a text and a helper to
// run(), which loops and reports throughput.
const std::string& mixedText() {
    static const std::string text = [] {
        const std::string paragraph =
            "The quick brown fox jumps over the lazy dog, again and again.\r\n"
            "L'\xC3\xA9t\xC3\xA9 dernier, nous sommes all\xC3\xA9s \xC3\xA0 la plage pr\xC3\xA8s de Nice. "
            "\xCE\x97 \xCE\xB3\xCF\x81\xCE\xAE\xCE\xB3\xCE\xBF\xCF\x81\xCE\xB7 \xCE\xBA\xCE\xB1\xCF\x86\xCE\xB5 "
            "\xCE\xB1\xCE\xBB\xCF\x80\xCE\xBF\xCF\x8D. "
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82 "
            "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\xAC\xB8\xEC\x9E\xA5. "
            "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 "
            "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD <a href=\"https://example.org/page?id=42\">link</a>\n";
        std::string out;
        while (out.size() < 300 * 1024) out += paragraph;
        return out;
    }();
    return text;
}

// The same text with its accents spelled as base letter plus combining mark.
const std::string& decomposedText() {
    static const std::string text = [] {
        std::string out;
        const std::string& source = mixedText();
        for (std::size_t at = 0; at < source.size(); ++at) {
            // Only this byte pair is rewritten, the rest is copied byte by byte. Two bytes become
            // three, so the text grows by one byte for each match; the extra step skips the pair's
            // second byte.
            if (source.compare(at, 2, "\xC3\xA9") == 0) {
                out += "e\xCC\x81";
                ++at;
            } else {
                out += source[at];
            }
        }
        return out;
    }();
    return text;
}

// The helper is deduced from its name, so it must not be overloaded, and it must return a value
// for DoNotOptimize to keep alive. The text is built while the arguments are evaluated, before
// timing starts.
void run(benchmark::State& state, const std::string& text, auto operation) {
    for (auto _ : state) benchmark::DoNotOptimize(operation(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_GraphemeCount(benchmark::State& state) { run(state, mixedText(), graphemeCount); }
BENCHMARK(BM_GraphemeCount);

// One byte per character and no clusters to join: the baseline for the mixed text.
void BM_GraphemeCountASCII(benchmark::State& state) {
    static const std::string text(300 * 1024, 'x');
    run(state, text, graphemeCount);
}
BENCHMARK(BM_GraphemeCountASCII);

// Reports no byte rate, because only a prefix of 200 is asked for, however long the text is.
void BM_GraphemePrefix(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(graphemePrefix(mixedText(), 200));
}
BENCHMARK(BM_GraphemePrefix);

void BM_ToNFCAlreadyNormal(benchmark::State& state) { run(state, mixedText(), toNFC); }
BENCHMARK(BM_ToNFCAlreadyNormal);

void BM_ToNFCDecomposed(benchmark::State& state) { run(state, decomposedText(), toNFC); }
BENCHMARK(BM_ToNFCDecomposed);

void BM_RepairUTF8Valid(benchmark::State& state) { run(state, mixedText(), repairUTF8); }
BENCHMARK(BM_RepairUTF8Valid);

void BM_RepairUTF8IllFormed(benchmark::State& state) {
    static const std::string text = [] {
        std::string out = mixedText();
        // The byte FF never occurs in valid UTF-8. Positions 1000 to 307000 give 307 faults,
        // written into a copy so that the shared text stays valid.
        for (std::size_t at = 1000; at < out.size(); at += 1000) out[at] = '\xFF';
        return out;
    }();
    run(state, text, repairUTF8);
}
BENCHMARK(BM_RepairUTF8IllFormed);

}  // namespace TextBench
