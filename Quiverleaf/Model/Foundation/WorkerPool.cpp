#include "Quiverleaf/Model/Foundation/WorkerPool.h"

namespace quiverleaf {

WorkerPool::WorkerPool(int threadCount) {
    for (int i = 0; i < threadCount; ++i) threads_.emplace_back([this](std::stop_token stopToken) { work(stopToken); });
}

WorkerPool::~WorkerPool() {
    for (auto& thread : threads_) thread.request_stop();
    wake_.notify_all();
    threads_.clear();  // joins
}

void WorkerPool::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::work(std::stop_token stopToken) {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stopToken, [this] { return !jobs_.empty(); })) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace quiverleaf
