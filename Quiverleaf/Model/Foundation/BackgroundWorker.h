// Where the reader model's slow work runs (inspection, parsing, render caches): off the main loop. Tests use a
// worker that runs its jobs only when told to, so they decide in which order results come back.
#pragma once

#include <functional>
#include <memory>

namespace quiverleaf {

class BackgroundWorker {
public:
    virtual ~BackgroundWorker() = default;
    // Runs the job later, on another thread. A job touches no main-loop state: it posts its result back.
    virtual void run(std::function<void()> job) = 0;
};

class WorkerPool;

// A worker with a pool of its own that runs up to `running` jobs at once, for a program or test that needs no other
// lanes; the application's workers are lanes of its one pool (ApplicationWorkers). Its end drops the jobs that wait
// and waits for the running ones.
class PooledBackgroundWorker final : public BackgroundWorker {
public:
    explicit PooledBackgroundWorker(int running);
    ~PooledBackgroundWorker() override;
    void run(std::function<void()> job) override;

private:
    std::unique_ptr<WorkerPool> pool_;
    std::shared_ptr<BackgroundWorker> lane_;
};

} // namespace quiverleaf
