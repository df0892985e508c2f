#include "Quiverleaf/Model/Foundation/ThreadPerJobWorker.h"

#include <utility>

namespace quiverleaf {

ThreadPerJobWorker::~ThreadPerJobWorker() {
    std::vector<Running> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(running_);
    }
    running.clear();  // joins
}

void ThreadPerJobWorker::run(std::function<void()> job) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    // Threads whose job has ended are joined as new jobs come, so a long session does not pile them up.
    std::erase_if(running_, [](const Running& entry) { return entry.finished->load(); });
    running_.push_back({std::jthread([job = std::move(job), finished] {
                            job();
                            finished->store(true);
                        }),
                        finished});
}

} // namespace quiverleaf
