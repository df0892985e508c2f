// A fixed number of threads that run jobs in the order they were handed in.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quiverleaf {

class WorkerPool {
public:
    explicit WorkerPool(int threadCount);
    // Jobs not yet started are dropped; running jobs are waited for.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // May be called from any thread.
    void run(std::function<void()> job);

private:
    void work(std::stop_token stopToken);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::jthread> threads_;
};

}  // namespace quiverleaf
