// Selecting an item of the 2 MiB synthetic page in the source inspector: until its evidence rows and markup
// snippet are computed, and (built with QUIVERLEAF_INSPECTOR_DRAW_BENCH, run under xvfb-run -a) until the panel
// has drawn them. The selections: a link near the end of the page (the node lookup scans the whole document),
// the shallowest block, and the document node (its snippet stops at the node limit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/SourceInspector/EvidenceDescriptions.h"
#include "Quiverleaf/Model/SourceInspector/SourceInspectorContent.h"
#include "SyntheticPages.h"

#ifdef QUIVERLEAF_INSPECTOR_DRAW_BENCH
#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/init.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <chrono>

#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Support/FakeClipboard.h"
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "Quiverleaf/Support/FakeReaderBrowser.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/ManualWorker.h"
#include "Quiverleaf/Views/SourceInspector/SourceInspector.h"
#endif

namespace SourceInspectorBench {

using namespace quiverbed;
using quiverleaf::ReaderSelection;

constexpr std::size_t kPageBytes = 2 * 1024 * 1024;
const AbsoluteURL kURL = "https://example.com/articles/1";

struct Page {
    PageSnapshot snapshot;
    ParsedDocument document;
};

Page analysedPage(std::string html) {
    const ResponseProvenance provenance(ResponseProvenance::Origin::http, kURL, kURL, Timestamp{},
                                        RequestProfile{"Bench", "", {}}, 200, {}, {}, std::nullopt);
    auto snapshot = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(std::move(html)), provenance);
    auto document = StandardHTMLParser().parse(snapshot.source, kURL);
    return Page{std::move(snapshot), std::move(document)};
}

const Page& page() {
    static const Page analysed = analysedPage(bench::syntheticPage(kPageBytes));
    return analysed;
}

#ifdef QUIVERLEAF_INSPECTOR_DRAW_BENCH
// The same page written as one line, as minified pages are: the hardest case for the full source view.
const Page& oneLinePage() {
    static const Page analysed = [] {
        auto html = bench::syntheticPage(kPageBytes);
        std::replace(html.begin(), html.end(), '\n', ' ');
        return analysedPage(std::move(html));
    }();
    return analysed;
}
#endif

// The shallowest block of the page.
ReaderSelection shallowestBlock(const Page& analysed) {
    std::string bestID;
    std::size_t bestDepth = SIZE_MAX;
    for (const auto& block : analysed.snapshot.blocks) {
        const auto* dom = std::get_if<EvidenceReference::DOM>(&block.evidence.value);
        if (dom && dom->childPath.size() < bestDepth) {
            bestDepth = dom->childPath.size();
            bestID = block.id;
        }
    }
    return {ReaderSelection::Block{bestID}};
}

ReaderSelection lastLink(const Page& analysed) { return {ReaderSelection::Link{analysed.snapshot.links.back().id}}; }

// What the panel computes on a selection: its references, then the rows of each.
std::size_t computeRows(const Page& analysed, const std::optional<ReaderSelection>& selection) {
    std::size_t characters = 0;
    for (const auto& reference : quiverleaf::selectedEvidence(selection, analysed.snapshot, {})) {
        for (const auto& row : quiverleaf::evidenceRows(reference, analysed.snapshot, &analysed.document, selection)) {
            if (const auto* text = std::get_if<quiverleaf::EvidenceRow::Text>(&row.value)) characters += text->text.size();
        }
    }
    return characters;
}

void selectAndCompute(benchmark::State& state, const std::function<ReaderSelection(const Page&)>& pick) {
    const auto& analysed = page();
    const auto selection = pick(analysed);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = computeRows(analysed, selection);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["nodes"] = static_cast<double>(analysed.document.nodes.size());
    state.counters["rowBytes"] = static_cast<double>(bytes);
}

void BM_InspectorRowsOfLastLink(benchmark::State& state) { selectAndCompute(state, lastLink); }
void BM_InspectorRowsOfShallowestBlock(benchmark::State& state) { selectAndCompute(state, shallowestBlock); }
void BM_InspectorRowsOfDocument(benchmark::State& state) {
    // A review issue that cites the parsed document node: the snippet of the whole page.
    const auto& analysed = page();
    const auto reference = analysed.document.nodes.front().evidence();
    for (auto _ : state) {
        auto rows = quiverleaf::evidenceRows(reference, analysed.snapshot, &analysed.document, std::nullopt);
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_InspectorRowsOfLastLink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRowsOfShallowestBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRowsOfDocument)->Unit(benchmark::kMillisecond);

#ifdef QUIVERLEAF_INSPECTOR_DRAW_BENCH

// Sets the flag once the frame clock has finished painting a frame: the window is then drawn.
gulong afterPaint(Gdk::FrameClock& clock, bool& painted) {
    return g_signal_connect(clock.gobj(), "after-paint",
                            G_CALLBACK(+[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                            &painted);
}

// Runs the main loop until the window has painted a frame after the change.
void drawn(Gtk::Window& window) {
    bool painted = false;
    auto clock = window.get_frame_clock();
    while (!clock) {
        g_main_context_iteration(nullptr, TRUE);
        clock = window.get_frame_clock();
    }
    const auto handler = afterPaint(*clock, painted);
    window.queue_draw();
    while (!painted) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(clock->gobj(), handler);
}

// A window with the panel beside nothing else, showing the page, as the main window places it.
struct Window {
    std::shared_ptr<quiverleaf::ReaderModel> model;
    Gtk::Window window;
    quiverleaf::SourceInspector* panel = nullptr;

    explicit Window(const Page& shownPage = page()) {
        using namespace quiverleaf::testing;
        quiverleaf::ReaderModel::Services services{std::make_shared<FakeReaderBrowser>(),
                                                   std::make_shared<ManualScheduler>(),
                                                   std::make_shared<ManualWorker>(),
                                                   std::make_shared<FakeClipboard>(),
                                                   std::make_shared<FakeFileDialogs>(),
                                                   nullptr,
                                                   nullptr};
        model = quiverleaf::ReaderModel::create(std::move(services));
        auto shared = quiverleaf::keptSnapshot(shownPage.snapshot);
        auto document = StandardHTMLParser().parse(shared->source, kURL);
        model->applyInspection(shared, std::make_shared<quiverleaf::ReaderRenderCache>(shared, std::move(document)));
        panel = Gtk::make_managed<quiverleaf::SourceInspector>(model);
        window.set_default_size(quiverleaf::SourceInspector::kWidth, 900);
        window.set_child(*panel);
        window.present();
        drawn();
    }
    ~Window() {
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    void drawn() { SourceInspectorBench::drawn(window); }
};

void selectAndDraw(benchmark::State& state, const std::function<ReaderSelection(const Page&)>& pick) {
    Window shown;
    const auto selection = pick(page());
    const ReaderSelection other{ReaderSelection::Metadata{0}};
    for (auto _ : state) {
        state.PauseTiming();
        shown.model->inspectMarkup(other);
        shown.drawn();
        state.ResumeTiming();
        shown.model->inspectMarkup(selection);
        shown.drawn();
    }
}

void BM_InspectorSelectLastLinkUntilDrawn(benchmark::State& state) { selectAndDraw(state, lastLink); }
void BM_InspectorSelectShallowestBlockUntilDrawn(benchmark::State& state) { selectAndDraw(state, shallowestBlock); }

// Switching to the full source of the page written as a single line of 2 MiB: until it is drawn; then one scroll
// and one text selection, each until drawn.
void BM_InspectorFullSourceUntilDrawn(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Window shown(oneLinePage());
        state.ResumeTiming();
        shown.panel->setFullSource(true);
        shown.drawn();
        state.PauseTiming();
        auto adjustment = shown.panel->sourceText().get_vadjustment();
        adjustment->set_value(adjustment->get_value() + 400);
        const auto start = std::chrono::steady_clock::now();
        shown.drawn();
        state.counters["scrollFrameMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        auto buffer = shown.panel->sourceText().textView().get_buffer();
        const auto selecting = std::chrono::steady_clock::now();
        buffer->select_range(buffer->get_iter_at_offset(10), buffer->get_iter_at_offset(500));
        shown.drawn();
        state.counters["selectionFrameMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - selecting).count();
        state.ResumeTiming();
    }
}

// For comparison: the same source in a plain wrapping text view as one line, as it would be without the display
// breaks; then a text selection in it, which lays the line out again.
void BM_PlainTextViewOneLongLineUntilDrawn(benchmark::State& state) {
    const auto& html = oneLinePage().snapshot.source->decodedHTML;
    for (auto _ : state) {
        Gtk::Window window;
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        auto* view = Gtk::make_managed<Gtk::TextView>();
        view->set_monospace(true);
        view->set_editable(false);
        view->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
        scroller->set_child(*view);
        window.set_default_size(quiverleaf::SourceInspector::kWidth, 900);
        window.set_child(*scroller);
        window.present();
        auto drawn = [&] { SourceInspectorBench::drawn(window); };
        drawn();
        const auto start = std::chrono::steady_clock::now();
        view->get_buffer()->set_text(html);
        drawn();
        state.counters["fillMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const auto selecting = std::chrono::steady_clock::now();
        auto buffer = view->get_buffer();
        buffer->select_range(buffer->get_iter_at_offset(10), buffer->get_iter_at_offset(500));
        drawn();
        state.counters["selectionFrameMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - selecting).count();
        auto adjustment = scroller->get_vadjustment();
        const auto scrolling = std::chrono::steady_clock::now();
        adjustment->set_value(adjustment->get_upper() / 2);
        drawn();
        state.counters["scrollFrameMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scrolling).count();
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}

BENCHMARK(BM_InspectorSelectLastLinkUntilDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InspectorSelectShallowestBlockUntilDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InspectorFullSourceUntilDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTextViewOneLongLineUntilDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace SourceInspectorBench

