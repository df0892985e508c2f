/*
 * Drives LighthouseAuditModel through its runs without a network or a keyring. A run first asks
 * for the saved key, then starts an audit with it, and both answers reach the model through its
 * scheduler. Most tests hold these answers back in PendingServices and deliver them by index,
 * early, late or after a cancel, to check which ones the model still accepts. The later tests use
 * worker threads or hand-run workers instead, to check what happens when a window closes during a
 * call and where the calls run.
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Lighthouse/PendingLighthouseServices.h"
#include "Quiverleaf/Support/CrossThreadScheduler.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/ManualWorker.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace LighthouseAuditModelTests {

using testing::ManualScheduler;
using testing::PendingServices;

const std::string kPage = "https://example.com/page";
// This text and the next are compared whole with the model's error, so a change of wording in the
// model must be made here too.
const std::string kKeyringMessage = "The PageSpeed API key could not be accessed in this computer’s keyring.";
const std::string kQuotaMessage =
    "Google PageSpeed quota was exceeded. Try again later, or check the PageSpeed quota for your API key's Google "
    "Cloud project.";

// Builds a report that can be compared by value with the one the model publishes. The engine
// version doubles as a label: tests pass "second" or "abandoned" to tell which audit a shown
// report came from.
LighthouseReport reportFor(LighthouseDevice device, std::string engine = "12.3.0") {
    LighthouseReport report;
    report.requestedURL = kPage;
    report.device = device;
    report.engineVersion = std::move(engine);
    report.categories = {{"performance", "Performance", 0.875}};
    return report;
}

// A template, because make_exception_ptr stores the static type of its argument: taking a base
// class here would slice the error, and the model could no longer tell which failure it was.
template <class Error>
std::exception_ptr failure(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// Holds one idle model with its services and scheduler. The tests move it forward by hand, so
// nothing happens between two steps that the test did not ask for.
class LighthouseAuditModelTest : public ::testing::Test {
protected:
    // Answers the key read with the given index, counted from 0 over the runs of the model. The
    // answer only waits on the scheduler until runPending hands it to the model. An index without
    // a read throws from at() and fails the test.
    void readKey(std::size_t index, PageSpeedKeyOutcome outcome) {
        services.keyReads.at(index)(std::move(outcome));
        scheduler->runPending();
    }
    // Answers an audit in the same two steps. The index counts audits that were started, not runs:
    // a run dropped while reading its key takes no index. A stopped audit can be answered as well,
    // which is how late answers are tested.
    void answerAudit(std::size_t index, LighthouseAuditModel::AuditOutcome outcome) {
        services.audits.at(index).done(std::move(outcome));
        scheduler->runPending();
    }
    void expectIdle() const {
        EXPECT_FALSE(model->loading());
        EXPECT_FALSE(model->loadingKey());
    }

    // Members are initialised in this order and destroyed in reverse, so the scheduler and the
    // services must stay above the model that is built from them.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    PendingServices services;
    std::unique_ptr<LighthouseAuditModel> model =
        std::make_unique<LighthouseAuditModel>(scheduler, kPage, services.audit(), services.keyLoader());
};

TEST_F(LighthouseAuditModelTest, StartsIdleAndSendsNothing) {
    EXPECT_EQ(model->device(), LighthouseDevice::desktop);
    EXPECT_EQ(model->url(), kPage);
    expectIdle();
    EXPECT_EQ(model->usedSavedKey(), std::nullopt);
    EXPECT_EQ(model->report(), std::nullopt);
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_TRUE(services.keyReads.empty());
}

// Follows a whole run step by step for a saved, a missing and an empty key. The empty key counts
// as not used, yet it still reaches the client as an empty string rather than as nullopt.
TEST_F(LighthouseAuditModelTest, RunReadsTheKeyThenAuditsWithIt) {
    struct Case {
        std::string name;
        std::optional<std::string> savedKey;
        bool used;
    };
    const std::vector<Case> cases = {
        {"a saved key", "abc", true},
        {"no saved key", std::nullopt, false},
        {"an empty saved key", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These shadow the fixture's members, so each row starts with a fresh model and finds its
        // key read and its audit at index 0.
        std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
        PendingServices services;
        LighthouseAuditModel model(scheduler, kPage, services.audit(), services.keyLoader());
        int announcements = 0;
        model.signalChanged().connect([&] { ++announcements; });

        model.run();
        EXPECT_TRUE(model.loading());
        EXPECT_TRUE(model.loadingKey());
        // Checks for at least one announcement rather than an exact count, so the model may signal
        // more than once for a step.
        EXPECT_GT(announcements, 0);
        ASSERT_EQ(services.keyReads.size(), 1u);
        EXPECT_TRUE(services.audits.empty());

        services.keyReads[0](c.savedKey);
        EXPECT_TRUE(model.loadingKey()) << "the answer continues on the scheduler's thread";
        scheduler->runPending();
        EXPECT_TRUE(model.loading());
        EXPECT_FALSE(model.loadingKey());
        // Comparing an optional with a bool also fails when the optional is empty, so false here
        // means "known to have no key" and not "not yet known".
        EXPECT_EQ(model.usedSavedKey(), c.used);
        ASSERT_EQ(services.audits.size(), 1u);
        EXPECT_EQ(services.audits[0].url, kPage);
        EXPECT_EQ(services.audits[0].device, LighthouseDevice::desktop);
        EXPECT_EQ(services.audits[0].apiKey, c.savedKey) << "the key goes to the client exactly as loaded";

        // Taken after the key step, so that the last check of the row proves that the audit's
        // answer was announced too.
        const int before = announcements;
        services.audits[0].done(reportFor(LighthouseDevice::desktop));
        scheduler->runPending();
        EXPECT_FALSE(model.loading());
        EXPECT_FALSE(model.loadingKey());
        EXPECT_EQ(model.report(), reportFor(LighthouseDevice::desktop));
        EXPECT_EQ(model.error(), std::nullopt);
        EXPECT_EQ(model.usedSavedKey(), c.used);
        EXPECT_GT(announcements, before);
    }
}

// A failed read differs from a read that finds no key: the run stops with an error instead of
// going on without a key, and the key status stays unknown.
TEST_F(LighthouseAuditModelTest, AKeyringFailureEndsTheRunBeforeAnyRequest) {
    model->run();
    readKey(0, failure(PageSpeedKeyStore::KeyError()));
    expectIdle();
    EXPECT_EQ(model->error(), kKeyringMessage);
    EXPECT_EQ(model->usedSavedKey(), std::nullopt);
    EXPECT_EQ(model->report(), std::nullopt);
    EXPECT_TRUE(services.audits.empty());
}

// The key status was settled before the audit began, so the failure of the audit leaves it at true
// while the error is published.
TEST_F(LighthouseAuditModelTest, AFailedAuditPublishesItsMessageAndKeepsTheKeyStatus) {
    model->run();
    readKey(0, std::optional<std::string>("abc"));
    answerAudit(0, failure(LighthouseClientError(LighthouseClientError::QuotaExceeded{})));
    expectIdle();
    EXPECT_EQ(model->error(), kQuotaMessage);
    EXPECT_EQ(model->usedSavedKey(), true);
    EXPECT_EQ(model->report(), std::nullopt);
}

// Runs the model three times, failure, success, failure, and checks after each start that the
// outcome before it is gone. The indexes 0, 1 and 2 follow the runs, as every run here gets as far
// as its audit.
TEST_F(LighthouseAuditModelTest, EachRunClearsTheOutcomeOfTheLastOne) {
    // A failure, then a success.
    model->run();
    // A nullopt answer is a successful read that found no key, so the audit still starts.
    readKey(0, std::nullopt);
    answerAudit(0, failure(LighthouseClientError(LighthouseClientError::Offline{})));
    ASSERT_TRUE(model->error());

    model->run();
    EXPECT_EQ(model->error(), std::nullopt) << "cleared as the run starts";
    EXPECT_EQ(model->usedSavedKey(), std::nullopt);
    readKey(1, std::nullopt);
    answerAudit(1, reportFor(LighthouseDevice::desktop));
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_TRUE(model->report());

    // A success, then a failure.
    model->run();
    // Checked before the key is answered: the old report goes when the run starts, not when a new
    // outcome arrives.
    EXPECT_EQ(model->report(), std::nullopt);
    readKey(2, std::nullopt);
    answerAudit(2, failure(LighthouseClientError(LighthouseClientError::TimedOut{})));
    EXPECT_EQ(model->report(), std::nullopt);
    EXPECT_TRUE(model->error());
}

// Both runs wait for their key at the same time, at indexes 0 and 1. The first run never starts an
// audit, so audit 0 belongs to the second run.
TEST_F(LighthouseAuditModelTest, ASecondRunDropsEverythingOfTheFirst) {
    model->run();
    model->run();
    ASSERT_EQ(services.keyReads.size(), 2u);

    // The first run's key arrives late: it is dropped and starts no audit.
    readKey(0, std::optional<std::string>("first"));
    EXPECT_TRUE(services.audits.empty());
    EXPECT_TRUE(model->loadingKey());
    EXPECT_EQ(model->usedSavedKey(), std::nullopt);

    readKey(1, std::nullopt);
    ASSERT_EQ(services.audits.size(), 1u);
    // Neither the key "first" nor its status may leak into the second run, whose own read found no
    // key.
    EXPECT_EQ(services.audits[0].apiKey, std::nullopt);
    answerAudit(0, reportFor(LighthouseDevice::desktop, "second"));
    EXPECT_EQ(model->report()->engineVersion, "second");
}

// The new run asks the old audit to stop, but a stop is just a request, so the model must also
// ignore an answer that comes anyway.
TEST_F(LighthouseAuditModelTest, ARunStartedDuringAnAuditStopsIt) {
    model->run();
    readKey(0, std::nullopt);
    model->run();
    EXPECT_TRUE(services.audits[0].stop.stop_requested());

    // The abandoned audit still answers; its report never shows.
    answerAudit(0, reportFor(LighthouseDevice::desktop, "abandoned"));
    EXPECT_EQ(model->report(), std::nullopt);
    // Still waiting for the second key: the late report must not end the new run either.
    EXPECT_TRUE(model->loadingKey());
}

// The key read is answered after the cancel, as a keyring call may finish regardless. The model
// must then neither start an audit nor publish the key status.
TEST_F(LighthouseAuditModelTest, CancelWhileReadingTheKeyPublishesNothingAndSendsNothing) {
    model->run();
    model->cancel();
    expectIdle();
    readKey(0, std::optional<std::string>("abc"));
    expectIdle();
    EXPECT_EQ(model->usedSavedKey(), std::nullopt);
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_TRUE(services.audits.empty());
}

// Whatever the stopped audit answers, a report, a cancellation or an error, the model shows
// neither a report nor an error. The key status stays, as it was known before the cancel.
TEST_F(LighthouseAuditModelTest, CancelWhileAuditingKeepsTheKeyStatusAndDropsTheAnswer) {
    struct Case {
        std::string name;
        LighthouseAuditModel::AuditOutcome lateAnswer;
    };
    const std::vector<Case> cases = {
        {"report", reportFor(LighthouseDevice::desktop)},
        {"cancellation", failure(quiverbed::CancellationError())},
        {"error", failure(LighthouseClientError(LighthouseClientError::Offline{}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
        PendingServices services;
        LighthouseAuditModel model(scheduler, kPage, services.audit(), services.keyLoader());
        model.run();
        services.keyReads[0](std::optional<std::string>("abc"));
        scheduler->runPending();
        model.cancel();
        EXPECT_TRUE(services.audits[0].stop.stop_requested());
        services.audits[0].done(c.lateAnswer);
        scheduler->runPending();
        EXPECT_FALSE(model.loading());
        EXPECT_EQ(model.usedSavedKey(), true);
        EXPECT_EQ(model.report(), std::nullopt);
        EXPECT_EQ(model.error(), std::nullopt);
    }
}

// Choosing another device during an audit works like a cancel: the audit is stopped, the model is
// idle at once and the late answer is dropped. It does not start a new run by itself.
TEST_F(LighthouseAuditModelTest, AnotherDeviceStopsTheAuditAndTheNextRunUsesIt) {
    model->run();
    readKey(0, std::nullopt);
    model->setDevice(LighthouseDevice::mobile);
    EXPECT_TRUE(services.audits[0].stop.stop_requested());
    expectIdle();
    answerAudit(0, reportFor(LighthouseDevice::desktop));
    EXPECT_EQ(model->report(), std::nullopt);
    EXPECT_EQ(model->error(), std::nullopt);

    model->run();
    readKey(1, std::nullopt);
    EXPECT_EQ(services.audits[1].device, LighthouseDevice::mobile);
}

// Key read 0 belongs to the desktop run that the first change abandoned and is never answered. Key
// read 1 belongs to the mobile run; when it is answered the device is desktop again, and no audit
// may start for either device.
TEST_F(LighthouseAuditModelTest, ARunKeepsTheDeviceItStartedWith) {
    model->run();
    model->setDevice(LighthouseDevice::mobile);
    model->run();
    model->setDevice(LighthouseDevice::desktop);  // abandons the mobile run before its key arrives
    readKey(1, std::nullopt);
    EXPECT_TRUE(services.audits.empty());
}

// A report or an error belongs to the device it was made for and goes with it. The saved key does
// not depend on the device, so its status remains.
TEST_F(LighthouseAuditModelTest, AnotherDeviceClearsAShownOutcomeButNotTheKeyStatus) {
    model->run();
    readKey(0, std::optional<std::string>("abc"));
    answerAudit(0, reportFor(LighthouseDevice::desktop));
    model->setDevice(LighthouseDevice::mobile);
    EXPECT_EQ(model->report(), std::nullopt);
    EXPECT_EQ(model->usedSavedKey(), true);

    model->run();
    readKey(1, std::nullopt);
    answerAudit(1, failure(LighthouseClientError(LighthouseClientError::Offline{})));
    model->setDevice(LighthouseDevice::desktop);
    EXPECT_EQ(model->error(), std::nullopt);
}

// Setting the device that is already chosen must neither stop a running audit nor clear a finished
// report, so both moments are tried.
TEST_F(LighthouseAuditModelTest, TheSameDeviceChangesNothing) {
    model->run();
    readKey(0, std::nullopt);
    model->setDevice(LighthouseDevice::desktop);
    EXPECT_FALSE(services.audits[0].stop.stop_requested());
    EXPECT_TRUE(model->loading());
    answerAudit(0, reportFor(LighthouseDevice::desktop));
    EXPECT_TRUE(model->report());

    model->setDevice(LighthouseDevice::desktop);
    EXPECT_TRUE(model->report());
}

// Destroying the model stops its audit. The copy of the audit keeps the stop token and the
// callback usable, so the answer can still be given once the model is gone and must not reach into
// it.
TEST_F(LighthouseAuditModelTest, AnswersAfterTheModelIsGoneAreIgnored) {
    model->run();
    readKey(0, std::nullopt);
    auto audit = services.audits.at(0);
    model.reset();
    EXPECT_TRUE(audit.stop.stop_requested());
    audit.done(reportFor(LighthouseDevice::desktop));
    scheduler->runPending();
}

// Holds a keyring call or a request on its worker thread until the test opens it.
struct Gate {
    // The promise can be fulfilled just once, so a gate opens for good. The future is made from it
    // and therefore has to be declared after it.
    std::promise<void> opening;
    std::shared_future<void> opened = opening.get_future().share();
    std::atomic<bool> reached = false;

    // Sets the flag before waiting, so a test that sees it knows that the worker has arrived and
    // stays here until the gate is opened.
    void pass() {
        reached = true;
        opened.wait();
    }
};

// Blocks both reading and writing at the gate. The store shares ownership of the gate, so the
// gate's use count also shows whether the store is still alive.
class GatedKeyStore final : public PageSpeedKeyStore {
public:
    explicit GatedKeyStore(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::optional<std::string> read() const override {
        gate_->pass();
        return "key";
    }
    void write(std::string_view) const override { gate_->pass(); }

private:
    std::shared_ptr<Gate> gate_;
};

// A window that closes frees its scheduler while a keyring call or an audit still runs on a worker.
// The answer must find nothing to post to; under AddressSanitizer a call into the freed scheduler ends the run.
TEST(LighthouseWindowClosing, AnswersAfterTheSchedulerIsGoneAreDropped) {
    using Window = std::shared_ptr<void>;
    struct Case {
        const char* name;
        // Starts the work in a window with the scheduler; returns what the window holds.
        std::function<Window(const std::shared_ptr<testing::CrossThreadScheduler>&, const std::shared_ptr<Gate>&,
                             const std::shared_ptr<BackgroundWorker>&)>
            open;
    };
    // Each row stops the worker at another point: inside the key read, inside the key write and
    // inside the request to the service.
    const Case cases[] = {
        {"a saved-key read for an audit",
         [](const auto& scheduler, const auto& gate, const auto& worker) -> Window {
             // The key read stays held at the gate until the window has closed, so this row never
             // gets as far as an audit.
             auto model = std::make_shared<LighthouseAuditModel>(
                 scheduler, kPage, testing::PendingServices().audit(),
                 LighthouseAuditModel::savedKey(std::make_shared<GatedKeyStore>(gate), worker, scheduler));
             model->run();
             return model;
         }},
        {"a key being saved",
         [](const auto& scheduler, const auto& gate, const auto& worker) -> Window {
             // Saving a key needs no model, so the window holds nothing but the scheduler.
             savePageSpeedKey(std::make_shared<GatedKeyStore>(gate), worker, scheduler, "key", [](std::exception_ptr) {});
             return nullptr;
         }},
        {"an audit waiting for the service",
         [](const auto& scheduler, const auto& gate, const auto& worker) -> Window {
             // Here the key loader answers directly with no key, so the gate holds the request
             // itself. The request owns a copy of the gate pointer, which the use count at the end
             // relies on.
             auto model = std::make_shared<LighthouseAuditModel>(
                 scheduler, kPage,
                 LighthouseAuditModel::clientAudit(worker, [gate](const std::string&, std::stop_token) {
                     gate->pass();
                     return LighthouseAnswer{"{}", 200};
                 }),
                 [](auto done) { done(std::optional<std::string>()); });
             model->run();
             // The key's answer starts the audit on the scheduler's thread.
             EXPECT_TRUE(scheduler->runUntil([&] { return !model->loadingKey(); }, std::chrono::seconds(10)));
             return model;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scheduler = std::make_shared<testing::CrossThreadScheduler>();
        auto gate = std::make_shared<Gate>();
        // Outlives the window, as the application's workers outlive every window.
        WorkerPool pool;
        auto worker = pool.lane({.running = 1});
        Window window = c.open(scheduler, gate, worker);
        // Without this wait the window could close before the worker had begun, and the test would
        // not cover a call in progress.
        ASSERT_TRUE(quiverbed::testing::waitUntil([&] { return gate->reached.load(); }));

        // The order matters: first the window's model goes, then the test's own reference to the
        // scheduler, and only then does the gate open, so the held call gives its answer after
        // both were let go.
        window.reset();
        scheduler.reset();
        gate->opening.set_value();
        // The worker lets go of the gate once it has finished with its answer.
        EXPECT_TRUE(quiverbed::testing::waitUntil([&] { return gate.use_count() == 1; }));
    }
}

// Counts the keyring calls made on it.
class CountingKeyStore final : public PageSpeedKeyStore {
public:
    std::optional<std::string> read() const override {
        ++reads;
        return "key";
    }
    void write(std::string_view) const override { ++writes; }

    // Mutable, because the key store's read and write are const and still have to count.
    mutable std::atomic<int> reads = 0;
    mutable std::atomic<int> writes = 0;
};

// Keyring calls and audits wait on the workers the application gives them, never on threads of their own.
TEST(LighthouseWorkers, KeyringCallsAndAuditsRunOnlyOnTheirWorkers) {
    // The workers and the scheduler run nothing until told to. With one worker for the keyring and
    // one for audits, the pending counts show where each job was queued, and the counters show
    // that it has not run early.
    auto scheduler = std::make_shared<ManualScheduler>();
    auto keyring = std::make_shared<testing::ManualWorker>();
    auto audits = std::make_shared<testing::ManualWorker>();
    auto store = std::make_shared<CountingKeyStore>();
    std::atomic<int> requests = 0;
    LighthouseAuditModel model(scheduler, kPage,
                               LighthouseAuditModel::clientAudit(audits,
                                                                 [&](const std::string&, std::stop_token) {
                                                                     ++requests;
                                                                     return LighthouseAnswer{"{}", 200};
                                                                 }),
                               LighthouseAuditModel::savedKey(store, keyring, scheduler));
    model.run();
    EXPECT_EQ(keyring->pendingCount(), 1u);
    EXPECT_EQ(store->reads, 0);
    keyring->runAll();
    EXPECT_EQ(store->reads, 1);
    // Delivers the key to the model, which in turn queues the audit on its own worker; the request
    // is made only when that worker runs.
    scheduler->runPending();
    EXPECT_EQ(model.usedSavedKey(), true);
    EXPECT_EQ(audits->pendingCount(), 1u);
    EXPECT_EQ(requests, 0);
    audits->runAll();
    EXPECT_EQ(requests, 1);
    scheduler->runPending();
    EXPECT_FALSE(model.loading());

    // Two levels: the outer optional tells whether the callback was called at all, the exception
    // pointer inside it whether the save failed. A null pointer means success.
    std::optional<std::exception_ptr> saved;
    savePageSpeedKey(store, keyring, scheduler, "key", [&](std::exception_ptr failure) { saved = failure; });
    EXPECT_EQ(keyring->pendingCount(), 1u);
    EXPECT_EQ(store->writes, 0);
    keyring->runAll();
    scheduler->runPending();
    EXPECT_EQ(store->writes, 1);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, nullptr);
}

TEST(PageSpeedKeyTrimming, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    // The third row has a no-break space, an em space and a line separator at its ends, which a
    // trim for ASCII alone would keep. The space within "ab c" stays, and text of nothing but
    // white space becomes empty.
    const std::vector<Case> cases = {
        {" abc \n", "abc"},
        {"\t\r\n ", ""},
        {"\u00A0\u2003ab c\u2028", "ab c"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmedPageSpeedKey(c.typed), c.stored) << c.typed;
}

}  // namespace LighthouseAuditModelTests
}  // namespace quiverleaf
