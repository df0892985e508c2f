// The Schema pane of pages with many JSON-LD entities, drawn into a display: from making the pane to its first
// frame, and from one keystroke in the find text to the next frame; and a page whose one value is an 11 KB base64
// image. Goals: 12,000 entities to the first frame under 200 ms, a keystroke under 50 ms. Also the slowest single
// step of the main loop from showing a pane of one 12,000-item list, and a whole report whose address has 10,000
// characters, until they are drawn and settled: goal under 50 ms each.
// Run under a display: xvfb-run -a build/bench/QuiverleafSchemaPaneBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace SchemaPaneBench {

using namespace quiverleaf;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);
constexpr const char* kPage = "https://example.com/catalogue";

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Products in one JSON-LD graph, each with a name, a SKU, a description and an offer; the first one's image is
// the given value.
std::string catalogue(std::size_t count, const std::string& firstImage = "") {
    std::string graph;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = std::to_string(i);
        if (i > 0) graph += ",";
        graph += R"({"@type": "Product", "@id": "https://example.com/p/)" + n + R"(", "name": "Product )" + n +
                 R"(", "sku": "sku-)" + n + R"(", "description": "A sturdy thing, number )" + n +
                 R"(, made to last.", "offers": {"@type": "Offer", "price": ")" + n + R"(.00", "priceCurrency": "EUR"})";
        if (i == 0 && !firstImage.empty()) graph += R"(, "image": ")" + firstImage + "\"";
        graph += "}";
    }
    return "<!doctype html><title>Catalogue</title><script type=\"application/ld+json\">"
           R"({"@context": "https://schema.org", "@graph": [)" + graph + "]}</script><main><p>Catalogue</p></main>";
}

std::string base64Image(std::size_t bytes) {
    std::string image = "data:image/png;base64,";
    while (image.size() < bytes) image += "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9";
    return image;
}

struct Page {
    quiverleaf::testing::ReaderModelHarness harness{JavaScript::off};
    explicit Page(const std::string& html) {
        harness.pages[kPage] = html;
        harness.visit(kPage);
    }
};

// A window of 1000 by 800 points with a scrolled window in it, as tall as a report.
struct Shown {
    Shown() {
        window.set_default_size(1000, 800);
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        window.set_child(scroller);
        window.present();
        untilPainted();
    }
    ~Shown() {
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // Turns the main loop until a frame has been painted.
    bool untilPainted() {
        const auto deadline = Clock::now() + kPatience;
        while (!window.get_frame_clock() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        bool painted = false;
        auto handler = window.get_frame_clock()->signal_paint().connect([&] { painted = true; }, true);
        window.queue_draw();
        while (!painted && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        handler.disconnect();
        return painted;
    }

    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
};

void firstFrame(benchmark::State& state, const std::string& html) {
    Page page(html);
    Shown shown;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.scroller.set_child(*Gtk::make_managed<SchemaPane>(*page.harness.model, page.harness.model->snapshot()));
        const bool drawn = shown.untilPainted();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!drawn) state.SkipWithError("the pane was never drawn");
        shown.scroller.unset_child();
        shown.untilPainted();
    }
    state.counters["entities"] = static_cast<double>(page.harness.model->schemaPresentation()->entities.size());
}

void BM_SchemaPaneToFirstFrame(benchmark::State& state) {
    firstFrame(state, catalogue(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SchemaPaneToFirstFrame)->Arg(500)->Arg(12000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SchemaPaneWithALongValueToFirstFrame(benchmark::State& state) {
    firstFrame(state, catalogue(1, base64Image(11 * 1024)));
}
BENCHMARK(BM_SchemaPaneWithALongValueToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A reader typing "product 1", then deleting it again, one keystroke per iteration, each until the next frame.
void BM_SchemaPaneKeystrokeToNextFrame(benchmark::State& state) {
    Page page(catalogue(static_cast<std::size_t>(state.range(0))));
    Shown shown;
    shown.scroller.set_child(*Gtk::make_managed<SchemaPane>(*page.harness.model, page.harness.model->snapshot()));
    shown.untilPainted();
    const std::string typed = "product 1";
    std::vector<std::string> keystrokes;
    for (std::size_t length = 1; length <= typed.size(); ++length) keystrokes.push_back(typed.substr(0, length));
    for (std::size_t length = typed.size(); length-- > 0;) keystrokes.push_back(typed.substr(0, length));
    std::size_t next = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        page.harness.model->setSearch(keystrokes[next++ % keystrokes.size()]);
        const bool drawn = shown.untilPainted();
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        times.push_back(milliseconds(elapsed));
        if (!drawn) state.SkipWithError("the pane was never drawn");
    }
    std::sort(times.begin(), times.end());
    state.counters["slowestMs"] = times.back();
    state.counters["medianMs"] = times[times.size() / 2];
}
BENCHMARK(BM_SchemaPaneKeystrokeToNextFrame)->Arg(500)->Arg(12000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(36);

// One ItemList of `count` list items, as product lists and breadcrumbs are written.
std::string itemList(std::size_t count) {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = std::to_string(i);
        if (i > 0) items += ",";
        items += R"({"@type": "ListItem", "position": )" + std::to_string(i + 1) + R"(, "url": "https://example.com/p/)" +
                 n + R"(", "name": "Item )" + n + "\"}";
    }
    return "<!doctype html><title>List</title><script type=\"application/ld+json\">"
           R"({"@context": "https://schema.org", "@type": "ItemList", "itemListElement": [)" + items +
           "]}</script><main><p>List</p></main>";
}

// Shows what `show` makes, then turns the main loop until it is drawn and a while after, so that whatever is built
// as it comes into view is counted too; returns the slowest step, making and showing included.
template <typename Show>
double slowestStep(Shown& shown, Show show) {
    auto start = Clock::now();
    show();
    double slowest = milliseconds(Clock::now() - start);
    bool painted = false;
    auto handler = shown.window.get_frame_clock()->signal_paint().connect([&] { painted = true; }, true);
    shown.window.queue_draw();
    const auto deadline = Clock::now() + kPatience;
    std::optional<Clock::time_point> settledBy;
    while (Clock::now() < deadline && (!settledBy || Clock::now() < *settledBy)) {
        if (!g_main_context_pending(nullptr)) {
            g_usleep(500);
            continue;
        }
        start = Clock::now();
        g_main_context_iteration(nullptr, FALSE);
        slowest = std::max(slowest, milliseconds(Clock::now() - start));
        if (painted && !settledBy) settledBy = Clock::now() + std::chrono::milliseconds(500);
    }
    handler.disconnect();
    return slowest;
}

void BM_SchemaPaneOfOneLongListSlowestStep(benchmark::State& state) {
    Page page(itemList(static_cast<std::size_t>(state.range(0))));
    Shown shown;
    std::vector<double> steps;
    for (auto _ : state) {
        const double slowest = slowestStep(shown, [&] {
            shown.scroller.set_child(*Gtk::make_managed<SchemaPane>(*page.harness.model, page.harness.model->snapshot()));
        });
        state.SetIterationTime(slowest / 1000);
        steps.push_back(slowest);
        shown.scroller.unset_child();
        shown.untilPainted();
    }
    state.counters["slowestStepMs"] = *std::max_element(steps.begin(), steps.end());
}
BENCHMARK(BM_SchemaPaneOfOneLongListSlowestStep)->Arg(12000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportWithALongAddressSlowestStep(benchmark::State& state) {
    const std::string start = "https://example.com/search?q=";
    const std::string address = start + std::string(static_cast<std::size_t>(state.range(0)) - start.size(), 'a');
    quiverleaf::testing::ReaderModelHarness harness{JavaScript::off};
    harness.pages[address] = "<!doctype html><title>Search</title><main><h1>Results</h1><p>Nothing found.</p></main>";
    harness.visit(address);
    MainLoopScheduler scheduler;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    quiverleaf::testing::MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Shown shown;
    std::vector<double> steps;
    for (auto _ : state) {
        // The report scrolls itself: it fills the window.
        const double slowest = slowestStep(shown, [&] {
            shown.window.set_child(
                *Gtk::make_managed<WebsiteReport>(harness.model, scheduler, *harness.dialogs, images, preferences));
        });
        state.SetIterationTime(slowest / 1000);
        steps.push_back(slowest);
        shown.window.set_child(shown.scroller);
        shown.untilPainted();
    }
    state.counters["addressCharacters"] = static_cast<double>(address.size());
    state.counters["slowestStepMs"] = *std::max_element(steps.begin(), steps.end());
}
// The same report at an ordinary address, for comparison.
BENCHMARK(BM_ReportWithALongAddressSlowestStep)->Arg(10000)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace SchemaPaneBench
