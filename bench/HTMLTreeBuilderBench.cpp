// The new HTML parser (tokenizer and tree builder) against the gumbo adapter, StandardHTMLParser: on realistic
// pages of three sizes, and on pathological inputs that make a careless tree builder quadratic.
// "HTMLParser" is the tree alone; "HTMLParserNodes" adds the conversion into the adapter's node list, so it
// does the same work as "StandardHTMLParser". Both parsers take the pathological inputs at 256 KiB; only the
// new one takes them at 2 MiB too, as gumbo is quadratic on several (2 MiB of nested divs runs for minutes).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"
#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/StandardHTMLParser.h"
#include "SyntheticPages.h"

namespace {

using namespace quiverbed;

constexpr std::size_t kSmallPathologicalBytes = 256 * 1024;
constexpr std::size_t kPathologicalBytes = 2 * 1024 * 1024;
constexpr const char* kDocumentURL = "https://example.com/articles/page";

std::string repeatTo(std::string_view unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

struct Input {
    const char* name;
    std::function<std::string(std::size_t bytes)> make;
};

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
             for (int i = 0; html.size() < bytes / 2; ++i) html += "<i n=" + std::to_string(i) + ">";
             return html + repeatTo("</b>", bytes / 2);
         }},
        {"FosterParentedText", [](std::size_t bytes) { return "<table>" + repeatTo("x<tr a=b>", bytes); }},
    };
    return inputs;
}

void parseWithNewParser(benchmark::State& state, const std::string& html, bool convert) {
    std::size_t nodes = 0;
    std::string outcome = "parsed";
    for (auto _ : state) {
        try {
            auto tree = HTMLParser::parse(html, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth);
            if (convert) {
                auto list = parsedNodes(tree, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth);
                nodes = list.size();
                benchmark::DoNotOptimize(list);
            } else {
                nodes = tree.nodesInTree();
                benchmark::DoNotOptimize(tree);
            }
        } catch (const HTMLParserFailure& failure) {
            outcome = failure.what();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetLabel(outcome);
}

void parseWithGumboAdapter(benchmark::State& state, const std::string& html) {
    const auto source = SourceCapture::fromHTML(html);
    const StandardHTMLParser parser;
    std::size_t nodes = 0;
    std::string outcome = "parsed";
    for (auto _ : state) {
        try {
            auto document = parser.parse(source, kDocumentURL);
            nodes = document.nodes.size();
            benchmark::DoNotOptimize(document);
        } catch (const HTMLParserFailure& failure) {
            outcome = failure.what();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetLabel(outcome);
}

void registerBenchmarks() {
    for (std::size_t bytes : {std::size_t{20 * 1024}, std::size_t{300 * 1024}, std::size_t{2 * 1024 * 1024}}) {
        const auto page = std::make_shared<std::string>(bench::syntheticPage(bytes));
        const std::string size = std::to_string(bytes / 1024) + "KiB";
        benchmark::RegisterBenchmark(("HTMLParser/SyntheticPage/" + size).c_str(),
                                     [page](benchmark::State& state) { parseWithNewParser(state, *page, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("HTMLParserNodes/SyntheticPage/" + size).c_str(),
                                     [page](benchmark::State& state) { parseWithNewParser(state, *page, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StandardHTMLParser/SyntheticPage/" + size).c_str(),
                                     [page](benchmark::State& state) { parseWithGumboAdapter(state, *page); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    for (const auto& input : pathologicalInputs()) {
        for (std::size_t bytes : {kSmallPathologicalBytes, kPathologicalBytes}) {
            const auto html = std::make_shared<std::string>(input.make(bytes));
            const std::string name =
                std::string("/Pathological/") + input.name + "/" + std::to_string(bytes / 1024) + "KiB";
            benchmark::RegisterBenchmark(("HTMLParser" + name).c_str(),
                                         [html](benchmark::State& state) { parseWithNewParser(state, *html, false); })
                ->Unit(benchmark::kMillisecond);
            if (bytes != kSmallPathologicalBytes) continue;
            benchmark::RegisterBenchmark(("StandardHTMLParser" + name).c_str(),
                                         [html](benchmark::State& state) { parseWithGumboAdapter(state, *html); })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }
}

const bool kRegistered = (registerBenchmarks(), true);

}  // namespace
