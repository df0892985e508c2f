#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Quiverleaf/Model/Foundation/ThreadPerJobWorker.h"
#include "Quiverleaf/Support/CrossThreadScheduler.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf {
namespace {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// Far below the 20 s a page fetch may wait, far above what the work itself takes.
constexpr auto kPatience = 10s;

// Windows built as the application builds them: one small pool that computes, shared by all, and a worker where
// inspections wait on the network. Inspections are real fetches.
struct Windows {
    std::shared_ptr<testing::CrossThreadScheduler> scheduler = std::make_shared<testing::CrossThreadScheduler>();
    // The smallest pool the application runs.
    std::shared_ptr<BackgroundWorker> compute = std::make_shared<PooledBackgroundWorker>(2);
    std::shared_ptr<BackgroundWorker> inspections = std::make_shared<ThreadPerJobWorker>();

    std::shared_ptr<ReaderModel> open() {
        ReaderModel::Services services;
        services.browser = std::make_shared<testing::FakeReaderBrowser>();
        services.scheduler = scheduler;
        services.worker = compute;
        services.clipboard = std::make_shared<testing::FakeClipboard>();
        services.fileDialogs = std::make_shared<testing::FakeFileDialogs>();
        services.inspectionWorker = inspections;
        return ReaderModel::create(std::move(services), false);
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
    for (int i = 0; i < 1000 && server.requests().size() < 2; ++i) std::this_thread::sleep_for(10ms);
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

// Each job starts at once, whatever the jobs before it are waiting for; the worker's end waits for its jobs.
TEST(ThreadPerJobWorker, AJobNeverWaitsForAnother) {
    std::mutex mutex;
    std::condition_variable changed;
    bool secondRan = false;
    bool firstSawSecond = false;
    {
        ThreadPerJobWorker worker;
        worker.run([&] {
            std::unique_lock lock(mutex);
            // Holds its thread until the job handed in after it has run.
            firstSawSecond = changed.wait_for(lock, kPatience, [&] { return secondRan; });
        });
        worker.run([&] {
            std::lock_guard lock(mutex);
            secondRan = true;
            changed.notify_all();
        });
    }
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(firstSawSecond);
}

} // namespace
} // namespace quiverleaf
