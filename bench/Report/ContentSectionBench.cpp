// The Website Content pane of a rich page: from a fresh render cache to the first frame of its content rows (one
// single-item section per item, as the report shows them), and a scroll through the rows, one step per frame.
// Draws into a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/init.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>

#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/Content/RichContentPage.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

namespace ContentSectionBench {

using namespace quiverleaf;
namespace fixtures = quiverleaf::testing;
using Clock = std::chrono::steady_clock;

// The rich page's main content repeated, so the pane is long enough to scroll.
std::string repeatedPage(int copies) {
    std::string page = fixtures::richContentPage();
    const auto start = page.find("<main>") + 6;
    const auto end = page.find("</main>");
    const std::string body = page.substr(start, end - start);
    std::string repeated;
    for (int copy = 0; copy < copies; ++copy) repeated += body;
    return page.substr(0, start) + repeated + page.substr(end);
}

// Runs the main loop until the window has drawn one more frame.
void waitForFrame(Gtk::Window& window) {
    bool drawn = false;
    auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &drawn);
    window.queue_draw();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!drawn && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(clock, handler);
}

struct Pane {
    fixtures::ReaderModelHarness harness{JavaScript::off};
    fixtures::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    ImageViewer viewer{*harness.dialogs, images};

    explicit Pane(int copies) {
        harness.pages[fixtures::kRichContentURL] = repeatedPage(copies);
        harness.visit(fixtures::kRichContentURL);
        harness.model->setMainOnly(false);
    }
    // A render cache as fresh as a newly shown page's: nothing memoised yet.
    ReaderModel::RenderCache freshCache() const {
        const auto& old = *harness.model->renderCache();
        return std::make_shared<ReaderRenderCache>(old.sharedSnapshot(), old.document());
    }
};

// The header and one section per item, stacked, in a scrolled window as tall as a report.
Gtk::ScrolledWindow* rows(Pane& pane) {
    auto& model = *pane.harness.model;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_margin(16);
    box->append(*Gtk::make_managed<ReaderDocumentSection>(model, model.snapshot(), std::nullopt, pane.preferences,
                                                          pane.viewer, true));
    for (const auto& item : ReaderDocumentSectionInput::capture(model, model.snapshot(), std::nullopt).items()) {
        box->append(*Gtk::make_managed<ReaderDocumentSection>(model, model.snapshot(), item, pane.preferences,
                                                              pane.viewer, false, true));
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(*box);
    return scroller;
}

// How many widgets a tree holds, and how deep under the tree's root the deepest page text stands: every widget is
// built, styled and measured for the first frame, and a screen reader asks every level above the text it reads.
struct WidgetCount {
    std::size_t widgets = 0;
    int deepestText = 0;
};
void countWidgets(Gtk::Widget& widget, int depth, WidgetCount& count) {
    ++count.widgets;
    if (dynamic_cast<StyledTextLabel*>(&widget)) count.deepestText = std::max(count.deepestText, depth);
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
        countWidgets(*child, depth + 1, count);
}

void BM_ContentPaneFromRenderCacheToFirstFrame(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    std::size_t items = 0;
    WidgetCount count;
    // Building the widgets, and from then to the first frame (style, measure, allocate, draw).
    double buildSeconds = 0, frameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pane.harness.model->showSnapshot(pane.harness.model->snapshot(), pane.freshCache(), {});
        Gtk::Window window;
        window.set_default_size(1000, 800);
        state.ResumeTiming();
        const auto start = Clock::now();
        auto* content = rows(pane);
        const auto built = Clock::now();
        window.set_child(*content);
        window.present();
        waitForFrame(window);
        state.PauseTiming();
        buildSeconds += std::chrono::duration<double>(built - start).count();
        frameSeconds += std::chrono::duration<double>(Clock::now() - built).count();
        items = pane.harness.model->renderCache()->items(false, "", true)->size();
        // Under each item's section, which a report row holds directly.
        count = {};
        auto* viewport = dynamic_cast<Gtk::Viewport*>(content->get_child());
        auto* box = viewport ? viewport->get_child() : content->get_child();
        for (auto* section = box->get_first_child(); section; section = section->get_next_sibling())
            countWidgets(*section, 0, count);
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["widgetsPerItem"] = items ? static_cast<double>(count.widgets) / static_cast<double>(items) : 0;
    state.counters["textDepth"] = count.deepestText;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["buildMs"] = 1000 * buildSeconds / iterations;
    state.counters["toFirstFrameMs"] = 1000 * frameSeconds / iterations;
}
BENCHMARK(BM_ContentPaneFromRenderCacheToFirstFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ContentPaneScrollOnTheFrameClock(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    Gtk::Window window;
    window.set_default_size(1000, 800);
    auto* scroller = rows(pane);
    window.set_child(*scroller);
    window.present();
    waitForFrame(window);
    auto adjustment = scroller->get_vadjustment();
    std::size_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        adjustment->set_value(0);
        waitForFrame(window);
        const auto start = Clock::now();
        // One step of a fifth of the page per frame, to the end.
        while (adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper()) {
            adjustment->set_value(adjustment->get_value() + adjustment->get_page_size() / 5);
            waitForFrame(window);
            ++frames;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["framesPerSecond"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    state.counters["frames"] = static_cast<double>(frames);
    window.close();
}
BENCHMARK(BM_ContentPaneScrollOnTheFrameClock)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace ContentSectionBench

