#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf {
namespace ImagePreparationQueueTests {

using testing::ManualScheduler;
using Outcome = ImagePreparationQueue::Outcome<int>;

// Jobs handed to the executor wait until the test runs them, on the test's own thread.
struct FakeExecutor {
    std::deque<std::function<void()>> jobs;

    ImagePreparationQueue::Executor executor() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    // Runs the job handed over `index`-th among those still waiting.
    void run(std::size_t index) {
        auto job = std::move(jobs.at(index));
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(index));
        job();
    }
};

class ImagePreparationQueueTest : public ::testing::Test {
protected:
    // Starts preparation `number`, which records that it ran and returns its number.
    ImagePreparationQueue::Ticket start(int number) {
        answers.resize(std::max<std::size_t>(answers.size(), number + 1));
        return queue.run<int>(
            [this, number] {
                ran.push_back(number);
                if (whileRunning) whileRunning(number);
                if (number < 0) throw ImageResourceError::unsupportedImage();
                return number;
            },
            [this, number](Outcome outcome) { answers[number].push_back(std::move(outcome)); });
    }
    // As start(), measured first: it says it allocates `bytes`, or fails to measure when `bytes` is negative.
    ImagePreparationQueue::Ticket startMeasured(int number, std::int64_t bytes) {
        answers.resize(std::max<std::size_t>(answers.size(), number + 1));
        return queue.run<int>(
            [this, number, bytes] {
                measured.push_back(number);
                if (bytes < 0) throw ImageResourceError::unsupportedImage();
                return bytes;
            },
            [this, number] {
                ran.push_back(number);
                return number;
            },
            [this, number](Outcome outcome) { answers[number].push_back(std::move(outcome)); });
    }
    // As start(), its bytes known at its start: nothing is measured.
    ImagePreparationQueue::Ticket startKnown(int number, std::int64_t bytes) {
        answers.resize(std::max<std::size_t>(answers.size(), number + 1));
        return queue.run<int>(
            bytes,
            [this, number](std::stop_token) {
                ran.push_back(number);
                return number;
            },
            [this, number](Outcome outcome) { answers[number].push_back(std::move(outcome)); });
    }
    // Runs the job handed to the executor `index`-th among those still waiting there, then its answer.
    void runJob(std::size_t index) {
        executor.run(index);
        scheduler.runPending();
    }
    bool answeredWith(int number, int value) const {
        return answers[number].size() == 1 && std::holds_alternative<int>(answers[number][0]) &&
               std::get<int>(answers[number][0]) == value;
    }
    bool cancelled(int number) const {
        if (answers[number].size() != 1 || !std::holds_alternative<std::exception_ptr>(answers[number][0])) return false;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(answers[number][0]));
        } catch (const quiverbed::CancellationError&) {
            return true;
        } catch (...) {
        }
        return false;
    }

    ManualScheduler scheduler;
    FakeExecutor executor;
    ImagePreparationQueue queue{scheduler, executor.executor()};
    std::vector<int> ran;
    std::vector<int> measured;
    std::function<void(int)> whileRunning;
    std::vector<std::vector<Outcome>> answers;
};

TEST_F(ImagePreparationQueueTest, AFifthPreparationWaitsAndWaitersStartInArrivalOrder) {
    for (int i = 0; i < 6; ++i) start(i);
    EXPECT_EQ(executor.jobs.size(), 4u);
    EXPECT_EQ(queue.active(), 4);
    EXPECT_EQ(queue.waiting(), 2u);

    runJob(1);
    EXPECT_TRUE(answeredWith(1, 1));
    EXPECT_EQ(queue.active(), 4);
    runJob(0);
    runJob(0);  // the earliest still waiting there was preparation 2
    EXPECT_EQ(ran, (std::vector<int>{1, 0, 2}));
    while (!executor.jobs.empty()) runJob(0);
    EXPECT_EQ(ran, (std::vector<int>{1, 0, 2, 3, 4, 5}));
    EXPECT_EQ(queue.active(), 0);
}

TEST_F(ImagePreparationQueueTest, CancellingAWaitingCallerAnswersItAtOnceAndKeepsTheOrder) {
    for (int i = 0; i < 4; ++i) start(i);
    start(4);
    auto fifth = start(5);
    start(6);
    fifth.cancel();
    EXPECT_TRUE(cancelled(5));
    EXPECT_EQ(queue.active(), 4);
    EXPECT_EQ(queue.waiting(), 2u);

    runJob(0);
    runJob(0);
    runJob(2);  // preparation 4 took the first free slot
    runJob(2);  // and 6 the next one
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 4, 6}));
    fifth.cancel();
    EXPECT_EQ(answers[5].size(), 1u);
}

TEST_F(ImagePreparationQueueTest, CancellingARunningPreparationDiscardsItsResultWhenItReturns) {
    auto first = start(0);
    for (int i = 1; i < 5; ++i) start(i);
    whileRunning = [&](int number) {
        if (number != 0) return;
        first.cancel();
        EXPECT_TRUE(answers[0].empty());  // not answered while it runs: its slot stays held
        EXPECT_EQ(queue.waiting(), 1u);
    };
    runJob(0);
    EXPECT_EQ(ran, (std::vector<int>{0}));
    EXPECT_TRUE(cancelled(0));
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_EQ(queue.active(), 4);
    EXPECT_EQ(executor.jobs.size(), 4u);
}

TEST_F(ImagePreparationQueueTest, CancellingARunningPreparationRequestsItsStop) {
    // The operation sees the stop while it runs, so it can end its work (the image helper) at once.
    std::optional<bool> stopSeen;
    answers.resize(2);
    ImagePreparationQueue::Ticket ticket;
    ticket = queue.run<int>(
        nullptr,
        [&](std::stop_token stop) {
            EXPECT_FALSE(stop.stop_requested());
            ticket.cancel();
            stopSeen = stop.stop_requested();
            return 1;
        },
        [this](Outcome outcome) { answers[0].push_back(std::move(outcome)); });
    auto other = queue.run<int>(nullptr, [](std::stop_token stop) { return stop.stop_requested() ? -1 : 2; },
                                [this](Outcome outcome) { answers[1].push_back(std::move(outcome)); });
    runJob(0);
    EXPECT_EQ(stopSeen, true);
    EXPECT_TRUE(cancelled(0));
    runJob(0);
    EXPECT_TRUE(answeredWith(1, 2));  // the stop belongs to the cancelled preparation alone
}

TEST_F(ImagePreparationQueueTest, ACallerCancelledAfterItsSlotWasHandedOverDoesNotRun) {
    for (int i = 0; i < 5; ++i) start(i);
    auto sixth = start(5);
    start(6);
    runJob(0);  // 0 done; 4 now holds a slot, queued on the executor
    runJob(0);  // 1 done; 5 now holds a slot
    sixth.cancel();
    EXPECT_TRUE(answers[5].empty());
    runJob(3);  // the job of 5: skipped, its slot goes straight to 6
    EXPECT_TRUE(cancelled(5));
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 5), 0);
    EXPECT_EQ(queue.active(), 4);
    EXPECT_EQ(executor.jobs.size(), 4u);
}

TEST_F(ImagePreparationQueueTest, ErrorsReachTheCallerAndFreeTheSlot) {
    answers.resize(1);
    queue.run<int>([]() -> int { throw ImageResourceError::unsupportedImage(); },
                   [this](Outcome outcome) { answers[0].push_back(std::move(outcome)); });
    runJob(0);
    ASSERT_EQ(answers[0].size(), 1u);
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(answers[0][0])), ImageResourceError);
    EXPECT_EQ(queue.active(), 0);
}

// Costly images, true or false, hold at most two of the four slots: the cheap ones are prepared in the other two
// while the costly ones take their time.
TEST_F(ImagePreparationQueueTest, CostlyPreparationsHoldAtMostTwoOfTheFourSlots) {
    constexpr std::int64_t kCheap = ImagePreparationQueue::kCheapBytes;
    for (int number = 0; number < 4; ++number) startKnown(number, kCheap + 1);
    for (int number = 4; number < 10; ++number) startKnown(number, kCheap);
    EXPECT_EQ(queue.costlyActive(), 2);
    EXPECT_EQ(queue.active(), 4);  // two costly ones and two cheap ones preparing
    ASSERT_EQ(executor.jobs.size(), 4u);
    // The two costly ones take their time (helpers that sleep); every cheap one is prepared meanwhile.
    std::vector<std::function<void()>> costly(std::make_move_iterator(executor.jobs.begin()),
                                              std::make_move_iterator(executor.jobs.begin() + 2));
    executor.jobs.erase(executor.jobs.begin(), executor.jobs.begin() + 2);
    while (!executor.jobs.empty()) {
        EXPECT_LE(executor.jobs.size(), 2u);
        runJob(0);
    }
    for (int number = 4; number < 10; ++number) EXPECT_TRUE(answeredWith(number, number)) << number;
    EXPECT_EQ(queue.active(), 2);
    EXPECT_TRUE(answers[2].empty() && answers[3].empty());
    for (auto& job : costly) {
        job();
        scheduler.runPending();
    }
    EXPECT_TRUE(answeredWith(0, 0) && answeredWith(1, 1));
    while (!executor.jobs.empty()) runJob(0);
    EXPECT_TRUE(answeredWith(2, 2) && answeredWith(3, 3));
    EXPECT_EQ(queue.active(), 0);
    EXPECT_EQ(queue.costlyActive(), 0);
    EXPECT_EQ(queue.memoryHeld(), 0);
}

// Measurements that take their time (helpers that sleep or crawl while they read a header) hold lanes of their
// own, never the slots: preparations whose bytes are known are prepared beside them, and a fifth measurement
// waits for a lane.
TEST_F(ImagePreparationQueueTest, MeasurementsHoldLanesOfTheirOwnNotTheSlots) {
    for (int number = 0; number < 5; ++number) startMeasured(number, 0);
    EXPECT_EQ(queue.measuring(), ImagePreparationQueue::kMeasuringLanes);
    EXPECT_EQ(queue.active(), 0);
    ASSERT_EQ(executor.jobs.size(), 4u);
    for (int number = 5; number < 9; ++number) startKnown(number, 0);
    EXPECT_EQ(queue.active(), 4);
    ASSERT_EQ(executor.jobs.size(), 8u);
    while (executor.jobs.size() > 4) runJob(4);
    for (int number = 5; number < 9; ++number) EXPECT_TRUE(answeredWith(number, number)) << number;
    EXPECT_TRUE(measured.empty());
    runJob(0);  // the first measurement ends: its lane goes to the fifth, and it is prepared in a slot
    EXPECT_EQ(measured, (std::vector<int>{0}));
    EXPECT_EQ(queue.measuring(), 4);
    EXPECT_EQ(queue.active(), 1);
    while (!executor.jobs.empty()) runJob(0);
    for (int number = 0; number < 5; ++number) EXPECT_TRUE(answeredWith(number, number)) << number;
    EXPECT_EQ(queue.measuring(), 0);
    EXPECT_EQ(queue.active(), 0);
}

// Costly preparations share their budget in arrival order; one larger than the budget runs alone among them.
TEST_F(ImagePreparationQueueTest, CostlyPreparationsStartOnceTheirMemoryFitsAndInArrivalOrder) {
    constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;
    startMeasured(0, kBudget / 2);
    startMeasured(1, kBudget / 2 + 1);  // does not fit beside the first
    startMeasured(2, 2 * kBudget);      // runs alone
    for (int i = 0; i < 3; ++i) runJob(0);
    EXPECT_EQ(queue.active(), 1);  // the waiting ones hold no slot
    ASSERT_EQ(executor.jobs.size(), 1u);
    EXPECT_EQ(queue.memoryHeld(), kBudget / 2);
    runJob(0);
    EXPECT_EQ(queue.memoryHeld(), kBudget / 2 + 1);
    runJob(0);
    EXPECT_EQ(queue.memoryHeld(), 2 * kBudget);
    runJob(0);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queue.memoryHeld(), 0);
}

// A costly preparation whose lane and memory came while the slots were taken waits for the next slot ahead of
// the preparations that arrived after it; cancelled there, it gives its lane and memory back.
TEST_F(ImagePreparationQueueTest, ACostlyPreparationWaitsForASlotAheadOfLaterArrivals) {
    constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;
    for (const bool cancelledAhead : {false, true}) {
        SCOPED_TRACE(cancelledAhead ? "cancelled while it waits ahead" : "prepared next");
        ManualScheduler ownScheduler;
        FakeExecutor ownExecutor;
        ImagePreparationQueue own{ownScheduler, ownExecutor.executor()};
        std::vector<int> order;
        std::vector<bool> answered(7);
        auto startOwn = [&](int number, std::int64_t bytes) {
            return own.run<int>(
                bytes,
                [&, number](std::stop_token) {
                    order.push_back(number);
                    return number;
                },
                [&, number](Outcome) { answered[number] = true; });
        };
        auto runOwn = [&](std::size_t index) {
            ownExecutor.run(index);
            ownScheduler.runPending();
        };
        startOwn(0, kBudget / 2);
        auto large = startOwn(1, kBudget);  // does not fit beside the first
        auto ahead = startOwn(2, kBudget / 4);  // waits for a lane
        for (int number = 3; number < 7; ++number) startOwn(number, 0);
        ASSERT_EQ(ownExecutor.jobs.size(), 4u);  // 0, 3, 4 and 5 preparing
        EXPECT_EQ(own.waiting(), 1u);
        large.cancel();  // its lane goes to 2, whose bytes fit beside 0's
        EXPECT_TRUE(answered[1]);
        EXPECT_EQ(own.costlyActive(), 2);
        EXPECT_EQ(own.memoryHeld(), kBudget / 2 + kBudget / 4);
        EXPECT_EQ(own.waiting(), 2u);
        if (cancelledAhead) {
            ahead.cancel();
            EXPECT_TRUE(answered[2]);
            EXPECT_EQ(own.costlyActive(), 1);
            EXPECT_EQ(own.memoryHeld(), kBudget / 2);
            EXPECT_EQ(own.waiting(), 1u);
        }
        runOwn(1);  // 3's preparation ends: its slot goes to 2, or to 6 once 2 is gone
        EXPECT_EQ(own.active(), 4);
        EXPECT_EQ(own.waiting(), cancelledAhead ? 0u : 1u);
        runOwn(3);  // the job that slot started
        EXPECT_EQ(order, cancelledAhead ? std::vector<int>({3, 6}) : std::vector<int>({3, 2}));
        while (!ownExecutor.jobs.empty()) runOwn(0);
        EXPECT_EQ(order.size(), cancelledAhead ? 5u : 6u);
        EXPECT_EQ(own.active(), 0);
        EXPECT_EQ(own.costlyActive(), 0);
        EXPECT_EQ(own.memoryHeld(), 0);
    }
}

// A measuring process holds its grant from the start of its measurement: a measurement that does not fit in the
// budget waits for it with a lane free. The process that goes on to draw keeps its grant, the larger one, until
// the drawing ends, and the waiting measurement waits on; one that ends with its measurement gives its grant to
// the waiting measurement, and its drawing waits for memory of its own.
TEST_F(ImagePreparationQueueTest, MeasuringProcessesHoldTheirMemoryUntilTheyEnd) {
    constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;
    constexpr std::int64_t kMeasuring = kBudget * 5 / 16;
    constexpr std::int64_t kCheap = ImagePreparationQueue::kCheapBytes;
    struct Case {
        const char* name;
        ImagePreparationQueue::Lease drawing;
        bool drawnByTheMeasuringProcess;
    };
    const Case cases[] = {
        {"cheap, needing less", {kCheap, kMeasuring / 2}, true},
        {"cheap, needing more", {kCheap, kMeasuring + 1}, false},
        {"costly", {kCheap + 1, kMeasuring / 2}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ImagePreparationQueue::measuringProcessDraws(test.drawing, kMeasuring),
                  test.drawnByTheMeasuringProcess);
        ManualScheduler ownScheduler;
        FakeExecutor ownExecutor;
        ImagePreparationQueue own{ownScheduler, ownExecutor.executor()};
        std::vector<std::string> steps;
        std::vector<bool> answered(4);
        for (int number = 0; number < 4; ++number) {
            own.run<int>(
                kMeasuring,
                [&, number](std::stop_token) {
                    steps.push_back("measured " + std::to_string(number));
                    return test.drawing;
                },
                [&, number](std::stop_token) {
                    steps.push_back("drawn " + std::to_string(number));
                    return number;
                },
                [&, number](Outcome) { answered[number] = true; });
        }
        auto runOwn = [&](std::size_t index) {
            ownExecutor.run(index);
            ownScheduler.runPending();
        };
        EXPECT_EQ(own.measuring(), 4);
        ASSERT_EQ(ownExecutor.jobs.size(), 3u);  // the fourth measurement waits for memory
        EXPECT_EQ(own.memoryHeld(), 3 * kMeasuring);
        runOwn(0);
        ASSERT_EQ(ownExecutor.jobs.size(), 3u);
        EXPECT_EQ(own.memoryHeld(), 3 * kMeasuring);
        runOwn(2);  // what the first measurement's end started
        EXPECT_EQ(steps, (std::vector<std::string>{"measured 0", test.drawnByTheMeasuringProcess ? "drawn 0"
                                                                                                : "measured 3"}));
        while (!ownExecutor.jobs.empty()) runOwn(0);
        EXPECT_EQ(answered, std::vector<bool>(4, true));
        EXPECT_EQ(steps.size(), 8u);
        EXPECT_EQ(own.memoryHeld(), 0);
    }
}

TEST_F(ImagePreparationQueueTest, AFailedMeasurementIsTheAnswerAndTheOperationNeverRuns) {
    startMeasured(0, -1);
    runJob(0);
    ASSERT_EQ(answers[0].size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(answers[0][0]));
    EXPECT_FALSE(cancelled(0));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(executor.jobs.empty());
    EXPECT_EQ(queue.active(), 0);
}

TEST_F(ImagePreparationQueueTest, CancellingACallerWaitingInTheCostlyLaneLetsTheNextStart) {
    constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;
    startKnown(0, kBudget);
    auto big = startKnown(1, kBudget);   // waits for memory, holding the second lane
    auto third = startKnown(2, kBudget);  // waits for a lane
    startKnown(3, 0);
    ASSERT_EQ(executor.jobs.size(), 2u);  // the first costly one and the cheap one
    third.cancel();
    EXPECT_TRUE(cancelled(2));
    big.cancel();
    EXPECT_TRUE(cancelled(1));
    EXPECT_EQ(queue.costlyActive(), 1);
    runJob(1);
    runJob(0);
    EXPECT_EQ(ran, (std::vector<int>{3, 0}));
    EXPECT_EQ(queue.active(), 0);
    EXPECT_EQ(queue.costlyActive(), 0);
    EXPECT_EQ(queue.memoryHeld(), 0);
}

// A preparation that ran out of time while the machine was busy is tried again once it is quiet, holding no
// slot meanwhile; one that runs out of time every time is answered with its error in the end. On a quiet
// machine the load does not explain it: it is answered at once.
TEST_F(ImagePreparationQueueTest, APreparationOutOfTimeOnABusyMachineIsTriedAgainOnceItIsQuiet) {
    bool quiet = false;
    ImagePreparationQueue waiting{scheduler, executor.executor(), [&] { return quiet; }};
    struct Row {
        const char* name;
        bool busyWhenItFails;
        int failures;
        int tries;
        bool drawn;
    };
    const Row rows[] = {
        {"once, on a busy machine", true, 1, 2, true},
        {"every time, on a busy machine", true, 100, ImagePreparationQueue::kRetries + 1, false},
        {"on a quiet machine", false, 1, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int tries = 0;
        std::vector<Outcome> outcome;
        waiting.run<int>(
            [&] {
                if (++tries <= row.failures) {
                    quiet = !row.busyWhenItFails;
                    throw ImagePreparationQueue::RetryWhenQuiet(
                        std::make_exception_ptr(ImageResourceError::tooCostly()));
                }
                return 7;
            },
            [&](Outcome answer) { outcome.push_back(std::move(answer)); });
        runJob(0);
        EXPECT_EQ(outcome.empty(), row.busyWhenItFails);
        EXPECT_EQ(waiting.active(), 0);
        if (row.busyWhenItFails) {
            scheduler.advance(std::chrono::seconds(20));  // busy seconds: not tried again
            EXPECT_TRUE(executor.jobs.empty());
        }
        while (outcome.empty()) {
            quiet = true;
            scheduler.advance(std::chrono::seconds(5));
            if (!executor.jobs.empty()) runJob(0);
        }
        ASSERT_EQ(outcome.size(), 1u);
        EXPECT_EQ(tries, row.tries);
        if (row.drawn) {
            EXPECT_TRUE(std::holds_alternative<int>(outcome[0]));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome[0]));
            EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(outcome[0])), ImageResourceError);
        }
        EXPECT_EQ(waiting.active(), 0);
    }
    // A machine that stays busy: tried again after half a minute all the same.
    quiet = false;
    int tries = 0;
    std::vector<Outcome> outcome;
    waiting.run<int>(
        [&] {
            if (++tries == 1) {
                throw ImagePreparationQueue::RetryWhenQuiet(std::make_exception_ptr(ImageResourceError::tooCostly()));
            }
            return 8;
        },
        [&](Outcome answer) { outcome.push_back(std::move(answer)); });
    runJob(0);
    scheduler.advance(std::chrono::seconds(40));
    ASSERT_EQ(executor.jobs.size(), 1u);
    runJob(0);
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<int>(outcome[0]));
}

// The load is read only for a preparation that ran out of time: reading it for every image would cost each one a
// file's open, read and close.
TEST_F(ImagePreparationQueueTest, OnlyAPreparationOutOfTimeAsksWhetherTheMachineIsQuiet) {
    bool asked = false;
    ImagePreparationQueue queue{scheduler, executor.executor(), [&] {
                                    asked = true;
                                    return true;
                                }};
    std::vector<Outcome> outcome;
    auto done = [&](Outcome answer) { outcome.push_back(std::move(answer)); };
    queue.run<int>([] { return 7; }, done);
    queue.run<int>([]() -> int { throw ImageResourceError::tooCostly(); }, done);
    queue.run<int>([]() -> std::int64_t { throw ImageResourceError::tooCostly(); }, [] { return 8; }, done);
    while (!executor.jobs.empty()) runJob(0);
    ASSERT_EQ(outcome.size(), 3u);
    EXPECT_FALSE(asked);
    queue.run<int>(
        []() -> int {
            throw ImagePreparationQueue::RetryWhenQuiet(std::make_exception_ptr(ImageResourceError::tooCostly()));
        },
        done);
    runJob(0);
    EXPECT_TRUE(asked);
    ASSERT_EQ(outcome.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(outcome[3]));
}

TEST_F(ImagePreparationQueueTest, MeasurementsSeeTheStopOfTheirCallerAndTheQueuesEndStopsWhatRuns) {
    auto own = std::make_unique<ImagePreparationQueue>(scheduler, executor.executor());
    answers.resize(3);
    std::vector<std::optional<bool>> stops(3);  // what each saw of its stop, once it ran
    std::vector<ImagePreparationQueue::Ticket> tickets;
    std::function<void()> whileMeasuring;
    auto measuring = [&](int number) {
        return [&, number](std::stop_token stop) {
            whileMeasuring();
            stops[number] = stop.stop_requested();
            return ImagePreparationQueue::Lease::of(1);
        };
    };
    auto preparing = [&](int number) {
        return [&, number](std::stop_token stop) {
            stops[number] = stop.stop_requested();
            return number;
        };
    };
    auto done = [this](int number) {
        return [this, number](Outcome outcome) { answers[number].push_back(std::move(outcome)); };
    };
    tickets.push_back(own->run<int>(measuring(0), preparing(0), done(0)));
    tickets.push_back(own->run<int>(measuring(1), preparing(1), done(1)));
    tickets.push_back(own->run<int>(nullptr, preparing(2), done(2)));
    // Its caller cancels while it measures: the measurement sees the stop (and ends its helper).
    whileMeasuring = [&] { tickets[0].cancel(); };
    runJob(0);
    EXPECT_EQ(stops[0], true);
    EXPECT_TRUE(cancelled(0));
    // The queue ends while the second measures and the third waits on the executor.
    whileMeasuring = [&] { own.reset(); };
    runJob(0);
    EXPECT_EQ(stops[1], true);
    runJob(0);
    EXPECT_EQ(stops[2], std::nullopt);
    // Nobody is answered after the queue's end.
    EXPECT_TRUE(answers[1].empty());
    EXPECT_TRUE(answers[2].empty());
}

}  // namespace ImagePreparationQueueTests
}  // namespace quiverleaf
