#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"

#include <set>

#include "Quiverleaf/Model/Foundation/ConcurrencySlots.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Model/Foundation/MemoryBudget.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf {

struct ImagePreparationQueue::Job {
    enum class Phase { waitingForSlot, measuring, waitingForMemory, preparing };

    // Answers nothing when it failed: the error is then the answer.
    std::function<std::optional<std::int64_t>(std::stop_token)> measure;
    std::function<void(std::stop_token)> work;
    std::function<void(bool cancelled)> finish;
    std::atomic<bool> cancelled = false;  // read by the worker
    std::stop_source stop;
    bool answered = false;
    Phase phase = Phase::waitingForSlot;
    std::optional<ConcurrencySlots::WaiterID> waiter;
    std::optional<MemoryBudget::WaiterID> memoryWaiter;
    std::int64_t bytes = 0;
};

struct ImagePreparationQueue::State : std::enable_shared_from_this<State> {
    State(Scheduler& scheduler, Executor executor) : scheduler(scheduler), executor(std::move(executor)) {}

    Scheduler& scheduler;
    Executor executor;
    ConcurrencySlots slots{ImageResourcePolicy::kMaximumConcurrentRequests};
    MemoryBudget memory{kMemoryBudgetBytes};
    // Measuring or preparing on the executor.
    std::set<std::shared_ptr<Job>> running;

    void stopRunning() {
        for (const auto& job : running) {
            job->cancelled = true;
            job->stop.request_stop();
        }
    }

    // Holding a slot: measure on the worker, then wait for the memory on the scheduler's thread.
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
            slots.release();
            answer(*job, job->cancelled);
            return;
        }
        job->phase = Job::Phase::waitingForMemory;
        job->bytes = *bytes;
        job->memoryWaiter = memory.acquire(job->bytes, [weak = weak_from_this(), job] {
            if (auto self = weak.lock()) self->prepare(job);
        });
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

    void ended(const std::shared_ptr<Job>& job) {
        running.erase(job);
        memory.release(job->bytes);
        slots.release();
        answer(*job, job->cancelled);
    }

    void cancel(Job& job) {
        if (job.answered) return;
        job.cancelled = true;
        switch (job.phase) {
            case Job::Phase::waitingForSlot:
                if (job.waiter) slots.cancelWaiter(*job.waiter);
                break;
            case Job::Phase::waitingForMemory:
                if (job.memoryWaiter) memory.cancelWaiter(*job.memoryWaiter);
                slots.release();
                break;
            case Job::Phase::measuring:
            case Job::Phase::preparing:
                // On this thread: the work may end its helper at once; answered when the worker returns.
                job.stop.request_stop();
                return;
        }
        answer(job, true);
    }

    static void answer(Job& job, bool cancelled) {
        if (job.answered) return;
        job.answered = true;
        auto finish = std::move(job.finish);
        job.measure = nullptr;
        job.work = nullptr;
        finish(cancelled);
    }
};

void ImagePreparationQueue::Ticket::cancel() const {
    auto queue = queue_.lock();
    auto job = job_.lock();
    if (queue && job) queue->cancel(*job);
}

ImagePreparationQueue::ImagePreparationQueue(Scheduler& scheduler, Executor executor)
    : state_(std::make_shared<State>(scheduler, std::move(executor))) {}

ImagePreparationQueue::~ImagePreparationQueue() { state_->stopRunning(); }

ImagePreparationQueue::Executor ImagePreparationQueue::workerPoolExecutor() {
    auto worker = std::make_shared<PooledBackgroundWorker>(ImageResourcePolicy::kMaximumConcurrentRequests);
    return [worker](std::function<void()> job) { worker->run(std::move(job)); };
}

ImagePreparationQueue::Ticket ImagePreparationQueue::start(
    std::function<std::optional<std::int64_t>(std::stop_token)> measure,
                                                           std::function<void(std::stop_token)> work,
                                                           std::function<void(bool cancelled)> finish) {
    auto job = std::make_shared<Job>();
    job->measure = std::move(measure);
    job->work = std::move(work);
    job->finish = std::move(finish);
    job->waiter = state_->slots.acquire([weak = state_->weak_from_this(), job] {
        if (auto self = weak.lock()) self->dispatch(job);
    });
    return Ticket(state_, job);
}

int ImagePreparationQueue::active() const { return state_->slots.active(); }

std::size_t ImagePreparationQueue::waiting() const { return state_->slots.waiting(); }

std::int64_t ImagePreparationQueue::memoryHeld() const { return state_->memory.held(); }

}  // namespace quiverleaf
