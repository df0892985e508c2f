// What closing a main window gives back: six rounds of opening a window as the application does, loading five
// large pages in it (served from loopback) and closing it again. Prints, per round, the heap in use and the
// resident memory once the window is gone; after the first round, which fills the process's lasting caches, a
// round should add next to nothing.
// Run under a display: xvfb-run -a build/bench/QuiverleafWindowMemoryBench
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/application.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/AllocatorHeaps.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Views/MainWindow/MainWindows.h"
#include "Quiverleaf/App/AllocatorPolicy.h"
#include "Support/LocalHTTPServer.h"
#include "SyntheticPages.h"

namespace WindowMemoryBench {

using namespace quiverleaf;
using Clock = std::chrono::steady_clock;
using quiverleaf::testing::heapCount;
constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kRounds = 6;
constexpr int kPagesPerRound = 5;

// Set before GTK starts its threads, as the program's main does: the allocator fixes its number of heaps when a
// second thread first allocates.
const bool allocatorPolicySet = (quiverleaf::keepFreedMemoryForReuse(), true);

long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == name) status >> value;
        status.ignore(4096, '\n');
    }
    return value;
}

double residentMiB() { return static_cast<double>(statusField("VmRSS:")) / 1024.0; }
long threadCount() { return statusField("Threads:"); }

double heapInUseMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }
// What the allocator holds from the system, in use or not: tells its share of the resident memory from the rest.
double heapHeldMiB() {
    const auto info = mallinfo2();
    return static_cast<double>(info.arena + info.hblkhd) / (1024.0 * 1024.0);
}

template <typename Condition>
bool turnUntil(Condition condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition() && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    return condition();
}

void turnFor(std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) g_main_context_iteration(nullptr, FALSE);
}

// Read once the resident memory stops moving, past what the workers and web views let go of late. The web engine
// still holds the text of the last captures (one byte per byte of the page, 1.5 MB here) in this process's script
// heap: only the next capture's allocation starts a collection there, once about four captures' worth came in
// since the last one, and waiting brings none about. A reading finds none to four of them, so a round can read up
// to 6 MB above the one before without keeping anything more. The figure over the first round tells them apart.
double settledResidentMiB() {
    constexpr auto kLongest = std::chrono::seconds(10);
    constexpr double kStillMiB = 0.5;
    const auto deadline = Clock::now() + kLongest;
    double resident = residentMiB();
    while (Clock::now() < deadline) {
        turnFor(std::chrono::milliseconds(1000));
        const double next = residentMiB();
        const bool still = next - resident < kStillMiB && resident - next < kStillMiB;
        resident = next;
        if (still) break;
    }
    return resident;
}

void BM_WindowRounds(benchmark::State& state) {
    quiverbed::testing::LocalHTTPServer server;
    const auto page = quiverbed::bench::syntheticPage(1536 * 1024);
    server.fallback([&](const quiverbed::testing::RecordedRequest& request)
                        -> std::optional<quiverbed::testing::Script> {
        if (!request.target.starts_with("/page")) return std::nullopt;
        return quiverbed::testing::Script::response(200, {"Content-Type: text/html; charset=utf-8"}, page);
    });
    auto application = Gtk::Application::create("org.quiverleaf.WindowMemoryBench",
                                                Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    testing::MemorySettingsStore settings;
    BookmarkStore bookmarks{settings};
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    const auto workers = ApplicationWorkers::make();
    MainLoopScheduler scheduler;

    for (auto _ : state) {
        auto windows = std::make_unique<MainWindows>(*application, scheduler, returnFreedMemory);
        std::printf("before      heap %7.1f MiB  held %7.1f MiB  resident %7.1f MiB  threads %3ld  heaps %2d\n",
                    heapInUseMiB(), heapHeldMiB(), residentMiB(), threadCount(), heapCount());
        double firstResident = 0;
        double previousResident = 0;
        double mostOverFirst = 0;
        for (int round = 1; round <= kRounds; ++round) {
            auto& window = windows->open(MainWindow::Shared{bookmarks, settings, images, workers.compute, {}, {},
                                                            workers.windowInspections()});
            window.present();
            for (int n = 0; n < kPagesPerRound; ++n) {
                window.model().load("http://127.0.0.1:" + std::to_string(server.port()) + "/page/" +
                                    std::to_string(round) + "/" + std::to_string(n));
                if (!turnUntil([&] { return window.mainArea().shownContent() == "report" &&
                        !window.model().isBusy(); })) {
                    state.SkipWithError(("no report: " + window.errorBanner().text().get_text()).c_str());
                    return;
                }
            }
            window.close();
            turnUntil([&] { return windows->size() == 0; });
            turnFor(std::chrono::milliseconds(1500));  // past the window's late release
            const double resident = settledResidentMiB();
            if (round == 1) firstResident = resident;
            std::printf("round %d     heap %7.1f MiB  held %7.1f MiB  resident %7.1f MiB  threads %3ld  heaps %2d  "
                        "added %+6.1f MiB  over first %+6.1f MiB\n",
                        round, heapInUseMiB(), heapHeldMiB(), resident, threadCount(), heapCount(),
                        round == 1 ? 0.0 : resident - previousResident, resident - firstResident);
            std::fflush(stdout);
            previousResident = resident;
            mostOverFirst = std::max(mostOverFirst, resident - firstResident);
        }
        state.counters["mostOverFirstMiB"] = mostOverFirst;
        state.counters["residentAfterFirstMiB"] = firstResident;
        state.counters["addedPerLaterRoundMiB"] = (previousResident - firstResident) / (kRounds - 1);
        windows.reset();
    }
}
BENCHMARK(BM_WindowRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace WindowMemoryBench
