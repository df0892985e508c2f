// A worker for jobs that wait on the network: each job gets a thread of its own, so however long one waits for a
// silent server, the next starts at once and the threads that compute are never held.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf {

class ThreadPerJobWorker final : public BackgroundWorker {
public:
    ThreadPerJobWorker() = default;
    // Waits for the jobs still running; their owners stop them first.
    ~ThreadPerJobWorker() override;

    ThreadPerJobWorker(const ThreadPerJobWorker&) = delete;
    ThreadPerJobWorker& operator=(const ThreadPerJobWorker&) = delete;

    // May be called from any thread.
    void run(std::function<void()> job) override;

private:
    struct Running {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex mutex_;
    std::vector<Running> running_;
};

} // namespace quiverleaf
