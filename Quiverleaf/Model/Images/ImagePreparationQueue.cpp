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
        waitingForSlot,
        measuring,
        waitingForLane,
        waitingForMemory,
        waitingForSlotAhead,
        preparing,
        waitingForQuiet
    };

    // Answers nothing when it failed: the error is then the answer.
    std::function<std::optional<std::int64_t>(std::stop_token)> measure;
    std::function<void(std::stop_token)> work;
    // Whether the measurement or operation that just ended asks to be tried again; when it does, its answer is
    // dropped.
    std::function<bool()> retryWanted;
    std::function<void(bool cancelled)> finish;
    std::atomic<bool> cancelled = false;  // read by the worker
    std::stop_source stop;
    bool answered = false;
    Phase phase = Phase::waitingForSlot;
    // What it holds: a slot while it measures or prepares; a costly one its lane and bytes too, from the moment
    // they are granted.
    bool holdsSlot = false;
    bool holdsLane = false;
    bool holdsMemory = false;
    int retries = 0;
    std::optional<ConcurrencySlots::WaiterID> waiter;
    std::optional<MemoryBudget::WaiterID> memoryWaiter;
    ScheduledTask quietCheck;
    std::chrono::seconds waitedForQuiet{0};
    std::int64_t bytes = 0;
};

struct ImagePreparationQueue::State : std::enable_shared_from_this<State> {
    State(Scheduler& scheduler, Executor executor, Quiet quiet)
        : scheduler(scheduler), executor(std::move(executor)), quiet(std::move(quiet)) {}

    Scheduler& scheduler;
    Executor executor;
    Quiet quiet;
    ConcurrencySlots slots{ImageResourcePolicy::kMaximumConcurrentRequests};
    ConcurrencySlots costlyLanes{kCostlyLanes};
    MemoryBudget memory{kMemoryBudgetBytes};
    // Measuring or preparing on the executor.
    std::set<std::shared_ptr<Job>> running;

    void stopRunning() {
        for (const auto& job : running) {
            job->cancelled = true;
            job->stop.request_stop();
        }
    }

    void waitForSlot(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForSlot;
        auto waiter = slots.acquire([weak = weak_from_this(), job] {
            job->holdsSlot = true;
            if (auto self = weak.lock()) self->dispatch(job);
        });
        if (waiter) job->waiter = waiter;
    }

    // Holding a slot: measure on the worker, then go on on the scheduler's thread.
    void dispatch(const std::shared_ptr<Job>& job) {
        if (!job->measure) return measured(job, 0);
        job->phase = Job::Phase::measuring;
        running.insert(job);
        Scheduler* home = &scheduler;
        executor([job, home, weak = weak_from_this()] {
            // Cancelled after its slot was handed over but before it ran: nothing is measured.
            std::optional<std::int64_t> bytes;
            if (!job->cancelled) bytes = job->measure(job->stop.get_token());
            home->post([job, weak, bytes] {
                if (auto self = weak.lock()) self->measured(job, bytes);
            });
        });
    }

    void measured(const std::shared_ptr<Job>& job, std::optional<std::int64_t> bytes) {
        running.erase(job);
        if (job->cancelled || !bytes) {
            releaseHeld(*job);
            if (!job->cancelled && retryLater(job)) return;
            answer(*job, job->cancelled);
            return;
        }
        if (*bytes <= kCheapBytes) return prepare(job);
        job->bytes = *bytes;
        waitForLane(job);
    }

    // A costly preparation keeps its slot when its lane and memory are free at once; while it waits for either,
    // its slot goes to the next, cheap or not, and it takes one again ahead of those that arrived after it.
    void waitForLane(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForLane;
        auto waiter = costlyLanes.acquire([weak = weak_from_this(), job] {
            job->holdsLane = true;
            if (auto self = weak.lock()) self->waitForMemory(job);
        });
        if (!waiter) return;  // granted, and gone on
        job->waiter = waiter;
        leaveSlot(*job);
    }

    void waitForMemory(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::waitingForMemory;
        auto waiter = memory.acquire(job->bytes, [weak = weak_from_this(), job] {
            job->holdsMemory = true;
            if (auto self = weak.lock()) self->waitForSlotAhead(job);
        });
        if (!waiter) return;
        job->memoryWaiter = waiter;
        leaveSlot(*job);
    }

    void waitForSlotAhead(const std::shared_ptr<Job>& job) {
        if (job->holdsSlot) return prepare(job);
        job->phase = Job::Phase::waitingForSlotAhead;
        auto waiter = slots.acquireAhead([weak = weak_from_this(), job] {
            job->holdsSlot = true;
            if (auto self = weak.lock()) self->prepare(job);
        });
        if (waiter) job->waiter = waiter;
    }

    void prepare(const std::shared_ptr<Job>& job) {
        job->phase = Job::Phase::preparing;
        running.insert(job);
        Scheduler* home = &scheduler;
        executor([job, home, weak = weak_from_this()] {
            if (!job->cancelled) job->work(job->stop.get_token());
            home->post([job, weak] {
                if (auto self = weak.lock()) self->ended(job);
            });
        });
    }

    void leaveSlot(Job& job) {
        if (!job.holdsSlot) return;
        job.holdsSlot = false;
        slots.release();
    }

    // Its memory and lane first, so that a costly preparation they let go on waits ahead for the slot.
    void releaseHeld(Job& job) {
        if (job.holdsMemory) {
            job.holdsMemory = false;
            memory.release(job.bytes);
        }
        if (job.holdsLane) {
            job.holdsLane = false;
            costlyLanes.release();
        }
        job.bytes = 0;
        leaveSlot(job);
    }

    void ended(const std::shared_ptr<Job>& job) {
        running.erase(job);
        releaseHeld(*job);
        if (!job->cancelled && retryLater(job)) return;
        answer(*job, job->cancelled);
    }

    // A preparation that ran out of time waits, holding nothing, until the machine is quiet, and starts over.
    bool retryLater(const std::shared_ptr<Job>& job) {
        if (!job->retryWanted || job->retries >= kRetries || !job->retryWanted()) return false;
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
            if (self->quiet && !self->quiet() && job->waitedForQuiet < kLongestQuietWait) return self->checkQuiet(job);
            self->waitForSlot(job);
        });
    }

    void cancel(Job& job) {
        if (job.answered) return;
        job.cancelled = true;
        switch (job.phase) {
            case Job::Phase::waitingForSlot:
            case Job::Phase::waitingForSlotAhead:
                if (job.waiter) slots.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForLane:
                if (job.waiter) costlyLanes.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForMemory:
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

    static void answer(Job& job, bool cancelled) {
        if (job.answered) return;
        job.answered = true;
        auto finish = std::move(job.finish);
        job.measure = nullptr;
        job.work = nullptr;
        job.retryWanted = nullptr;
        finish(cancelled);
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
    auto lane = pool.lane({.running = ImageResourcePolicy::kMaximumConcurrentRequests});
    return [lane](std::function<void()> job) { lane->run(std::move(job)); };
}

bool ImagePreparationQueue::machineIsQuiet() {
    double load[1] = {};
    if (getloadavg(load, 1) != 1) return true;
    return load[0] < static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
}

ImagePreparationQueue::Ticket ImagePreparationQueue::start(
    std::function<std::optional<std::int64_t>(std::stop_token)> measure, std::function<void(std::stop_token)> work,
    std::function<bool()> retryWanted, std::function<void(bool cancelled)> finish) {
    auto job = std::make_shared<Job>();
    job->measure = std::move(measure);
    job->work = std::move(work);
    job->retryWanted = std::move(retryWanted);
    job->finish = std::move(finish);
    state_->waitForSlot(job);
    return Ticket(state_, job);
}

int ImagePreparationQueue::active() const { return state_->slots.active(); }

std::size_t ImagePreparationQueue::waiting() const { return state_->slots.waiting(); }

std::int64_t ImagePreparationQueue::memoryHeld() const { return state_->memory.held(); }

int ImagePreparationQueue::costlyActive() const { return state_->costlyLanes.active(); }

}  // namespace quiverleaf
