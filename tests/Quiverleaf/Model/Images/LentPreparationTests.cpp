// Slots, lanes and memory are lent: a preparation or measurement that outlasts the time its claim justifies gives
// up what another waits for, in virtual time, whatever its own process does meanwhile.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Images/ImageHelperLimits.h"
#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"
#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf {
namespace LentPreparationTests {

using namespace std::chrono_literals;
using testing::ManualScheduler;
using Lease = ImagePreparationQueue::Lease;
using Outcome = ImagePreparationQueue::Outcome<int>;

// Virtual time in which a hostile image's work holds its answer back until the queue stops it, as a helper that
// sleeps or burns answers only once it is killed; honest work answers at once.
class HoldingScheduler final : public Scheduler {
public:
    TimePoint now() const override { return inner.now(); }
    void post(std::function<void()> task) override {
        auto holding = std::exchange(holding_, std::nullopt);
        if (!holding || holding->stop_requested()) return inner.post(std::move(task));
        held_.push_back(std::make_unique<std::stop_callback<std::function<void()>>>(
            *holding, std::function<void()>([this, task] { inner.post(task); })));
    }
    ScheduledTask schedule(Duration delay, std::function<void()> task) override {
        return inner.schedule(delay, std::move(task));
    }
    // The work running now answers only once this is stopped.
    void holdUntilStopped(std::stop_token stop) { holding_ = std::move(stop); }

    ManualScheduler inner;

private:
    std::optional<std::stop_token> holding_;
    std::vector<std::unique_ptr<std::stop_callback<std::function<void()>>>> held_;
};

// What the application grants the process of a thumbnail's measurement.
const std::int64_t kMeasuringGrant = ImageHelperLimits::forMeasuring(512).grantedBytes;

struct Image {
    std::optional<Lease> known{};  // nothing: measured first, as `measured`
    Lease measured{};
    bool holdsWhileMeasured = false;
    bool holdsWhileDrawn = false;
};

class LentQueue {
public:
    int start(const Image& image) {
        const int number = static_cast<int>(answers.size());
        answers.emplace_back();
        stops.emplace_back();
        tries.emplace_back();
        auto operation = [this, number, image](std::stop_token stop) {
            ++tries[number];
            stops[number] = stop;
            if (image.holdsWhileDrawn) scheduler.holdUntilStopped(stop);
            else prepared.push_back(number);
            return number;
        };
        auto done = [this, number](Outcome outcome) { answers[number] = std::move(outcome); };
        if (image.known) {
            queue.run<int>(*image.known, operation, done);
        } else {
            queue.run<int>(
                kMeasuringGrant,
                [this, number, image](std::stop_token stop) {
                    if (image.holdsWhileMeasured) {
                        ++tries[number];
                        scheduler.holdUntilStopped(stop);
                    }
                    return image.measured;
                },
                operation, done);
        }
        scheduler.inner.runPending();
        return number;
    }
    void advance(std::chrono::milliseconds by) { scheduler.inner.advance(by); }
    bool stopped(int number) const { return stops[number].stop_requested(); }
    bool answeredWithItself(int number) const {
        return answers[number] && std::holds_alternative<int>(*answers[number]) && std::get<int>(*answers[number]) == number;
    }
    bool answeredTooCostly(int number) const {
        if (!answers[number] || !std::holds_alternative<std::exception_ptr>(*answers[number])) return false;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(*answers[number]));
        } catch (const ImageResourceError& error) {
            return error.errorCase() == ImageResourceError::Case::tooCostly;
        } catch (...) {
        }
        return false;
    }

    HoldingScheduler scheduler;
    ImagePreparationQueue queue{scheduler, [](std::function<void()> job) { job(); }, [] { return true; }};
    std::vector<std::optional<Outcome>> answers;
    std::vector<std::stop_token> stops;
    // Times its hostile work started.
    std::vector<int> tries;
    std::vector<int> prepared;
};

constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;

TEST(LentPreparation, AnOverdueHolderGivesUpWhatAnotherWaitsForAndWaitsAgainBehindIt) {
    constexpr std::int64_t kCostly = ImagePreparationQueue::kCheapBytes + 1;
    struct Row {
        const char* name;
        int holders;
        Image holder;
        Image newcomer;
        std::chrono::milliseconds allowance;
    };
    const Row rows[] = {
        {"a drawing slot", ImageResourcePolicy::kMaximumConcurrentRequests, {.known = Lease{}, .holdsWhileDrawn = true},
         {.known = Lease{}}, ImagePreparationQueue::kBaseAllowance},
        {"a measuring lane", ImagePreparationQueue::kMeasuringLanes, {.holdsWhileMeasured = true}, {},
         ImagePreparationQueue::kMeasuringAllowance},
        {"a costly lane", ImagePreparationQueue::kCostlyLanes, {.known = Lease::of(kCostly), .holdsWhileDrawn = true},
         {.known = Lease::of(kCostly)}, ImagePreparationQueue::allowanceFor(kCostly)},
        {"the memory budget", 1, {.known = Lease{0, kBudget}, .holdsWhileDrawn = true}, {.known = Lease{0, kBudget}},
         ImagePreparationQueue::kBaseAllowance},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LentQueue lent;
        lent.start(row.holder);
        lent.advance(row.allowance / 2);
        for (int holder = 1; holder < row.holders; ++holder) lent.start(row.holder);
        // The first outlasts its time, but nobody waits: it keeps what it holds.
        lent.advance(row.allowance / 2);
        EXPECT_EQ(lent.tries[0], 1);
        EXPECT_EQ(lent.queue.memoryHeld(), row.holders * (row.holder.known ? row.holder.known->memory : kMeasuringGrant));
        // One arrives: the first gives way at once, and starts again once the newcomer is done; the others, still
        // in their time, keep theirs.
        const int newcomer = lent.start(row.newcomer);
        EXPECT_TRUE(lent.answeredWithItself(newcomer));
        EXPECT_EQ(lent.tries[0], 2);
        EXPECT_FALSE(lent.answers[0].has_value());
        for (int holder = 1; holder < row.holders; ++holder) {
            EXPECT_EQ(lent.tries[holder], 1) << holder;
            EXPECT_FALSE(lent.answers[holder].has_value()) << holder;
        }
    }
}

// It is stopped and waits again with twice the time, twice; outlasting its time once more while another waits,
// it is answered tooCostly. Nobody waiting, it keeps what it holds however long it takes.
TEST(LentPreparation, AHolderOverdueEachTimeAnotherWaitsIsAnsweredTooCostly) {
    LentQueue lent;
    const Image wholeBudget{.known = Lease{0, kBudget}};
    Image hostile = wholeBudget;
    hostile.holdsWhileDrawn = true;
    lent.start(hostile);
    lent.advance(100s);
    EXPECT_FALSE(lent.stopped(0));
    for (int eviction = 0; eviction <= ImagePreparationQueue::kEvictions; ++eviction) {
        SCOPED_TRACE(eviction);
        if (eviction > 0) {
            lent.advance(ImagePreparationQueue::kBaseAllowance * (1 << eviction) - 1ms);
            const int early = lent.start(wholeBudget);
            EXPECT_FALSE(lent.answers[early].has_value()) << "it is still in its time";
            lent.advance(1ms);
            EXPECT_TRUE(lent.answeredWithItself(early));
        } else {
            EXPECT_TRUE(lent.answeredWithItself(lent.start(wholeBudget)));
        }
        EXPECT_EQ(lent.answeredTooCostly(0), eviction == ImagePreparationQueue::kEvictions);
    }
    EXPECT_EQ(lent.queue.memoryHeld(), 0);
}

// The memory granted to every image's process is counted, cheap or costly: what runs at once stays within it.
TEST(LentPreparation, EveryPreparationHoldsTheMemoryItsProcessIsGranted) {
    LentQueue lent;
    constexpr std::int64_t kGranted = std::int64_t{200} << 20;
    for (int number = 0; number < 4; ++number) lent.start({.known = Lease{0, kGranted}, .holdsWhileDrawn = true});
    EXPECT_EQ(lent.queue.active(), 2);
    EXPECT_EQ(lent.queue.memoryHeld(), 2 * kGranted);
}

// Measurements that sleep hold every measuring lane, none left idle for want of memory, and give them up
// together once their time is out.
TEST(LentPreparation, SleepingMeasurementsHoldEveryMeasuringLaneWithinTheBudget) {
    LentQueue lent;
    constexpr int kLanes = ImagePreparationQueue::kMeasuringLanes;
    for (int number = 0; number < 2 * kLanes; ++number) lent.start({.holdsWhileMeasured = true});
    auto measuredOnce = [&] { return static_cast<int>(std::count(lent.tries.begin(), lent.tries.end(), 1)); };
    EXPECT_EQ(measuredOnce(), kLanes);
    EXPECT_EQ(lent.queue.measuring(), kLanes);
    EXPECT_LE(lent.queue.memoryHeld(), kBudget);
    lent.advance(ImagePreparationQueue::kMeasuringAllowance);
    EXPECT_EQ(measuredOnce(), 2 * kLanes);
    EXPECT_LE(lent.queue.memoryHeld(), kBudget);
}

// The faults of untrusted images as the queue sees them, each beside what the page shows: small thumbnails
// after images that hold their slots or lanes drawing or measuring; a photo after two that hold the costly lanes;
// liars claiming the largest size. Honest work takes no virtual time here, so each is judged by the time the
// hostile ones are lent.
TEST(LentPreparation, WhatThePageShowsDrawsAsIfTheHostileImagesWereNotThere) {
    const auto thumbnailPNG = ImageHelperLimits::leaseFor(512, RasterHeader::preparationBytes("png", 64, 64, 512));
    const auto thumbnailSVG = ImageHelperLimits::leaseFor(512, ImageResourceBounds::svgPreparationBytes(512));
    const auto liar = ImageHelperLimits::leaseFor(512, ImageHelperLimits::largestUncheckedMeasurement());
    const auto photo = ImageHelperLimits::leaseFor(512, RasterHeader::preparationBytes("png", 6000, 4000, 512));
    struct Row {
        const char* name;
        int hostile;
        Image hostileImage;
        int honest;
        Image honestImage;
        std::chrono::milliseconds handedAfter;
        std::chrono::milliseconds bar;  // from being handed
    };
    const auto thumbnailBar = 1s;
    const Row rows[] = {
        {"12 thumbnails beside 4 SVGs that burn", 4, {.known = thumbnailSVG, .holdsWhileDrawn = true}, 12,
         {.known = thumbnailPNG}, 0ms, thumbnailBar},
        {"12 thumbnails beside 8 SVGs that sleep", 8, {.known = thumbnailSVG, .holdsWhileDrawn = true}, 12,
         {.known = thumbnailPNG}, 0ms, thumbnailBar},
        {"12 thumbnails beside 8 PNGs that sleep", 8, {.known = thumbnailPNG, .holdsWhileDrawn = true}, 12,
         {.known = thumbnailPNG}, 0ms, thumbnailBar},
        {"12 TIFF thumbnails beside 8 TIFFs that sleep while measured", 8,
         {.measured = thumbnailPNG, .holdsWhileMeasured = true}, 12, {.measured = thumbnailPNG}, 0ms, thumbnailBar},
        {"a 24-megapixel photo handed after two lane holders", 2, {.measured = liar, .holdsWhileDrawn = true}, 1,
         {.known = photo}, 3s, 20s},
        {"12 thumbnails beside three liars", 3, {.measured = liar, .holdsWhileDrawn = true}, 12,
         {.known = thumbnailPNG}, 0ms, thumbnailBar},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LentQueue lent;
        for (int number = 0; number < row.hostile; ++number) lent.start(row.hostileImage);
        lent.advance(row.handedAfter);
        const auto handed = lent.scheduler.now();
        std::vector<int> honest;
        for (int number = 0; number < row.honest; ++number) honest.push_back(lent.start(row.honestImage));
        auto allDrawn = [&] {
            return std::all_of(honest.begin(), honest.end(), [&](int number) { return lent.answeredWithItself(number); });
        };
        while (!allDrawn() && lent.scheduler.now() - handed <= row.bar) {
            lent.advance(10ms);
            EXPECT_LE(lent.queue.memoryHeld(), kBudget);
        }
        EXPECT_TRUE(allDrawn()) << "not drawn within the bar";
    }
}

}  // namespace LentPreparationTests
}  // namespace quiverleaf
