// The whole website report in a window, on long pages: a 2,000-paragraph report scrolled to its end (row widgets
// alive, and a text-size change until its frame is drawn), one find-text keystroke on a 2 MiB page until the next
// frame (and how many rows that stayed were drawn anew), and the longest stretch the main thread is busy while a
// report is applied and first drawn.
// Draws into a display: run under xvfb-run -a build/bench/QuiverleafWebsiteReportBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"

namespace WebsiteReportBench {

using namespace quiverleaf;
namespace fixtures = quiverleaf::testing;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Paragraphs of about a hundred bytes each.
std::string pageOf(int paragraphs) {
    std::string html = "<title>Long page</title><main><h1>Long page</h1>";
    for (int i = 0; i < paragraphs; ++i) {
        html += "<p>Paragraph number " + std::to_string(i) +
                " of the long page, with enough words to wrap once in a narrow window.</p>";
    }
    return html + "<h2>The end</h2><a href=/next>Next</a></main>";
}

// The time from the start of the next frame's cycle to the end of its drawing, after running the main loop to it.
struct Frames {
    explicit Frames(Gtk::Window& window) : window(window) {}

    double untilNextFrame() {
        bool drawn = false;
        Clock::time_point started{}, ended{};
        struct Marks {
            bool* drawn;
            Clock::time_point* started;
            Clock::time_point* ended;
        } marks{&drawn, &started, &ended};
        auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        const auto before = g_signal_connect_swapped(clock, "before-paint", G_CALLBACK(+[](Marks* m) {
            if (*m->started == Clock::time_point{}) *m->started = Clock::now();
        }), &marks);
        const auto after = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Marks* m) {
            *m->ended = Clock::now();
            *m->drawn = true;
        }), &marks);
        window.queue_draw();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!drawn && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_signal_handler_disconnect(clock, before);
        g_signal_handler_disconnect(clock, after);
        return milliseconds(ended - started);
    }

    Gtk::Window& window;
};

struct ShownReport {
    explicit ShownReport(int paragraphs) {
        harness.pages[kURL] = pageOf(paragraphs);
        harness.visit(kURL);
        report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, images, preferences);
        window.set_default_size(1200, 800);
        window.set_child(*report);
        window.present();
        frames.untilNextFrame();
    }
    ~ShownReport() {
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    void scrollToEnd() {
        auto& list = report->list();
        while (list.visibleRect().maxY() < list.contentHeight() - 1) {
            list.scrollToY(list.visibleRect().y + list.visibleRect().height);
            frames.untilNextFrame();
        }
    }

    // Each realised row's widget and the content it draws, by row id.
    std::map<std::string, std::pair<Gtk::Widget*, Gtk::Widget*>> shownRows() {
        std::map<std::string, std::pair<Gtk::Widget*, Gtk::Widget*>> shown;
        const auto ids = report->rowIDs();
        for (std::size_t row = 0; row < ids.size(); ++row) {
            if (auto* view = dynamic_cast<ReportRowView*>(report->list().rowWidget(row))) {
                auto* drawn = view->content().get_first_child();
                shown[ids[row]] = {view, drawn ? drawn->get_first_child() : nullptr};
            }
        }
        return shown;
    }

    static constexpr const char* kURL = "https://example.com/long";
    fixtures::ReaderModelHarness harness{JavaScript::off};
    MainLoopScheduler scheduler;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    fixtures::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    Frames frames{window};
    std::unique_ptr<WebsiteReport> report;
};

void BM_TextSizeChangeAtTheEndOfALongReport(benchmark::State& state) {
    ShownReport shown(2000);
    shown.scrollToEnd();
    double size = shown.preferences.textSize();
    double slowest = 0;
    for (auto _ : state) {
        size = size == 17 ? 19 : 17;
        const auto start = Clock::now();
        shown.preferences.setTextSize(size);
        shown.frames.untilNextFrame();
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        slowest = std::max(slowest, milliseconds(elapsed));
    }
    const auto [first, end] = shown.report->list().rowsInRect(shown.report->list().visibleRect());
    state.counters["rowWidgetsAlive"] = static_cast<double>(shown.report->list().rowWidgetCount());
    state.counters["rowsVisible"] = static_cast<double>(end - first);
    state.counters["slowestMs"] = slowest;
}
BENCHMARK(BM_TextSizeChangeAtTheEndOfALongReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FindKeystrokeOnA2MiBPage(benchmark::State& state) {
    ShownReport shown(20'000);
    shown.report->list().scrollToY(shown.report->list().rectOfRow(40).y);
    shown.frames.untilNextFrame();
    const std::string typed = "Paragraph number 1";
    std::size_t letters = 0;
    double slowest = 0;
    double survivingRowsRedrawn = 0;
    for (auto _ : state) {
        // One more letter, and after the whole text the find field cleared again.
        letters = letters == typed.size() ? 0 : letters + 1;
        const auto before = shown.shownRows();
        const auto start = Clock::now();
        shown.harness.model->setSearch(typed.substr(0, letters));
        shown.frames.untilNextFrame();
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        slowest = std::max(slowest, milliseconds(elapsed));
        for (const auto& [id, drawn] : shown.shownRows()) {
            const auto earlier = before.find(id);
            if (earlier != before.end() && earlier->second != drawn) ++survivingRowsRedrawn;
        }
    }
    state.counters["pageBytes"] = static_cast<double>(pageOf(20'000).size());
    state.counters["slowestMs"] = slowest;
    state.counters["survivingRowsRedrawn"] = survivingRowsRedrawn;
}
BENCHMARK(BM_FindKeystrokeOnA2MiBPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The analysis runs on a worker in the application; here it runs first, then the main thread's share is timed:
// applying the new report to the model and the view, then the first frame.
void BM_MainThreadBusyWhileApplyingAReport(benchmark::State& state) {
    ShownReport shown(2000);
    int page = 0;
    double slowestApply = 0, slowestFrame = 0;
    for (auto _ : state) {
        const std::string url = "https://example.com/page-" + std::to_string(++page);
        shown.harness.pages[url] = pageOf(2000);
        shown.harness.model->load(url);
        while (shown.harness.worker->pendingCount() > 0) shown.harness.worker->runAll();
        const auto start = Clock::now();
        while (shown.harness.scheduler->pendingCount() > 0) shown.harness.scheduler->runPending();
        const double apply = milliseconds(Clock::now() - start);
        const double frame = shown.frames.untilNextFrame();
        state.SetIterationTime((apply + frame) / 1000.0);
        slowestApply = std::max(slowestApply, apply);
        slowestFrame = std::max(slowestFrame, frame);
    }
    state.counters["slowestApplyMs"] = slowestApply;
    state.counters["slowestFirstFrameMs"] = slowestFrame;
}
BENCHMARK(BM_MainThreadBusyWhileApplyingAReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace WebsiteReportBench
