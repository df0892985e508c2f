// The longest step of the main loop while the website report takes a page in the real widgets: the fetched report
// applied, its first frame, and the page's rendered capture replacing it (and that frame). The pages have the
// shapes real pages have: a long story of long paragraphs full of inline links, a page of many tables, a long list
// of links, an article of inline formula runs and lazy images, one structured-data list of 12,000 items (read in
// the Schema pane), a page at an address of 10,000 characters, and pages laid out with tables: the story in one
// cell, eleven tables of long cells, tables three deep. After the capture the reader jumps into a table (where
// the page has one) and turns the wheel from there, then picks the Outline in the sidebar.
// As in the application, the window first warms up; QUIVERLEAF_BENCH_COLD=1 leaves that out, for the one-time
// costs of a process's first report.
// Each phase's slowest step is reported by the wall clock (xxxMs) and by the main thread's processor time (xxxCpuMs).
// Draws into a display: run under xvfb-run -a build/bench/QuiverleafReportMainLoopBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Report/ReportScrollDistance.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Support/MainLoopSteps.h"
#include "TablePages.h"
#include "TypicalPages.h"
#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace ReportMainLoopBench {

using namespace quiverleaf;
namespace fixtures = quiverleaf::testing;
using bench::Clock;
using bench::milliseconds;
using bench::Step;
using bench::threadMilliseconds;
using bench::untilNextFrame;
using quiverbed::bench::tables::Prose;
using quiverbed::bench::tables::longStory;
using quiverbed::bench::tables::storyInOneCell;
using quiverbed::bench::tables::elevenTablesOfLongCells;
using quiverbed::bench::tables::tablesNestedThreeDeep;

// Eleven tables of 114 rows in all, cells of a few words to a sentence, some with links.
std::string manyTables() {
    Prose prose(11);
    std::string html = "<title>Fixtures and results</title><main><h1>Fixtures and results</h1>";
    int row = 0;
    for (int table = 0; table < 11; ++table) {
        html += "<h2>Round " + std::to_string(table + 1) + "</h2><p>" + prose.sentence(30) + "</p><table><caption>" +
                prose.sentence(5) + "</caption><tr><th>Date</th><th>Home</th><th>Away</th><th>Notes</th></tr>";
        const int rows = table < 4 ? 11 : 10;
        for (int i = 0; i < rows && row < 114; ++i, ++row) {
            html += "<tr><td>" + std::to_string(1 + row % 28) + " May</td><td><a href=\"/team/" +
                    std::to_string(row) + "\">" + prose.word() + " " + prose.word() + "</a></td><td>" +
                    prose.word() + " " + prose.word() + "</td><td>" + prose.sentence(6 + row % 20) + "</td></tr>";
        }
        html += "</table>";
    }
    return html + "</main>";
}

// A long list of links, as an index or a sitemap page has.
std::string longLinkList() {
    Prose prose(13);
    std::string html = "<title>Index</title><main><h1>Index</h1><ul>";
    for (int i = 0; i < 1500; ++i) {
        html += "<li><a href=\"/entry/" + std::to_string(i) + "\">" + prose.sentence(2 + i % 5) + "</a> " +
                prose.word() + "</li>";
    }
    return html + "</ul></main>";
}

// An article whose paragraphs hold many short inline formula runs, with lazy images between them.
std::string formulasAndLazyImages() {
    Prose prose(17);
    std::string html = "<title>Notes on series</title><main><h1>Notes on series</h1>";
    for (int paragraph = 0; paragraph < 120; ++paragraph) {
        html += "<p>";
        for (int run = 0; run < 24; ++run) {
            html += prose.sentence(5) + "<span class=\"mjx-math\"><span class=\"mjx-mi\">x</span><sub>" +
                    std::to_string(run) + "</sub><span class=\"mjx-mo\">+</span><span class=\"mjx-mn\">" +
                    std::to_string(paragraph) + "</span></span> ";
        }
        html += "</p>";
        if (paragraph % 6 == 0) {
            html += "<img loading=\"lazy\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" data-src=\"/figures/" +
                    std::to_string(paragraph) + ".png\" alt=\"" + prose.sentence(4) + "\" width=\"640\" height=\"360\">";
        }
    }
    return html + "</main>";
}

// One JSON-LD ItemList of 12,000 items, as product lists and long breadcrumbs have.
std::string largeItemList() {
    std::string items;
    for (int i = 0; i < 12000; ++i) {
        if (i) items += ",";
        items += "{\"@type\":\"ListItem\",\"position\":" + std::to_string(i + 1) +
                 ",\"name\":\"Product " + std::to_string(i + 1) + "\",\"url\":\"https://example.com/p/" +
                 std::to_string(i + 1) + "\"}";
    }
    return "<title>All products</title><script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
           "\"@type\":\"ItemList\",\"itemListElement\":[" + items + "]}</script><main><h1>All products</h1><p>" +
           Prose(19).sentence(40) + "</p></main>";
}

// A short article whose address is 10,000 characters long: a tracking query string gone wild.
std::string shortArticle() {
    Prose prose(23);
    std::string html = "<title>A short article</title><main><h1>A short article</h1>";
    for (int i = 0; i < 12; ++i) html += "<p>" + prose.sentence(60) + "</p>";
    return html + "</main>";
}

std::string longAddressSuffix() {
    std::string query = "?utm=";
    while (query.size() < 10000) query += "abcdefghij";
    return query;
}


struct Slowest {
    Step apply, firstFrame, contentFrame, capture, captureFrame, marginFrame, jump, wheel, outline;
};

// A paragraph at about the given fraction of the page's paragraphs inside tables, the last one inside when fewer.
std::optional<std::string> paragraphInATable(const quiverbed::PageSnapshot& snapshot, double fraction) {
    std::unordered_map<std::string, const quiverbed::ContentBlock*> byID;
    for (const auto& block : snapshot.blocks) byID.emplace(block.id, &block);
    std::vector<std::string> inside;
    for (const auto& block : snapshot.blocks) {
        if (!std::holds_alternative<quiverbed::ContentBlock::Kind::Paragraph>(block.kind.value)) continue;
        for (auto parent = block.parentID; parent;) {
            const auto found = byID.find(*parent);
            if (found == byID.end()) break;
            if (std::holds_alternative<quiverbed::ContentBlock::Kind::Table>(found->second->kind.value)) {
                inside.push_back(block.id);
                break;
            }
            parent = found->second->parentID;
        }
    }
    if (inside.empty()) return std::nullopt;
    return inside[std::min(inside.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(inside.size())))];
}

// What the application does before its first page: analyses the warm-up sample and draws its texts off the screen.
void warmUp(Gtk::Window& window, ReaderPreferences& preferences) {
    bool finished = false;
    WorkerPool pool;
    auto warmUp = std::make_unique<ReportWarmUp>(
        window,
        ReportWarmUp::Services{std::make_shared<MainLoopScheduler>(), pool.lane({.running = 1}),
                               preferences},
        [&] { finished = true; });
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!finished && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    warmUp.reset();
}

struct Shape {
    std::string html;
    // Added to each page's address.
    std::string addressSuffix;
    // Where the reader goes after the first frame; the capture replaces the report there.
    ReaderPane pane = ReaderPane::content;
};

void measure(benchmark::State& state, const Shape& shape) {
    const std::string& html = shape.html;
    fixtures::ReaderModelHarness harness;  // scripts on, so that a capture may replace the page
    MainLoopScheduler scheduler;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    fixtures::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    auto report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, images, preferences);
    window.set_default_size(1200, 800);
    window.set_child(*report);
    window.present();
    untilNextFrame(window);
    const char* cold = std::getenv("QUIVERLEAF_BENCH_COLD");
    if (!cold || std::string(cold) != "1") warmUp(window, preferences);

    const auto slowestStep = [&] { return bench::slowestStepTakingUpResults(harness); };
    // A call made as the main loop would, with the steps it leaves behind.
    const auto timedStep = [&](const auto& call) {
        const auto start = Clock::now();
        const double startProcessor = threadMilliseconds();
        call();
        Step step{milliseconds(Clock::now() - start), threadMilliseconds() - startProcessor};
        step.atLeast(slowestStep());
        return step;
    };
    // The list builds the rows beyond the view's edges in the frames after the one that needed them.
    const auto marginFrames = [&] {
        Step slowestFrame;
        for (int frame = 0; frame < 30 && report->list().buildsMarginRows(); ++frame) {
            slowestFrame.atLeast(untilNextFrame(window));
        }
        return slowestFrame;
    };
    Slowest slowest;
    bool navigationFailed = false;
    int page = 0;
    for (auto _ : state) {
        const std::string url = "https://example.com/page-" + std::to_string(++page) + shape.addressSuffix;
        harness.pages[url] = html;
        harness.model->load(url);
        const Step apply = slowestStep();
        const Step firstFrame = untilNextFrame(window);
        Step marginFrame = marginFrames();
        // The reader picks the pane in the sidebar, where the capture finds it. The report may scroll and lay out
        // as the model announces the choice, before the frame.
        const Step select = timedStep([&] { harness.model->selectPane(shape.pane); });
        Step contentFrame = untilNextFrame(window);
        contentFrame.atLeast(select);
        if (std::getenv("QUIVERLEAF_BENCH_DEBUG")) std::fprintf(stderr, "DEBUG select %.1f/%.1f\n", select.wall, select.processor);
        marginFrame.atLeast(marginFrames());
        // The browser analyses its capture off the main loop; only handing the result over is timed.
        auto captured = fixtures::analysedSnapshot(html, url, quiverbed::ResponseProvenance::Origin::webKitDOM);
        auto document = quiverbed::StandardHTMLParser().parse(captured.source, url);
        Step capture = timedStep([&] { harness.browser->deliverCapture(std::move(captured), std::move(document)); });
        const Step captureFrame = untilNextFrame(window);
        marginFrame.atLeast(marginFrames());
        // Frames until the report navigation the call started is done, and the rows beyond the edges built.
        const auto navigation = [&](const auto& call) {
            Step slowestFrame = timedStep(call);
            for (int frame = 0; frame < 60 && harness.model->reportNavigation(); ++frame)
                slowestFrame.atLeast(untilNextFrame(window));
            // A navigation that does not arrive would time frames that show nothing of its target.
            if (harness.model->reportNavigation() || harness.model->error()) navigationFailed = true;
            slowestFrame.atLeast(untilNextFrame(window));
            slowestFrame.atLeast(marginFrames());
            return slowestFrame;
        };
        // Into a table, as the outline or the source inspector reveals a block, then the wheel from there.
        Step jump, wheel;
        if (const auto target = paragraphInATable(*harness.model->snapshot(), 0.6)) {
            jump = navigation([&] { harness.model->revealBlock(*target); });
            auto& list = report->list();
            const double notch = reportScrollDistance(1, ScrollDeltaUnit::wheelNotches, list.visibleRect().height);
            for (int turn = 0; turn < 40; ++turn) {
                wheel.atLeast(timedStep([&] { list.scrollToY(list.visibleRect().y + (turn < 30 ? notch : -3 * notch)); }));
                wheel.atLeast(untilNextFrame(window));
            }
            wheel.atLeast(marginFrames());
        }
        // A pane further down, picked in the sidebar.
        const Step outline = navigation([&] { harness.model->selectPane(ReaderPane::outline); });
        state.SetIterationTime(
            (apply.wall + firstFrame.wall + contentFrame.wall + capture.wall + captureFrame.wall) / 1000.0);
        if (std::getenv("QUIVERLEAF_BENCH_STEPS")) {
            std::fprintf(stderr, "apply %.1f/%.1f first %.1f/%.1f content %.1f/%.1f capture %.1f/%.1f "
                                 "captureFrame %.1f/%.1f margin %.1f/%.1f (wall/processor ms)\n",
                         apply.wall, apply.processor, firstFrame.wall, firstFrame.processor, contentFrame.wall,
                         contentFrame.processor, capture.wall, capture.processor, captureFrame.wall,
                         captureFrame.processor, marginFrame.wall, marginFrame.processor);
            std::fprintf(stderr, "jump %.1f/%.1f wheel %.1f/%.1f outline %.1f/%.1f (wall/processor ms)\n", jump.wall,
                         jump.processor, wheel.wall, wheel.processor, outline.wall, outline.processor);
        }
        slowest.apply.atLeast(apply);
        slowest.firstFrame.atLeast(firstFrame);
        slowest.contentFrame.atLeast(contentFrame);
        slowest.capture.atLeast(capture);
        slowest.captureFrame.atLeast(captureFrame);
        slowest.marginFrame.atLeast(marginFrame);
        slowest.jump.atLeast(jump);
        slowest.wheel.atLeast(wheel);
        slowest.outline.atLeast(outline);
    }
    if (navigationFailed) state.SkipWithError("a report navigation did not reach its target");
    state.counters["pageKB"] = static_cast<double>(html.size()) / 1024;
    state.counters["rows"] = static_cast<double>(report->rowIDs().size());
    const std::pair<const char*, const Step*> phases[] = {
        {"apply", &slowest.apply},         {"firstFrame", &slowest.firstFrame},
        {"contentFrame", &slowest.contentFrame}, {"capture", &slowest.capture},
        {"captureFrame", &slowest.captureFrame}, {"marginFrame", &slowest.marginFrame},
        {"jump", &slowest.jump},                 {"wheel", &slowest.wheel},
        {"outline", &slowest.outline},
    };
    for (const auto& [name, step] : phases) {
        state.counters[std::string(name) + "Ms"] = step->wall;
        state.counters[std::string(name) + "CpuMs"] = step->processor;
    }
    window.close();
    window.unset_child();
    report.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void BM_LongStory(benchmark::State& state) { measure(state, {longStory(), "", ReaderPane::content}); }
void BM_ManyTables(benchmark::State& state) { measure(state, {manyTables(), "", ReaderPane::content}); }
void BM_LongLinkList(benchmark::State& state) { measure(state, {longLinkList(), "", ReaderPane::content}); }
void BM_FormulasAndLazyImages(benchmark::State& state) { measure(state, {formulasAndLazyImages(), "", ReaderPane::content}); }
void BM_LargeItemListInTheSchemaPane(benchmark::State& state) {
    measure(state, {largeItemList(), "", ReaderPane::schema});
}
// The pane below the list: the jump passes a Schema row millions of pixels high.
void BM_LargeItemListThenTheAccessPane(benchmark::State& state) {
    measure(state, {largeItemList(), "", ReaderPane::access});
}
void BM_StoryInOneTableCell(benchmark::State& state) { measure(state, {storyInOneCell(), "", ReaderPane::content}); }
void BM_ElevenTablesOfLongCells(benchmark::State& state) {
    measure(state, {elevenTablesOfLongCells(), "", ReaderPane::content});
}
void BM_TablesNestedThreeDeep(benchmark::State& state) {
    measure(state, {tablesNestedThreeDeep(), "", ReaderPane::content});
}
void BM_LongAddress(benchmark::State& state) { measure(state, {shortArticle(), longAddressSuffix(), ReaderPane::content}); }

// Pages as readers open them most: the report of the fetched page, its first frame, and the capture after it.
void BM_Typical(benchmark::State& state, std::string (*html)()) { measure(state, {html(), "", ReaderPane::content}); }

BENCHMARK(BM_LongStory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ManyTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LongLinkList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_FormulasAndLazyImages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LargeItemListInTheSchemaPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LargeItemListThenTheAccessPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StoryInOneTableCell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ElevenTablesOfLongCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TablesNestedThreeDeep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LongAddress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

namespace typical = quiverbed::bench::typical;
BENCHMARK_CAPTURE(BM_Typical, NewsArticle, typical::newsArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_Typical, ProductPage, typical::productPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_Typical, BlogPost, typical::blogPost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_Typical, EncyclopediaArticle, typical::encyclopediaArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_Typical, JapaneseArticle, typical::japaneseArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_Typical, ArabicArticle, typical::arabicArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace ReportMainLoopBench
