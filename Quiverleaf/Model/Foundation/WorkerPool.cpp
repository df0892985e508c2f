#include "Quiverleaf/Model/Foundation/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quiverleaf {

struct WorkerPool::LaneState {
    LaneState(std::shared_ptr<LaneState> outer, LaneOptions options)
        : outer(std::move(outer)), options(options) {
        this->options.running = std::max(this->options.running, 1);
    }

    bool within(const LaneState* other) const {
        for (const LaneState* lane = this; lane; lane = lane->outer.get()) {
            if (lane == other) return true;
        }
        return false;
    }
    bool hasEnded() const {
        for (const LaneState* lane = this; lane; lane = lane->outer.get()) {
            if (lane->ended) return true;
        }
        return false;
    }

    const std::shared_ptr<LaneState> outer;
    LaneOptions options;
    std::deque<std::function<void()>> waiting;
    int running = 0;  // its own jobs and its inner lanes'
    int mostRunning = 0;
    bool ended = false;
};

namespace {

// The lane whose job this thread runs, so that a lane ended from within its own job does not wait for it.
thread_local const void* tRunningLane = nullptr;

}  // namespace

struct WorkerPool::State {
    explicit State(std::chrono::milliseconds idleThreadLifetime) : idleThreadLifetime(idleThreadLifetime) {}

    // Whether a job of the lane may start beside those running, counting `extra` more in each lane.
    static bool mayStart(const LaneState& lane, const std::vector<std::pair<const LaneState*, int>>& extra) {
        for (const LaneState* each = &lane; each; each = each->outer.get()) {
            int more = 0;
            for (const auto& [counted, count] : extra) {
                if (counted == each) more = count;
            }
            if (each->running + more >= each->options.running) return false;
        }
        return true;
    }

    // How many waiting jobs could start at once now.
    int startableJobs() const {
        std::vector<std::pair<const LaneState*, int>> extra;
        int startable = 0;
        for (const auto& lane : ready) {
            for (std::size_t job = 0; job < lane->waiting.size() && mayStart(*lane, extra); ++job) {
                ++startable;
                for (const LaneState* each = lane.get(); each; each = each->outer.get()) {
                    auto counted = std::find_if(extra.begin(), extra.end(),
                                                [each](const auto& entry) { return entry.first == each; });
                    if (counted == extra.end()) {
                        extra.emplace_back(each, 1);
                    } else {
                        ++counted->second;
                    }
                }
            }
        }
        return startable;
    }

    // Takes the first job that may start, its lane going to the back of the line when it has more waiting.
    bool take(std::shared_ptr<LaneState>& lane, std::function<void()>& job) {
        for (auto entry = ready.begin(); entry != ready.end(); ++entry) {
            if (!mayStart(**entry, {})) continue;
            lane = *entry;
            ready.erase(entry);
            job = std::move(lane->waiting.front());
            lane->waiting.pop_front();
            if (!lane->waiting.empty()) ready.push_back(lane);
            return true;
        }
        return false;
    }

    void counting(LaneState& lane, int change) {
        for (LaneState* each = &lane; each; each = each->outer.get()) {
            each->running += change;
            each->mostRunning = std::max(each->mostRunning, each->running);
        }
    }

    // A thread counts as idle from its start and again after each job, so that jobs handed in before it takes one
    // count on it rather than start more threads.
    void work(std::stop_token stop) {
        std::unique_lock lock(mutex);
        while (true) {
            std::shared_ptr<LaneState> lane;
            std::function<void()> job;
            const bool woken = wake.wait_for(lock, stop, idleThreadLifetime, [&] { return take(lane, job); });
            --idle;
            if (!woken) return retire();
            counting(*lane, 1);
            lock.unlock();
            tRunningLane = lane.get();
            job();
            job = nullptr;  // what the job held goes before the next one starts, and before its lane counts it done
            tRunningLane = nullptr;
            lock.lock();
            counting(*lane, -1);
            ++idle;
            jobEnded.notify_all();
            // A job its end lets start is this thread's next: the end frees one place in each lane around the
            // job's, so no more than one other job can start, and this thread looks for it before it waits.
        }
    }

    // Idle for its lifetime: the thread hands its own handle to the next one that starts, or to the pool's end, to
    // be joined. Under the lock.
    void retire() {
        const auto self = std::find_if(threads.begin(), threads.end(), [](const std::jthread& thread) {
            return thread.get_id() == std::this_thread::get_id();
        });
        // Not there once the pool's end has taken the threads: it joins this one with them.
        if (self != threads.end()) finished.splice(finished.end(), threads, self);
    }

    void run(const std::shared_ptr<LaneState>& lane, std::function<void()> job) {
        std::function<void()> dropped;
        std::list<std::jthread> retired;
        bool wakeOne = false;
        {
            std::lock_guard lock(mutex);
            if (stopping || lane->hasEnded()) {
                dropped = std::move(job);
            } else if (lane->options.keepsOnlyNewest && !lane->waiting.empty()) {
                dropped = std::exchange(lane->waiting.front(), std::move(job));
            } else {
                if (lane->waiting.empty()) ready.push_back(lane);
                lane->waiting.push_back(std::move(job));
                retired.swap(finished);
                const int startable = startableJobs();
                if (startable > idle) {
                    threads.emplace_back([this](std::stop_token stop) { work(stop); });
                    ++idle;
                }
                wakeOne = startable > 0;
            }
        }
        // One thread for the one job: waking every idle thread sends all but one back to sleep, a switch each.
        if (wakeOne) wake.notify_one();
        // Outside the lock: what a dropped job captured may take a while to free, and a retired thread to join.
    }

    // Drops what the lane and its inner lanes hold waiting; under the lock.
    std::vector<std::function<void()>> dropWaiting(const LaneState* lane) {
        std::vector<std::function<void()>> dropped;
        for (auto entry = ready.begin(); entry != ready.end();) {
            if (!lane || (*entry)->within(lane)) {
                for (auto& job : (*entry)->waiting) dropped.push_back(std::move(job));
                (*entry)->waiting.clear();
                entry = ready.erase(entry);
            } else {
                ++entry;
            }
        }
        return dropped;
    }

    void end(LaneState& lane) {
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex);
            lane.ended = true;
            dropped = dropWaiting(&lane);
        }
        dropped.clear();  // outside the lock, and before the wait: what they hold may take a while to free
        if (!lane.options.waitsAtEnd) return;
        const auto* running = static_cast<const LaneState*>(tRunningLane);
        const int ownJob = running && running->within(&lane) ? 1 : 0;
        std::unique_lock lock(mutex);
        jobEnded.wait(lock, [&] { return lane.running <= ownJob; });
    }

    const std::chrono::milliseconds idleThreadLifetime;
    mutable std::mutex mutex;
    std::condition_variable_any wake;
    std::condition_variable jobEnded;
    std::deque<std::shared_ptr<LaneState>> ready;  // lanes with waiting jobs, in the order they asked
    std::list<std::jthread> threads;
    std::list<std::jthread> finished;  // retired, to be joined
    int idle = 0;
    bool stopping = false;
};

WorkerPool::WorkerPool(std::chrono::milliseconds idleThreadLifetime)
    : state_(std::make_shared<State>(idleThreadLifetime)) {}

WorkerPool::~WorkerPool() {
    std::list<std::jthread> threads;
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped = state_->dropWaiting(nullptr);
        threads.swap(state_->threads);
        threads.splice(threads.end(), state_->finished);
    }
    dropped.clear();
    for (auto& thread : threads) thread.request_stop();
    threads.clear();  // joins
}

std::shared_ptr<WorkerPool::Lane> WorkerPool::lane(LaneOptions options) {
    return std::make_shared<Lane>(state_, std::make_shared<LaneState>(nullptr, options));
}

int WorkerPool::threadCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->threads.size());
}

int WorkerPool::idleThreadCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle;
}

WorkerPool::Lane::Lane(std::shared_ptr<State> pool, std::shared_ptr<LaneState> lane)
    : pool_(std::move(pool)), lane_(std::move(lane)) {}

WorkerPool::Lane::~Lane() { pool_->end(*lane_); }

void WorkerPool::Lane::run(std::function<void()> job) { pool_->run(lane_, std::move(job)); }

std::shared_ptr<WorkerPool::Lane> WorkerPool::Lane::lane(LaneOptions options) {
    return std::make_shared<Lane>(pool_, std::make_shared<LaneState>(lane_, options));
}

int WorkerPool::Lane::mostRunningAtOnce() const {
    std::lock_guard lock(pool_->mutex);
    return lane_->mostRunning;
}

}  // namespace quiverleaf
