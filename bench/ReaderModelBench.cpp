// What the main loop pays when a finished inspection of the 2 MiB synthetic page arrives (the snapshot and its
// render cache were built on a worker), and what a window's history holds: 30 inspected pages against one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Support/FakeClipboard.h"
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "SyntheticPages.h"

namespace ReaderModelBench {

using namespace quiverbed;
using quiverleaf::ReaderModel;
using quiverleaf::ReaderRenderCache;

constexpr std::size_t kPageBytes = 2 * 1024 * 1024;

class QuietBrowser final : public quiverleaf::ReaderBrowser {
public:
    bool isLoading() const override { return false; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    std::optional<AbsoluteURL> currentURL() const override { return std::nullopt; }
    std::optional<std::string> error() const override { return std::nullopt; }
    void load(const AbsoluteURL&, bool, bool, const std::string&) override {}
    void stop() override {}
    void reset() override {}
    void clearError() override {}
    void goBack() override {}
    void goForward() override {}
};

class QuietScheduler final : public quiverleaf::Scheduler {
public:
    TimePoint now() const override { return {}; }
    void post(std::function<void()>) override {}
    quiverleaf::ScheduledTask schedule(Duration, std::function<void()>) override { return {}; }
};

// Keeps its jobs until the bench lets them go outside the measurement, as a worker thread would take them over.
class HeldWorker final : public quiverleaf::BackgroundWorker {
public:
    void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    std::vector<std::function<void()>> jobs;
};

std::shared_ptr<ReaderModel> windowModel(std::shared_ptr<HeldWorker> worker = std::make_shared<HeldWorker>()) {
    ReaderModel::Services services{std::make_shared<QuietBrowser>(),
                                   std::make_shared<QuietScheduler>(),
                                   std::move(worker),
                                   std::make_shared<quiverleaf::testing::FakeClipboard>(),
                                   std::make_shared<quiverleaf::testing::FakeFileDialogs>(),
                                   nullptr,
                                   nullptr};
    return ReaderModel::create(std::move(services));
}

// The page at its own URL, as the worker hands it over: the snapshot and the render cache of its parsed document.
struct Inspected {
    ReaderModel::Snapshot snapshot;
    ReaderModel::RenderCache cache;
};

Inspected inspected(const std::string& html, int number) {
    const std::string url = "https://example.com/articles/" + std::to_string(number);
    const ResponseProvenance provenance(ResponseProvenance::Origin::http, url, url, Timestamp{},
                                        RequestProfile{"Bench", "", {}}, 200, {}, {}, std::nullopt);
    auto snapshot = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), provenance);
    auto document = StandardHTMLParser().parse(snapshot.source, url);
    auto shared = quiverleaf::keptSnapshot(snapshot);
    return {shared, std::make_shared<ReaderRenderCache>(shared, std::move(document))};
}

const std::string& pageHTML() {
    static const std::string html = bench::syntheticPage(kPageBytes);
    return html;
}

// The first page of a window: no render to evict.
void BM_ApplyFinishedLoad(benchmark::State& state) {
    const auto page = inspected(pageHTML(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = windowModel();
        state.ResumeTiming();
        model->applyInspection(page.snapshot, page.cache);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyFinishedLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

// The fourth page of a window: the least recently used render is let go on the main loop.
void BM_ApplyFinishedLoadEvictingARender(benchmark::State& state) {
    const auto second = inspected(pageHTML(), 1);
    const auto third = inspected(pageHTML(), 2);
    const auto fourth = inspected(pageHTML(), 3);
    for (auto _ : state) {
        state.PauseTiming();
        auto worker = std::make_shared<HeldWorker>();
        auto model = windowModel(worker);
        {
            auto first = inspected(pageHTML(), 0);  // held by the model alone, so evicting it frees it
            model->applyInspection(first.snapshot, first.cache);
        }
        model->applyInspection(second.snapshot, second.cache);
        model->applyInspection(third.snapshot, third.cache);
        state.ResumeTiming();
        model->applyInspection(fourth.snapshot, fourth.cache);
        state.PauseTiming();
        state.counters["handedToWorker"] = static_cast<double>(worker->jobs.size());
        worker->jobs.clear();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyFinishedLoadEvictingARender)->Unit(benchmark::kMillisecond)->Iterations(5);

// Heap held by a window after inspecting N distinct pages of 2 MiB: N snapshots, at most three render caches.
void BM_HistoryMemory(benchmark::State& state) {
    const auto entries = static_cast<int>(state.range(0));
    std::size_t retained = 0;
    for (auto _ : state) {
        const bench::PeakAllocation counter;
        auto worker = std::make_shared<HeldWorker>();
        auto model = windowModel(worker);
        for (int n = 0; n < entries; ++n) {
            auto page = inspected(pageHTML(), n);
            model->applyInspection(std::move(page.snapshot), std::move(page.cache));
            worker->jobs.clear();  // what the model let go of is freed, as the worker would
        }
        retained = counter.retainedBytes();
        benchmark::DoNotOptimize(model);
    }
    state.counters["heldMiB"] = static_cast<double>(retained) / (1024.0 * 1024.0);
    state.counters["heldMiBPerPage"] = static_cast<double>(retained) / (1024.0 * 1024.0) / entries;
}
BENCHMARK(BM_HistoryMemory)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace ReaderModelBench
