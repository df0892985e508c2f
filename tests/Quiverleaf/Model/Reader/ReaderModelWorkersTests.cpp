#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"
#include "Quiverleaf/Support/CrossThreadScheduler.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Support/LocalHTTPServer.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// Far below the 20 s a page fetch may wait, far above what the work itself takes.
constexpr auto kPatience = 10s;

// Windows built as the application builds them: a small lane that computes, shared by all, and one where
// inspections wait on the network, with a lane of its own for each window. Inspections are real fetches.
struct Windows {
    std::shared_ptr<testing::CrossThreadScheduler> scheduler = std::make_shared<testing::CrossThreadScheduler>();
    // The smallest computing lane the application runs, on a pool of its own.
    WorkerPool computePool;
    std::shared_ptr<BackgroundWorker> compute = computePool.lane({.running = 2});
    ApplicationWorkers workers = ApplicationWorkers::make();
    std::vector<std::shared_ptr<WorkerPool::Lane>> inspectionLanes;

    std::shared_ptr<ReaderModel> open() {
        ReaderModel::Services services;
        services.browser = std::make_shared<testing::FakeReaderBrowser>();
        services.scheduler = scheduler;
        services.worker = compute;
        services.clipboard = std::make_shared<testing::FakeClipboard>();
        services.fileDialogs = std::make_shared<testing::FakeFileDialogs>();
        inspectionLanes.push_back(workers.windowInspections());
        services.inspectionWorker = inspectionLanes.back();
        return ReaderModel::create(std::move(services), JavaScript::off);
    }
};

std::string shownTitle(const ReaderModel& model) {
    if (!model.snapshot()) return "(none)";
    for (const auto& metadata : model.snapshot()->metadata) {
        if (metadata.kind == quiverbed::MetadataOccurrence::Kind::title) return metadata.value;
    }
    return "(untitled)";
}

// Two windows wait on a server that accepts and never answers; what a third window starts appears at once.
TEST(ReaderModelWorkers, AWindowsWorkNeverWaitsForAnotherWindowsNetwork) {
    LocalHTTPServer server;
    server.route("/silent", Script{}.hold());
    server.route("/answers", Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                              testing::simplePage("Answered")));
    testing::TemporaryDirectory folder("quiverleaf-workers");
    const auto file = folder.path() / "local.html";
    std::ofstream(file) << testing::simplePage("Local");

    Windows windows;
    auto first = windows.open();
    auto second = windows.open();
    first->load(server.url("/silent"));
    second->load(server.url("/silent"));
    // Both fetches are waiting once the server holds both requests.
    ASSERT_TRUE(quiverbed::testing::waitUntil([&] { return server.requests().size() >= 2; }));
    ASSERT_EQ(server.requests().size(), 2u);

    struct Case {
        const char* work;
        std::function<void(ReaderModel&)> start;
        std::string title;
    };
    const Case cases[] = {
        {"a local file", [&](ReaderModel& model) { model.inspectLocalHTMLFile(file); }, "Local"},
        {"a page whose server answers", [&](ReaderModel& model) { model.load(server.url("/answers")); }, "Answered"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.work);
        auto third = windows.open();
        row.start(*third);
        EXPECT_TRUE(windows.scheduler->runUntil([&] { return !third->loading(); }, kPatience));
        EXPECT_EQ(shownTitle(*third), row.title);
        EXPECT_EQ(third->error(), std::nullopt);
    }
    EXPECT_TRUE(first->loading());
    EXPECT_TRUE(second->loading());
    first->stopLoading();
    second->stopLoading();
}

// Paragraphs full of inline links, a table and a long list: what makes a page slow to parse and to prepare.
std::string largePage(const std::string& title) {
    std::string html = "<!doctype html><title>" + title + "</title><main>";
    for (int i = 0; i < 2500; ++i) {
        const auto n = std::to_string(i);
        html += "<p>Paragraph " + n + " reads <a href=\"/a/" + n + "\">a link</a>, then <em>more</em> text and <a " +
                "href=\"/b\">another</a>.</p>\n";
    }
    html += "<table>";
    for (int i = 0; i < 500; ++i) html += "<tr><td>Cell " + std::to_string(i) + "</td><td><a href=/c>c</a></td></tr>";
    html += "</table><ul>";
    for (int i = 0; i < 2000; ++i) html += "<li>Item " + std::to_string(i) + "</li>";
    return html + "</ul></main>";
}

// Addresses typed one after another faster than a page is prepared: the window runs at most its lane's share of
// inspections at once on at most that many threads, every superseded load stops, and the last page is shown.
TEST(ReaderModelWorkers, RapidLoadsRunBoundedAndShowTheLastPage) {
    LocalHTTPServer server;
    server.fallback([](const quiverbed::testing::RecordedRequest& request) -> std::optional<Script> {
        if (!request.target.starts_with("/page/")) return std::nullopt;
        return Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                largePage("Page " + request.target.substr(6)));
    });
    Windows windows;
    auto window = windows.open();
    constexpr int kLoads = 20;
    for (int n = 0; n < kLoads; ++n) {
        window->load(server.url("/page/" + std::to_string(n)));
        windows.scheduler->runUntil([] { return false; }, 0s);  // takes up what arrived meanwhile
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(windows.scheduler->runUntil([&] { return !window->loading(); }, kPatience));
    EXPECT_EQ(shownTitle(*window), "Page " + std::to_string(kLoads - 1));
    EXPECT_EQ(window->error(), std::nullopt);
    EXPECT_LE(windows.inspectionLanes.back()->mostRunningAtOnce(), ApplicationWorkers::kInspectionsPerWindow);
    EXPECT_LE(windows.workers.pool->threadCount(), ApplicationWorkers::kInspectionsPerWindow);
}

} // namespace
} // namespace quiverleaf
