#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"

#include <set>
#include <thread>

#include <cstdlib>

#include "Quiverleaf/Model/Foundation/ConcurrencySlots.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Model/Foundation/MemoryBudget.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"

namespace quiverleaf {

namespace {

// How often a preparation waiting to be tried again asks whether the machine is quiet, and how long it waits
// at most: a machine that stays busy draws it later all the same.
constexpr std::chrono::seconds kQuietCheck{2};
constexpr std::chrono::seconds kLongestQuietWait{30};

}  // namespace

struct ImagePreparationQueue::Job {
    enum class Phase {
        waitingToMeasure,
        waitingForMeasuringMemory,
        measuring,
        waitingForSlot,
        waitingForLane,
        waitingForMemory,
        waitingForSlotAhead,
        preparing,
        waitingForQuiet
    };

    // Answers nothing when it failed: the error is then the answer. None when the claim was known at the start.
    std::function<std::optional<Lease>(std::stop_token)> measure;
    std::function<void(std::stop_token)> work;
    // Whether the measurement or operation that just ended asks to be tried again; the next try drops its answer.
    std::function<bool()> retryWanted;
    std::function<void(bool cancelled, std::exception_ptr instead)> finish;
    std::atomic<bool> cancelled = false;  // read by the worker
    std::stop_source stop;
    bool answered = false;
    Phase phase = Phase::waitingForSlot;
    // What it holds: a measuring lane while it measures; its memory and a slot while it prepares, a costly one
    // its lane too; each from the moment it is granted.
    bool holdsMeasuringLane = false;
    bool holdsSlot = false;
    bool holdsLane = false;
    bool holdsMemory = false;
    std::int64_t memoryHeld = 0;
    int retries = 0;
    std::optional<ConcurrencySlots::WaiterID> waiter;
    std::optional<MemoryBudget::WaiterID> memoryWaiter;
    ScheduledTask quietCheck;
    std::chrono::seconds waitedForQuiet{0};
    Lease lease;
    // What the process that measures is granted; nothing for a measurement made without a process.
    std::int64_t measuringMemory = 0;
    // Its time ran out while it measured or prepared: what it holds goes to the next who waits for it.
    ScheduledTask timeRunsOut;
    bool overdue = false;
    Clock::TimePoint startedAt;
    // Stopped to free what it held: once its worker returns it waits again, or, once too often, is answered.
    bool evicted = false;
    bool givenUp = false;
    int evictions = 0;
};

struct ImagePreparationQueue::State : std::enable_shared_from_this<State> {
    State(Scheduler& scheduler, Executor executor, Quiet quiet)
        : scheduler(scheduler), executor(std::move(executor)), quiet(std::move(quiet)) {}

    Scheduler& scheduler;
    Executor executor;
    Quiet quiet;
    ConcurrencySlots measuringLanes{kMeasuringLanes};
    ConcurrencySlots slots{ImageResourcePolicy::kMaximumConcurrentRequests};
    ConcurrencySlots costlyLanes{kCostlyLanes};
    MemoryBudget memory{kMemoryBudgetBytes};
    // Measuring or preparing on the executor.
    std::set<std::shared_ptr<Job>> running;
    bool reclaiming = false;

    void stopRunning() {
        for (const auto& job : running) {
            job->cancelled = true;
            job->stop.request_stop();
        }
    }

    void begin(const std::shared_ptr<Job>& job) {
        if (job->measure) return waitToMeasure(job);
        admit(job);
    }

    // A measurement holds a lane of its own, never one of the slots the preparations share: what measures
    // slowly, or not at all, holds up only the other measurements.
    void waitToMeasure(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingToMeasure;
        auto waiter = measuringLanes.acquire([weak = weak_from_this(), job] {
            job->holdsMeasuringLane = true;
            if (auto self = weak.lock()) self->waitForMeasuringMemory(job);
        });
        waits(job, waiter);
    }

    // With its lane, the memory of the process that measures, ahead of the costly preparations as a cheap one.
    void waitForMeasuringMemory(const std::shared_ptr<Job>& job) {
        if (job->measuringMemory <= 0) return measure(job);
        job->phase = Job::Phase::waitingForMeasuringMemory;
        auto waiter = memory.acquireAhead(job->measuringMemory, [weak = weak_from_this(), job] {
            job->holdsMemory = true;
            job->memoryHeld = job->measuringMemory;
            if (auto self = weak.lock()) self->measure(job);
        });
        if (!waiter) return;
        job->memoryWaiter = waiter;
        reclaim();
    }

    void waits(const std::shared_ptr<Job>& job, std::optional<ConcurrencySlots::WaiterID> waiter) {
        if (!waiter) return;
        job->waiter = waiter;
        reclaim();
    }

    // The time its claim justifies, from the moment it holds what it needs, twice as long after each eviction.
    void startClock(const std::shared_ptr<Job>& job, std::chrono::milliseconds allowance) {
        job->overdue = false;
        job->startedAt = scheduler.now();
        // Weak: a job answered, or a queue ended, is not kept alive (nor its helper) until the clock would run out.
        std::weak_ptr<Job> timed = job;
        job->timeRunsOut = scheduler.schedule(allowance * (1 << job->evictions), [weak = weak_from_this(), timed] {
            auto job = timed.lock();
            auto self = weak.lock();
            if (!job || !self) return;
            job->overdue = true;
            self->reclaim();
        });
    }

    void stopClock(Job& job) {
        job.timeRunsOut.cancel();
        job.overdue = false;
    }

    bool anotherWaitsFor(const Job& job) const {
        return (job.holdsMeasuringLane && measuringLanes.waiting() > 0) || (job.holdsSlot && slots.waiting() > 0) ||
               (job.holdsLane && costlyLanes.waiting() > 0) || (job.holdsMemory && memory.waiting() > 0);
    }

    // Overdue ones, the longest running first, give up what another waits for. What they give up is handed on
    // at once, which may queue other waiters: those are seen by the same loop.
    void reclaim() {
        if (reclaiming) return;
        reclaiming = true;
        while (true) {
            std::shared_ptr<Job> longest;
            for (const auto& job : running) {
                if (!job->overdue || job->evicted || job->cancelled || !anotherWaitsFor(*job)) continue;
                if (!longest || job->startedAt < longest->startedAt) longest = job;
            }
            if (!longest) break;
            evict(*longest);
        }
        reclaiming = false;
    }

    // Stopped on this thread (its helper ends at once); it keeps its place among the running until its worker
    // returns, but holds nothing from now on.
    void evict(Job& job) {
        job.evicted = true;
        job.givenUp = job.evictions >= kEvictions;
        ++job.evictions;
        stopClock(job);
        job.stop.request_stop();
        releaseHeld(job);
    }

    void measure(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::measuring;
        startClock(job, kMeasuringAllowance);
        running.insert(job);
        Scheduler* home = &scheduler;
        executor([job, home, weak = weak_from_this()] {
            // Cancelled after its lane was handed over but before it ran: nothing is measured.
            std::optional<Lease> lease;
            if (!job->cancelled) lease = job->measure(job->stop.get_token());
            home->post([job, weak, lease] {
                if (auto self = weak.lock()) self->measured(job, lease);
            });
        });
    }

    void measured(const std::shared_ptr<Job>& job, std::optional<Lease> lease) {
        running.erase(job);
        stopClock(*job);
        // The process that measured and goes on to draw keeps its memory, which now counts for the drawing.
        const bool drawsOn = !job->cancelled && !job->evicted && lease && job->holdsMemory &&
                             measuringProcessDraws(*lease, job->measuringMemory);
        if (drawsOn) {
            job->holdsMeasuringLane = false;
            measuringLanes.release();
            job->lease = *lease;
            return waitForSlot(job);
        }
        releaseHeld(*job);
        if (!job->cancelled && job->evicted) return waitAgain(job);
        if (job->cancelled || !lease) {
            if (!job->cancelled && retryLater(job)) return;
            answer(*job, job->cancelled);
            return;
        }
        job->lease = *lease;
        admit(job);
    }

    // Behind those that waited meanwhile, or answered tooCostly when it was evicted once too often.
    void waitAgain(const std::shared_ptr<Job>& job) {
        job->evicted = false;
        job->stop = std::stop_source();
        if (job->givenUp) {
            job->givenUp = false;
            job->evictions = 0;
            if (waitForQuiet(job)) return;
            return answer(*job, false, std::make_exception_ptr(ImageResourceError::tooCostly()));
        }
        if (job->phase == Job::Phase::measuring) return waitToMeasure(job);
        admit(job);
    }

    // A cheap preparation waits for its memory, then a slot; a costly one for its lane and memory first, without
    // a slot, and then takes one ahead of those that arrived after it.
    void admit(const std::shared_ptr<Job>& job) {
        if (job->lease.bytes <= kCheapBytes) return waitForMemory(job);
        waitForLane(job);
    }

    void waitForSlot(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForSlot;
        auto waiter = slots.acquire([weak = weak_from_this(), job] {
            job->holdsSlot = true;
            if (auto self = weak.lock()) self->prepare(job);
        });
        waits(job, waiter);
    }

    void waitForLane(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForLane;
        auto waiter = costlyLanes.acquire([weak = weak_from_this(), job] {
            job->holdsLane = true;
            if (auto self = weak.lock()) self->waitForMemory(job);
        });
        waits(job, waiter);
    }

    void waitForMemory(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForMemory;
        // A cheap one waits ahead of the costly ones: a costly one waiting for room holds up no thumbnail that fits.
        auto granted = [weak = weak_from_this(), job] {
            job->holdsMemory = true;
            job->memoryHeld = job->lease.memory;
            auto self = weak.lock();
            if (!self) return;
            if (job->holdsLane) return self->waitForSlotAhead(job);
            self->waitForSlot(job);
        };
        auto waiter = job->holdsLane ? memory.acquire(job->lease.memory, std::move(granted))
                                     : memory.acquireAhead(job->lease.memory, std::move(granted));
        if (!waiter) return;
        job->memoryWaiter = waiter;
        reclaim();
    }

    void waitForSlotAhead(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForSlotAhead;
        auto waiter = slots.acquireAhead([weak = weak_from_this(), job] {
            job->holdsSlot = true;
            if (auto self = weak.lock()) self->prepare(job);
        });
        waits(job, waiter);
    }

    void prepare(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::preparing;
        startClock(job, allowanceFor(job->lease.bytes));
        running.insert(job);
        Scheduler* home = &scheduler;
        executor([job, home, weak = weak_from_this()] {
            if (!job->cancelled) job->work(job->stop.get_token());
            home->post([job, weak] {
                if (auto self = weak.lock()) self->ended(job);
            });
        });
    }

    // Its memory and lane first, so that a costly preparation they let go on waits ahead for the slot.
    void releaseHeld(Job& job) {
        if (job.holdsMeasuringLane) {
            job.holdsMeasuringLane = false;
            measuringLanes.release();
        }
        if (job.holdsMemory) {
            job.holdsMemory = false;
            memory.release(job.memoryHeld);
            job.memoryHeld = 0;
        }
        if (job.holdsLane) {
            job.holdsLane = false;
            costlyLanes.release();
        }
        if (job.holdsSlot) {
            job.holdsSlot = false;
            slots.release();
        }
    }

    void ended(const std::shared_ptr<Job>& job) {
        running.erase(job);
        stopClock(*job);
        releaseHeld(*job);
        if (!job->cancelled && job->evicted) return waitAgain(job);
        if (!job->cancelled && retryLater(job)) return;
        answer(*job, job->cancelled);
    }

    // A preparation that ran out of time while the machine is busy waits, holding nothing, until it is quiet, and
    // starts over. On a quiet machine the load does not explain it: its error is the answer.
    bool retryLater(const std::shared_ptr<Job>& job) {
        // The load is asked last: reading it is a file's open, read and close, too dear for every image.
        if (!job->retryWanted || !job->retryWanted()) return false;
        return waitForQuiet(job);
    }

    bool waitForQuiet(const std::shared_ptr<Job>& job) {
        if (job->retries >= kRetries || !quiet || quiet()) return false;
        ++job->retries;
        job->phase = Job::Phase::waitingForQuiet;
        job->waitedForQuiet = std::chrono::seconds(0);
        checkQuiet(job);
        return true;
    }

    void checkQuiet(const std::shared_ptr<Job>& job) {
        job->quietCheck = scheduler.schedule(kQuietCheck, [weak = weak_from_this(), job] {
            auto self = weak.lock();
            if (!self || job->answered) return;
            job->waitedForQuiet += kQuietCheck;
            if (!self->quiet() && job->waitedForQuiet < kLongestQuietWait) return self->checkQuiet(job);
            self->begin(job);
        });
    }

    void cancel(Job& job) {
        if (job.answered) return;
        job.cancelled = true;
        switch (job.phase) {
            case Job::Phase::waitingToMeasure:
                if (job.waiter) measuringLanes.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForSlot:
            case Job::Phase::waitingForSlotAhead:
                if (job.waiter) slots.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForLane:
                if (job.waiter) costlyLanes.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForMemory:
            case Job::Phase::waitingForMeasuringMemory:
                if (job.memoryWaiter) memory.cancelWaiter(*job.memoryWaiter);
                break;
            case Job::Phase::waitingForQuiet:
                job.quietCheck.cancel();
                break;
            case Job::Phase::measuring:
            case Job::Phase::preparing:
                // On this thread: the work may end its helper at once; answered when the worker returns.
                job.stop.request_stop();
                return;
        }
        releaseHeld(job);
        answer(job, true);
    }

    static void answer(Job& job, bool cancelled, std::exception_ptr instead = nullptr) {
        if (job.answered) return;
        job.answered = true;
        auto finish = std::move(job.finish);
        job.measure = nullptr;
        job.work = nullptr;
        job.retryWanted = nullptr;
        finish(cancelled, std::move(instead));
    }
};

void ImagePreparationQueue::Ticket::cancel() const {
    auto queue = queue_.lock();
    auto job = job_.lock();
    if (queue && job) queue->cancel(*job);
}

ImagePreparationQueue::ImagePreparationQueue(Scheduler& scheduler, Executor executor, Quiet quiet)
    : state_(std::make_shared<State>(scheduler, std::move(executor), std::move(quiet))) {}

ImagePreparationQueue::~ImagePreparationQueue() { state_->stopRunning(); }

ImagePreparationQueue::Executor ImagePreparationQueue::laneOf(WorkerPool& pool) {
    auto lane = pool.lane({.running = kJobsAtOnce});
    return [lane](std::function<void()> job) { lane->run(std::move(job)); };
}

std::chrono::milliseconds ImagePreparationQueue::allowanceFor(std::int64_t bytes) {
    const auto extra = std::max<std::int64_t>(bytes, 0) * 1000 / kBytesPerAllowanceSecond;
    return kBaseAllowance + std::chrono::milliseconds(extra);
}

bool ImagePreparationQueue::machineIsQuiet() {
    double load[1] = {};
    if (getloadavg(load, 1) != 1) return true;
    return load[0] < static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
}

ImagePreparationQueue::Ticket ImagePreparationQueue::start(
    std::int64_t measuringMemory, std::function<std::optional<Lease>(std::stop_token)> measure, Lease lease,
    std::function<void(std::stop_token)> work, std::function<bool()> retryWanted,
    std::function<void(bool cancelled, std::exception_ptr instead)> finish) {
    auto job = std::make_shared<Job>();
    job->lease = lease;
    job->measuringMemory = measure ? measuringMemory : 0;
    job->measure = std::move(measure);
    job->work = std::move(work);
    job->retryWanted = std::move(retryWanted);
    job->finish = std::move(finish);
    state_->begin(job);
    return Ticket(state_, job);
}

int ImagePreparationQueue::active() const { return state_->slots.active(); }

std::size_t ImagePreparationQueue::waiting() const { return state_->slots.waiting(); }

std::int64_t ImagePreparationQueue::memoryHeld() const { return state_->memory.held(); }

int ImagePreparationQueue::costlyActive() const { return state_->costlyLanes.active(); }

int ImagePreparationQueue::measuring() const { return state_->measuringLanes.active(); }

}  // namespace quiverleaf
