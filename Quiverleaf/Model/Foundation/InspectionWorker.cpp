#include "Quiverleaf/Model/Foundation/InspectionWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quiverleaf {

struct InspectionWorker::State {
    struct LaneState {
        std::function<void()> waiting;
        int running = 0;
    };

    explicit State(int maximumThreads) : maximumThreads(std::max(maximumThreads, 1)) {}

    // The first lane in line that may start another job; null when none may.
    std::shared_ptr<LaneState> takeStartable() {
        for (auto entry = ready.begin(); entry != ready.end(); ++entry) {
            if ((*entry)->running >= kRunningPerLane) continue;
            auto lane = *entry;
            ready.erase(entry);
            return lane;
        }
        return nullptr;
    }

    // The thread is counted idle from its start and again after each job, so that jobs handed in before it takes
    // one count on it rather than start more threads.
    void work(std::stop_token stop) {
        std::unique_lock lock(mutex);
        while (true) {
            std::shared_ptr<LaneState> lane;
            const bool woken = wake.wait(lock, stop, [&] { return (lane = takeStartable()) != nullptr; });
            --idle;
            if (!woken) return;
            auto job = std::move(lane->waiting);
            lane->waiting = nullptr;
            ++lane->running;
            ++running;
            mostRunning = std::max(mostRunning, running);
            lock.unlock();
            job();
            job = nullptr;  // what the job held goes before the next one starts
            lock.lock();
            --lane->running;
            --running;
            ++idle;
            // A lane held back by its running jobs may start its waiting one now.
            if (lane->waiting) wake.notify_all();
        }
    }

    void run(const std::shared_ptr<LaneState>& lane, std::function<void()> job) {
        std::function<void()> superseded;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            if (lane->waiting) {
                superseded = std::exchange(lane->waiting, std::move(job));
            } else {
                lane->waiting = std::move(job);
                ready.push_back(lane);
            }
            // A lane held back by its own running jobs needs no new thread: one of them takes its job next. The
            // others' jobs each need a thread, idle or new.
            const auto startable = std::count_if(ready.begin(), ready.end(), [](const auto& waiting) {
                return waiting->running < kRunningPerLane;
            });
            if (startable > idle && static_cast<int>(threads.size()) < maximumThreads) {
                threads.emplace_back([this](std::stop_token stop) { work(stop); });
                ++idle;
            }
        }
        wake.notify_all();
        // Dropped outside the lock: what it captured may take a while to free.
    }

    const int maximumThreads;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<std::shared_ptr<LaneState>> ready;  // lanes with a waiting job, in the order they asked
    std::vector<std::jthread> threads;
    int idle = 0;
    int running = 0;
    int mostRunning = 0;
    bool stopping = false;
};

class InspectionWorker::Lane final : public BackgroundWorker {
public:
    explicit Lane(std::weak_ptr<State> state) : state_(std::move(state)) {}
    void run(std::function<void()> job) override {
        if (auto state = state_.lock()) state->run(lane_, std::move(job));
    }

private:
    std::weak_ptr<State> state_;
    std::shared_ptr<State::LaneState> lane_ = std::make_shared<State::LaneState>();
};

InspectionWorker::InspectionWorker(int maximumThreads) : state_(std::make_shared<State>(maximumThreads)) {}

InspectionWorker::~InspectionWorker() {
    std::vector<std::jthread> threads;
    std::deque<std::shared_ptr<State::LaneState>> ready;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        threads.swap(state_->threads);
        ready.swap(state_->ready);
    }
    for (auto& thread : threads) thread.request_stop();
    state_->wake.notify_all();
    threads.clear();  // joins
    for (auto& lane : ready) lane->waiting = nullptr;
}

std::shared_ptr<BackgroundWorker> InspectionWorker::lane() { return std::make_shared<Lane>(state_); }

int InspectionWorker::threadCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->threads.size());
}

int InspectionWorker::idleThreadCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle;
}

int InspectionWorker::mostRunningAtOnce() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostRunning;
}

}  // namespace quiverleaf
