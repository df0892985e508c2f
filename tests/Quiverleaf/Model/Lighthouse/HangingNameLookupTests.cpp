// Transfers stopped while their name lookup hangs. They run with the test library that makes lookups of chosen
// names hang preloaded into this process (CTest runs them so), and are skipped without it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace HangingNameLookupTests {

using namespace std::chrono_literals;

// How many lookups the preloaded library holds at this moment; none without the library.
const std::atomic<int>* hangingLookups() {
    return static_cast<const std::atomic<int>*>(::dlsym(RTLD_DEFAULT, "quiverleafHangingNameLookups"));
}

// A transfer stopped during a lookup that never returns ends at once with CancellationError: it leaves the
// lookup to the resolver's own thread instead of waiting to join it, so neither a superseded load, a closed
// Lighthouse sheet nor quitting waits on it.
TEST(HangingNameLookup, AStoppedTransferDoesNotWaitForTheLookup) {
    const auto* hanging = hangingLookups();
    if (!hanging) GTEST_SKIP() << "the hanging name lookup is not preloaded";
    const struct {
        const char* transfer;
        std::function<void(std::stop_token)> run;
    } cases[] = {
        {"a page fetch",
         [](std::stop_token stop) { quiverbed::SnapshotInspector().inspect("http://hang.invalid/", stop); }},
        {"a PageSpeed audit",
         [](std::stop_token stop) {
             LighthouseClient(LighthouseClient::configuredTransport({}))
                 .run("https://example.com/", LighthouseDevice::mobile, std::nullopt, stop);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.transfer);
        const int before = hanging->load();
        std::stop_source stop;
        // On a thread of its own, left behind should it wait for ever: the test then fails instead of hanging.
        auto ended = std::make_shared<std::promise<std::exception_ptr>>();
        auto outcome = ended->get_future();
        std::thread([run = row.run, token = stop.get_token(), ended] {
            try {
                run(token);
                ended->set_value(nullptr);
            } catch (...) {
                ended->set_value(std::current_exception());
            }
        }).detach();
        ASSERT_TRUE(quiverbed::testing::waitUntil([&] { return hanging->load() > before; })) << "the lookup never began";
        stop.request_stop();
        // The lookup never returns: a transfer that waited on it would never end.
        ASSERT_EQ(outcome.wait_for(quiverbed::testing::kPatience), std::future_status::ready)
            << "the stopped transfer waits on its lookup";
        const auto failure = outcome.get();
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), quiverbed::CancellationError);
    }
}

}  // namespace HangingNameLookupTests
}  // namespace quiverleaf
