// The HTML parser on realistic pages of three sizes, and on pathological inputs that make a careless tree
// builder quadratic. "HTMLParser" is the tree alone; "StandardHTMLParser" is the whole adapter: the tree, its
// node list, the base href and the diagnostics. peakBytesPerSourceByte is the most heap held at once during
// one parse, per source byte, reserved capacity included; peakResidentPerSourceByte counts touched pages only.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "AllocationCounter.h"
#include "SyntheticPages.h"

namespace HTMLTreeBuilderBench {

using namespace quiverbed;

// Each pathological input is built at both sizes, eight times apart: a parse that grows linearly
// takes about 8 times as long on the larger one, a quadratic one about 64 times.
constexpr std::size_t kSmallPathologicalBytes = 256 * 1024;
constexpr std::size_t kPathologicalBytes = 2 * 1024 * 1024;
constexpr const char* kDocumentURL = "https://example.com/articles/page";

// Appends whole units only, so the markup is never cut inside a tag; the result has at least
// `bytes` bytes and runs over by less than one unit. The 15 bytes of "<table><tr><td>" asked for
// 262,144 give 17,477 units, 262,155 bytes. `unit` must not be empty, or the loop would not end.
std::string repeatTo(std::string_view unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

// `name` becomes part of the benchmark's name. `make` treats its argument as a target, not an
// exact length, which is why the figures are divided by the size of the string it returned.
struct Input {
    const char* name;
    std::function<std::string(std::size_t bytes)> make;
};

// A function-local static, built on the first call: that call comes from registerBenchmarks while
// the file's globals are still being initialised, and the reference stays valid afterwards.
const std::vector<Input>& pathologicalInputs() {
    static const std::vector<Input> inputs = {
        {"DeepDiv", [](std::size_t bytes) { return repeatTo("<div>", bytes); }},
        {"DeepList", [](std::size_t bytes) { return repeatTo("<ul><li>", bytes); }},
        {"DeepTable", [](std::size_t bytes) { return repeatTo("<table><tr><td>", bytes); }},
        {"MisnestedBoldItalic", [](std::size_t bytes) { return repeatTo("<b><i></b></i>", bytes); }},
        {"MisnestedInParagraphs", [](std::size_t bytes) { return repeatTo("<b><i><p></b></i>x", bytes); }},
        {"ManyAttributes",
         [](std::size_t bytes) {
             // 100,000 attributes on one element at 2 MiB.
             std::string html = "<div";
             // The number in each name keeps the attributes distinct, so none is dropped as a
             // duplicate. The 16 bytes of slack leave room for the last attribute and the closing
             // ">", so the page stays under half of `bytes`.
             for (int i = 0; html.size() + 16 < bytes / 2; ++i) html += " a" + std::to_string(i) + "=x";
             return html + ">";
         }},
        {"OneTextNode", [](std::size_t bytes) { return std::string(bytes, 'x'); }},
        {"CharacterReferences", [](std::size_t bytes) { return repeatTo("&amp;&#x263A;&notin;", bytes); }},
        // A deep stack of ordinary elements under tokens that each ask about the whole stack.
        {"EndTagsOverDeepSpans",
         [](std::size_t bytes) { return repeatTo("<span>", 500 * 6) + repeatTo("</x></li>", bytes); }},
        {"TablesUnderDeepDivs",
         [](std::size_t bytes) { return repeatTo("<div>", 500 * 5) + repeatTo("<table></table>", bytes); }},
        {"DistinctFormattingElements",
         [](std::size_t bytes) {
             std::string html;
             // A differing attribute value per element matters: the HTML standard keeps at most
             // three identical entries in the list of active formatting elements, so equal tags
             // would leave that list short. No <b> is ever opened, so each later </b> searches
             // without a match.
             for (int i = 0; html.size() < bytes / 2; ++i) html += "<i n=" + std::to_string(i) + ">";
             return html + repeatTo("</b>", bytes / 2);
         }},
        {"FosterParentedText", [](std::size_t bytes) { return "<table>" + repeatTo("x<tr a=b>", bytes); }},
        // Each paragraph reopens the bold element with all its attributes.
        {"ReopenedAttributes",
         [](std::size_t bytes) {
             // The bold element is never closed, so it stays due for reopening. At 2 MiB the
             // second half is 131,072 paragraphs of 8 bytes, and the work can grow as paragraphs
             // times attributes.
             std::string html = "<p><b";
             for (int i = 0; html.size() < bytes / 2; ++i) html += " a" + std::to_string(i);
             return html + ">x</p>" + repeatTo("<p>x</p>", bytes / 2);
         }},
    };
    return inputs;
}

// What one parse gave: the node count, and "parsed" or the failure's text.
using Outcome = std::pair<std::size_t, std::string>;

// Times parse over the source, then runs it once more to measure its peak memory.
void measure(benchmark::State& state, std::size_t sourceBytes, const std::function<Outcome()>& parse) {
    Outcome outcome;
    for (auto _ : state) outcome = parse();
    std::size_t peakBytes = 0;
    std::size_t peakResidentBytes = 0;
    {
        // Lives in its own block around a parse outside the timed loop, so that measuring memory
        // adds nothing to the reported time. The peaks have to be read before the block ends.
        const bench::PeakAllocation peak;
        parse();
        peakBytes = peak.peakBytes();
        peakResidentBytes = peak.peakResidentBytes();
    }
    const auto perSourceByte = [&](std::size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(sourceBytes);
    };
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sourceBytes));
    // A parse that threw counts 0 nodes and carries the failure's text as its label; read its
    // throughput with that in mind, since the bytes counted are still those of the whole source.
    state.counters["nodes"] = static_cast<double>(outcome.first);
    state.counters["peakBytesPerSourceByte"] = perSourceByte(peakBytes);
    state.counters["peakResidentPerSourceByte"] = perSourceByte(peakResidentBytes);
    state.SetLabel(outcome.second);
}

void parseTree(benchmark::State& state, const std::string& html) {
    measure(state, html.size(), [&]() -> Outcome {
        try {
            // Takes the limits the adapter class declares. The tree is local to the lambda, so
            // freeing it is part of the measured time.
            auto tree = HTMLParser::parse(html, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth);
            benchmark::DoNotOptimize(tree);
            return {tree.nodesInTree(), "parsed"};
        } catch (const HTMLParserFailure& failure) {
            return {0, failure.what()};
        }
    });
}

void parseWithAdapter(benchmark::State& state, const std::string& html) {
    // Captured before measure is called, so making the capture counts neither in the time nor in
    // the peak.
    const Shared<SourceCapture> source = SourceCapture::fromHTML(html);
    const StandardHTMLParser parser;
    measure(state, html.size(), [&]() -> Outcome {
        try {
            auto document = parser.parse(source, kDocumentURL);
            benchmark::DoNotOptimize(document);
            return {document.nodes.size(), "parsed"};
        } catch (const std::exception& failure) {
            return {0, failure.what()};
        }
    });
}

// Runs every generator at once, whichever benchmarks are later selected. The lambdas hold each
// page by shared pointer, because they run after this function has returned; the tree and adapter
// benchmarks of one input share one string.
void registerBenchmarks() {
    for (std::size_t bytes : {std::size_t{20 * 1024}, std::size_t{300 * 1024}, std::size_t{2 * 1024 * 1024}}) {
        const auto page = std::make_shared<std::string>(bench::syntheticPage(bytes));
        const std::string size = std::to_string(bytes / 1024) + "KiB";
        benchmark::RegisterBenchmark(("HTMLParser/SyntheticPage/" + size).c_str(),
                                     [page](benchmark::State& state) { parseTree(state, *page); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StandardHTMLParser/SyntheticPage/" + size).c_str(),
                                     [page](benchmark::State& state) { parseWithAdapter(state, *page); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& input : pathologicalInputs()) {
        for (std::size_t bytes : {kSmallPathologicalBytes, kPathologicalBytes}) {
            const auto html = std::make_shared<std::string>(input.make(bytes));
            // Gives names such as "HTMLParser/Pathological/DeepDiv/2048KiB".
            const std::string name =
                std::string("/Pathological/") + input.name + "/" + std::to_string(bytes / 1024) + "KiB";
            benchmark::RegisterBenchmark(("HTMLParser" + name).c_str(),
                                         [html](benchmark::State& state) { parseTree(state, *html); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("StandardHTMLParser" + name).c_str(),
                                         [html](benchmark::State& state) { parseWithAdapter(state, *html); })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// The comma expression registers the benchmarks during static initialisation, before main starts
// running them; the value itself carries nothing.
const bool kRegistered = (registerBenchmarks(), true);

}  // namespace HTMLTreeBuilderBench
