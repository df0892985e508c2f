#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"

#include "Quiverleaf/Model/Images/ConcurrencySlots.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Model/Images/WorkerPool.h"

namespace quiverleaf {

struct ImagePreparationQueue::Job {
    std::function<void()> work;
    std::function<void(bool cancelled)> finish;
    std::atomic<bool> cancelled = false;  // read by the worker
    bool answered = false;
    bool dispatched = false;
    std::optional<ConcurrencySlots::WaiterID> waiter;
};

struct ImagePreparationQueue::State : std::enable_shared_from_this<State> {
    State(Scheduler& scheduler, Executor executor) : scheduler(scheduler), executor(std::move(executor)) {}

    Scheduler& scheduler;
    Executor executor;
    ConcurrencySlots slots{ImageResourcePolicy::kMaximumConcurrentRequests};

    void dispatch(const std::shared_ptr<Job>& job) {
        job->dispatched = true;
        Scheduler* home = &scheduler;
        executor([job, home, weak = weak_from_this()] {
            // Cancelled after its slot was handed over but before it ran: the work is skipped.
            if (!job->cancelled) job->work();
            home->post([job, weak] {
                if (auto self = weak.lock()) self->ended(job);
            });
        });
    }

    void ended(const std::shared_ptr<Job>& job) {
        slots.release();
        answer(*job, job->cancelled);
    }

    void cancel(Job& job) {
        if (job.answered) return;
        job.cancelled = true;
        if (job.dispatched) return;  // answered when the running preparation returns
        if (job.waiter) slots.cancelWaiter(*job.waiter);
        answer(job, true);
    }

    static void answer(Job& job, bool cancelled) {
        if (job.answered) return;
        job.answered = true;
        auto finish = std::move(job.finish);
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

ImagePreparationQueue::~ImagePreparationQueue() = default;

ImagePreparationQueue::Executor ImagePreparationQueue::workerPoolExecutor() {
    auto pool = std::make_shared<WorkerPool>(ImageResourcePolicy::kMaximumConcurrentRequests);
    return [pool](std::function<void()> job) { pool->run(std::move(job)); };
}

ImagePreparationQueue::Ticket ImagePreparationQueue::start(std::function<void()> work,
                                                           std::function<void(bool cancelled)> finish) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->finish = std::move(finish);
    job->waiter = state_->slots.acquire([weak = state_->weak_from_this(), job] {
        if (auto self = weak.lock()) self->dispatch(job);
    });
    return Ticket(state_, job);
}

int ImagePreparationQueue::active() const { return state_->slots.active(); }

std::size_t ImagePreparationQueue::waiting() const { return state_->slots.waiting(); }

}  // namespace quiverleaf
