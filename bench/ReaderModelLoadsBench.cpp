// One window that is given a new address every 30 ms, a hundred times (and once, for the time of one load), each a 1.5 MB page of the shape real pages
// have (long paragraphs with inline links, tables, lists), wired as the application wires its windows: the page
// comes over HTTP from a server in a child process (so its threads are not counted), the inspection runs on the
// application's inspection worker, the rest on its shared pool. Prints the most threads and the most resident
// memory the process held above where it started, and when the last page was shown. A second benchmark times how
// soon a stopped analysis and render cache give up, and how soon they end.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Support/FakeClipboard.h"
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "Support/LocalHTTPServer.h"
#include "SyntheticPages.h"

namespace ReaderModelLoadsBench {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kPageBytes = 1536 * 1024;
constexpr auto kLoadInterval = 30ms;
constexpr auto kPatience = 120s;

class QuietBrowser final : public quiverleaf::ReaderBrowser {
public:
    bool isLoading() const override { return false; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    std::optional<quiverbed::AbsoluteURL> currentURL() const override { return std::nullopt; }
    std::optional<std::string> error() const override { return std::nullopt; }
    void load(const quiverbed::AbsoluteURL&, bool, bool, const std::string&) override {}
    void stop() override {}
    void reset() override {}
    void clearError() override {}
    void goBack() override {}
    void goForward() override {}
};

// The main loop of this bench: posted tasks and due tasks run on the bench's own thread while it waits.
class BenchLoop final : public quiverleaf::Scheduler {
public:
    TimePoint now() const override { return SteadyClock::now(); }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(task));
        }
        wake_.notify_all();
    }
    quiverleaf::ScheduledTask schedule(Duration delay, std::function<void()> task) override {
        auto cancelled = std::make_shared<bool>(false);
        due_.emplace(now() + delay, [cancelled, task = std::move(task)] {
            if (!*cancelled) task();
        });
        return quiverleaf::ScheduledTask(cancelled);
    }
    // Runs tasks until the time point.
    void runUntil(TimePoint until) {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                auto wakeAt = until;
                if (!due_.empty() && due_.begin()->first < wakeAt) wakeAt = due_.begin()->first;
                wake_.wait_until(lock, wakeAt, [this] { return !posted_.empty(); });
                if (!posted_.empty()) {
                    task = std::move(posted_.front());
                    posted_.pop_front();
                }
            }
            if (!task && !due_.empty() && due_.begin()->first <= now()) {
                task = std::move(due_.begin()->second);
                due_.erase(due_.begin());
            }
            if (task) {
                task();
                continue;
            }
            if (now() >= until) return;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    std::multimap<TimePoint, std::function<void()>> due_;  // the loop's thread only
};

// Threads and resident memory of this process, sampled every two milliseconds.
class ProcessSampler {
public:
    ProcessSampler() : thread_([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            sample();
            std::this_thread::sleep_for(2ms);
        }
    }) {}
    ~ProcessSampler() { thread_.request_stop(); }

    int peakThreads() const { return peakThreads_; }
    long peakResidentKiB() const { return peakResidentKiB_; }

    static void read(int& threads, long& residentKiB) {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == "Threads:") status >> threads;
            else if (key == "VmRSS:") status >> residentKiB;
            status.ignore(4096, '\n');
        }
    }

private:
    void sample() {
        int threads = 0;
        long resident = 0;
        read(threads, resident);
        if (threads > peakThreads_) peakThreads_ = threads;
        if (resident > peakResidentKiB_) peakResidentKiB_ = resident;
    }

    std::atomic<int> peakThreads_ = 0;
    std::atomic<long> peakResidentKiB_ = 0;
    std::jthread thread_;
};

// The page server runs in a child, forked before this process starts any thread; it ends with the pipe.
class PageServerProcess {
public:
    explicit PageServerProcess(const std::string& html) {
        int toParent[2];
        int fromParent[2];
        if (::pipe(toParent) != 0 || ::pipe(fromParent) != 0) throw std::runtime_error("pipe failed");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(toParent[0]);
            ::close(fromParent[1]);
            {
                quiverbed::testing::LocalHTTPServer server;
                const auto answer = quiverbed::testing::Script::response(
                    200, {"Content-Type: text/html; charset=utf-8"}, html);
                server.fallback([answer](const quiverbed::testing::RecordedRequest& request)
                                    -> std::optional<quiverbed::testing::Script> {
                    if (request.target.starts_with("/page")) return answer;
                    return std::nullopt;
                });
                const auto port = server.port();
                (void)!::write(toParent[1], &port, sizeof port);
                char ignored;
                (void)!::read(fromParent[0], &ignored, 1);  // returns when the parent closes its end
            }
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(fromParent[0]);
        keepAlive_ = fromParent[1];
        if (::read(toParent[0], &port_, sizeof port_) != sizeof port_) throw std::runtime_error("no server");
        ::close(toParent[0]);
    }
    ~PageServerProcess() {
        ::close(keepAlive_);
        ::waitpid(child_, nullptr, 0);
    }
    std::string url(int number) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/page?n=" + std::to_string(number);
    }

private:
    pid_t child_ = -1;
    int keepAlive_ = -1;
    std::uint16_t port_ = 0;
};

const std::string& pageHTML() {
    static const std::string html = quiverbed::bench::syntheticPage(kPageBytes);
    return html;
}

void BM_RapidLoadsOfALargePage(benchmark::State& state) {
    static PageServerProcess server(pageHTML());
    const int loads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto loop = std::make_shared<BenchLoop>();
        const auto workers = quiverleaf::ApplicationWorkers::make();
        quiverleaf::ReaderModel::Services services;
        services.browser = std::make_shared<QuietBrowser>();
        services.scheduler = loop;
        services.worker = workers.compute;
        services.clipboard = std::make_shared<quiverleaf::testing::FakeClipboard>();
        services.fileDialogs = std::make_shared<quiverleaf::testing::FakeFileDialogs>();
        services.inspectionWorker = workers.windowInspections();
        auto model = quiverleaf::ReaderModel::create(std::move(services));

        int startThreads = 0;
        long startResident = 0;
        ProcessSampler::read(startThreads, startResident);
        ProcessSampler sampler;
        const auto start = SteadyClock::now();
        for (int n = 0; n < loads; ++n) {
            model->load(server.url(n));
            loop->runUntil(start + kLoadInterval * (n + 1));
        }
        const auto lastLoad = SteadyClock::now();
        const std::string lastURL = server.url(loads - 1);
        const auto deadline = lastLoad + kPatience;
        while ((model->loading() || !model->snapshot() || model->snapshot()->provenance.finalURL != lastURL) &&
               SteadyClock::now() < deadline) {
            loop->runUntil(SteadyClock::now() + 1ms);
        }
        const auto shown = SteadyClock::now();
        const bool lastShown = model->snapshot() && model->snapshot()->provenance.finalURL == lastURL;

        state.counters["lastPageShown"] = lastShown ? 1 : 0;
        state.counters["peakThreadsAdded"] = sampler.peakThreads() - startThreads;
        state.counters["peakMiBAdded"] = static_cast<double>(sampler.peakResidentKiB() - startResident) / 1024.0;
        state.counters["secondsToLastPage"] = std::chrono::duration<double>(shown - start).count();
        state.counters["secondsAfterLastLoad"] = std::chrono::duration<double>(shown - lastLoad).count();
        model.reset();
        loop->runUntil(SteadyClock::now() + 50ms);
    }
}
BENCHMARK(BM_RapidLoadsOfALargePage)->Arg(1)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// When this process last raised a CancellationError: the moment a stopped build gave up, before it unwound and
// freed what it had built. Every throw goes through this function of the C++ runtime's ABI; the benchmark's own
// definition notes the time of that one kind and hands over to the runtime's.
std::atomic<SteadyClock::rep> cancellationRaisedAt{0};

}  // namespace ReaderModelLoadsBench

// The compiler declares it itself, with the thrown type as an untyped pointer.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* type, void (*destroy)(void*)) {
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const auto runtimeThrow = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    if (*static_cast<const std::type_info*>(type) == typeid(quiverbed::CancellationError)) {
        ReaderModelLoadsBench::cancellationRaisedAt =
            ReaderModelLoadsBench::SteadyClock::now().time_since_epoch().count();
    }
    runtimeThrow(thrown, type, destroy);
    std::abort();
}

namespace ReaderModelLoadsBench {

// How soon a superseded load's work ends: the analysis (with its parse), the kept copy of its snapshot and the
// render cache of the same page are built on a thread and stopped at points spread over the whole build. Prints
// the longest and the mean time from the stop request to the work giving up (its CancellationError), and to its
// end, once it has also freed what it had built.
void BM_StopLatencyOfAnalysisAndRenderCache(benchmark::State& state) {
    constexpr int kStopPoints = 80;
    const auto source = quiverbed::SourceCapture::fromHTML(pageHTML());
    const std::string url = "https://example.com/articles/large";
    const quiverbed::ResponseProvenance provenance(quiverbed::ResponseProvenance::Origin::http, url, url,
                                                   quiverbed::Timestamp{}, quiverbed::RequestProfile{"Bench", "", {}},
                                                   200, {}, {}, std::nullopt);
    const auto whole = [&](const std::stop_token& stop) {
        auto [snapshot, document] = quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(source, provenance, stop);
        quiverleaf::ReaderRenderCache cache(quiverleaf::keptSnapshot(snapshot, stop), std::move(document), nullptr,
                                            stop);
        benchmark::DoNotOptimize(cache.id());
    };
    const auto started = SteadyClock::now();
    whole({});
    const auto buildTime = SteadyClock::now() - started;
    const auto milliseconds = [](SteadyClock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    double longestGivingUp = 0;
    double totalGivingUp = 0;
    double longestEnd = 0;
    double totalEnd = 0;
    int stops = 0;
    for (auto _ : state) {
        for (int step = 1; step < kStopPoints; ++step) {
            std::stop_source stop;
            SteadyClock::time_point ended;
            bool stopped = false;
            std::jthread worker([&] {
                try {
                    whole(stop.get_token());
                } catch (const quiverbed::CancellationError&) {
                    stopped = true;
                }
                ended = SteadyClock::now();
            });
            std::this_thread::sleep_for(buildTime * step / kStopPoints);
            const auto requested = SteadyClock::now();
            stop.request_stop();
            worker.join();
            if (!stopped) continue;  // the work was done before the stop came
            const SteadyClock::time_point raised{SteadyClock::duration{cancellationRaisedAt.load()}};
            const double givingUp = milliseconds(std::max(raised, requested) - requested);
            const double end = milliseconds(ended - requested);
            longestGivingUp = std::max(longestGivingUp, givingUp);
            totalGivingUp += givingUp;
            longestEnd = std::max(longestEnd, end);
            totalEnd += end;
            ++stops;
        }
    }
    state.counters["buildMs"] = milliseconds(buildTime);
    state.counters["longestStopMs"] = longestGivingUp;
    state.counters["meanStopMs"] = totalGivingUp / stops;
    state.counters["longestEndMs"] = longestEnd;
    state.counters["meanEndMs"] = totalEnd / stops;
}
BENCHMARK(BM_StopLatencyOfAnalysisAndRenderCache)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace ReaderModelLoadsBench
