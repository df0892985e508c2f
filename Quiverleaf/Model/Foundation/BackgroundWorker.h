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

} // namespace quiverleaf
