// The rendered-DOM capture of a loopback page with a 1 MB DOM on a real WebKit view: the time from the capture
// script's start (the page finished loading and settled for its fixed second) to the analysed snapshot in the
// controller's hook. Loading and the settle are not counted. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Platform/WebKitEngine.h"
#include "Quiverleaf/Views/MainWindow/LiveBrowserView.h"
#include "tests/Support/LocalHTTPServer.h"

namespace WebKitCaptureBench {

using namespace quiverleaf;
using Instant = std::chrono::steady_clock::time_point;

// Drives a BrowserController over a wrapped WebKit engine and turns clock readings into a manual
// time for each iteration. The wrapper page sits between the two: the controller's calls go inward
// to the WebKit page, and its callbacks come back out with the wrapper named as the sender. The
// script's start and end go into slots owned by the engine wrapper and the delivery time into a
// local of the benchmark, which subtracts them once the controller stops loading. The benchmark
// pumps the GLib main context itself, so GTK has to be initialised first.
constexpr std::size_t kDOMBytes = 1024 * 1024;

// Pages of the real engine, seen through a wrapper that notes when the capture script starts.
class TimedPage final : public WebPage, public WebKitHostedPage, public WebPageDelegate {
public:
    // The real page gets this wrapper as its delegate while the wrapper is still being built.
    // Members are initialised in declaration order, so delegate_ and both slots are already bound
    // when createPage runs.
    TimedPage(WebEngine& engine, bool javaScript, const std::string& defaultEncoding, WebPageVisibility visibility,
              WebPageDelegate& delegate, std::optional<Instant>& scriptStart, std::optional<Instant>& scriptEnd)
        : delegate_(delegate),
          scriptStart_(scriptStart),
          scriptEnd_(scriptEnd),
          inner_(engine.createPage(javaScript, defaultEncoding, visibility, *this)) {}

    WebNavigation load(const quiverbed::AbsoluteURL& url) override { return inner_->load(url); }
    std::optional<WebNavigation> goBack() override { return inner_->goBack(); }
    std::optional<WebNavigation> goForward() override { return inner_->goForward(); }
    void stopLoading() override { inner_->stopLoading(); }
    bool canGoBack() const override { return inner_->canGoBack(); }
    bool canGoForward() const override { return inner_->canGoForward(); }
    std::optional<quiverbed::AbsoluteURL> url() const override { return inner_->url(); }
    // The clock is read just before the script is handed over and again before done runs, so the
    // script time leaves out whatever done does with the result. A later run overwrites both
    // slots.
    void runAsyncScript(std::string_view body, std::function<void(WebScriptResult)> done) override {
        scriptStart_ = std::chrono::steady_clock::now();
        inner_->runAsyncScript(body, [this, done = std::move(done)](WebScriptResult result) {
            scriptEnd_ = std::chrono::steady_clock::now();
            done(std::move(result));
        });
    }
    void tearDown() override { inner_->tearDown(); }
    // widgetOf is given the inner page because that is the one WebKitEngine created; the wrapper
    // has no widget of its own.
    Gtk::Widget* widget() const override { return WebKitEngine::widgetOf(*inner_); }

    // The delegate only got the wrapper from createPage, so each callback drops the inner page it
    // is given and passes *this instead.
    bool decideNavigationAction(WebPage&, const WebNavigationAction& action) override {
        return delegate_.decideNavigationAction(*this, action);
    }
    // The decide callback is passed on as it is, so the delegate's answer goes straight back to
    // the inner page.
    void decideNavigationResponse(WebPage&, const WebNavigationResponse& response,
                                  const std::function<void(bool)>& decide) override {
        delegate_.decideNavigationResponse(*this, response, decide);
    }
    void requestNewWindow(WebPage&, const quiverbed::AbsoluteURL& url) override {
        delegate_.requestNewWindow(*this, url);
    }
    void didStartProvisionalNavigation(WebPage&, WebNavigation n) override {
        delegate_.didStartProvisionalNavigation(*this, n);
    }
    void didCommitNavigation(WebPage&, WebNavigation n) override { delegate_.didCommitNavigation(*this, n); }
    void didFinishNavigation(WebPage&, WebNavigation n) override { delegate_.didFinishNavigation(*this, n); }
    void didFailNavigation(WebPage&, WebNavigation n, const WebLoadError& e) override {
        delegate_.didFailNavigation(*this, n, e);
    }
    void webContentProcessDidTerminate(WebPage&) override { delegate_.webContentProcessDidTerminate(*this); }

private:
    WebPageDelegate& delegate_;
    std::optional<Instant>& scriptStart_;
    std::optional<Instant>& scriptEnd_;
    // Keep this last: its initialiser hands out *this, and the members above must be ready by
    // then.
    std::shared_ptr<WebPage> inner_;
};

class TimedEngine final : public WebEngine {
public:
    std::shared_ptr<WebPage> createPage(bool javaScript, const std::string& defaultEncoding,
                                        WebPageVisibility visibility, WebPageDelegate& delegate) override {
        return std::make_shared<TimedPage>(engine_, javaScript, defaultEncoding, visibility, delegate, scriptStart,
                                           scriptEnd);
    }
    // Pages keep references to these two slots, so the engine must outlive its pages. All pages of
    // one engine write to the same pair.
    std::optional<Instant> scriptStart;
    std::optional<Instant> scriptEnd;

private:
    WebKitEngine engine_;
};

// The 14 is the length of the closing "</body></html>". A section is added only while the finished
// page stays below 1,048,576 bytes, so the result falls short of the megabyte by at most one
// section.
std::string pageOfOneMegabyte() {
    std::string html = "<!doctype html><html><head><title>Capture</title></head><body>";
    const std::string section =
        "<section><h2>Heading of a section</h2><p>Paragraph text of a long page that reads like an article, with "
        "<a href=\"/next\">a link to the next page</a> and <em>some emphasis</em>, long enough that the page keeps "
        "well inside the parser's node limit while its markup reaches a megabyte.</p>"
        "<ul><li>The first point of a list</li><li>The second point of the same list</li></ul></section>\n";
    while (html.size() + section.size() + 14 < kDOMBytes) html += section;
    return html + "</body></html>";
}

void BM_WebKitCaptureAfterSettle(benchmark::State& state) {
    quiverbed::testing::LocalHTTPServer server;
    server.route("/", quiverbed::testing::Script::response(200, {"Content-Type: text/html"}, pageOfOneMegabyte()));
    auto scheduler = std::make_shared<MainLoopScheduler>();
    // Declared before the controller, and so destroyed after it, because the controller's pages
    // write into this object.
    TimedEngine engine;
    WorkerPool pool;
    BrowserController controller(engine, scheduler, pool.lane({.running = 1}));
    std::optional<Instant> delivered;
    // The snapshot and the document are ignored; only the moment of their arrival counts.
    controller.onCapture = [&](quiverbed::PageSnapshot, quiverbed::ParsedDocument) {
        delivered = std::chrono::steady_clock::now();
    };
    // The capture view is mapped but covered, as in the application.
    Gtk::Window window;
    Gtk::ScrolledWindow hidden;
    // EXTERNAL shows no scrollbars and doesn't make the scrolled window follow its content's size.
    // The view can keep its 1280 by 800 while the container asks for one pixel.
    hidden.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
    hidden.set_size_request(1, 1);
    LiveBrowserView view(controller);
    view.set_size_request(1280, 800);
    hidden.set_child(view);
    window.set_child(hidden);
    window.present();

    double scriptSeconds = 0;
    for (auto _ : state) {
        // Cleared so that a failed load can't pass the check below with times from the iteration
        // before.
        engine.scriptStart.reset();
        delivered.reset();
        controller.load(server.url("/"), true, true);
        while (controller.isLoading()) g_main_context_iteration(nullptr, TRUE);
        // Either value is missing when the load ended without a capture. SkipWithError doesn't
        // leave the loop by itself, hence the break.
        if (!delivered || !engine.scriptStart) {
            state.SkipWithError(controller.error().value_or("no capture").c_str());
            break;
        }
        // SetIterationTime takes seconds: a script started at 10.000 s and a snapshot delivered at
        // 10.045 s give 0.045, reported as 45 ms.
        state.SetIterationTime(std::chrono::duration<double>(*delivered - *engine.scriptStart).count());
        scriptSeconds += std::chrono::duration<double>(*engine.scriptEnd - *engine.scriptStart).count();
    }
    // How much of it the page's serialisation and its hand-over take; the rest is the core's analysis and parse.
    state.counters["script_ms"] = benchmark::Counter(scriptSeconds * 1000, benchmark::Counter::kAvgIterations);
}
// Manual time makes the library use the values set in the loop, not the wall time with loading and
// settling. The fixed count spares it the search for an iteration number.
BENCHMARK(BM_WebKitCaptureAfterSettle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace WebKitCaptureBench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The last argument 0 keeps a renderer already chosen in the environment. It must be set
    // before GTK creates its first renderer.
    setenv("GSK_RENDERER", "cairo", 0);
    // Returns false when no display can be opened, where gtk_init would end the process.
    if (!gtk_init_check()) return 1;
    // No Gtk::Application is created here, which would otherwise set up the gtkmm wrappers, so
    // this must run before the first widget is made.
    Gtk::init_gtkmm_internals();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
