// Where images are prepared off the scheduler's thread: at most four preparations at a time, the others
// waiting in arrival order; each caller can cancel its own wait or preparation. A preparation says how much
// memory it will allocate: known at its start, or measured first on the worker in one of four measuring lanes,
// which are not the slots: a measurement that takes its time holds up only other measurements. A cheap one is
// then prepared in a slot. A costly one is prepared in a slot too, but only while it holds one of two lanes and
// its bytes fit in the costly ones' memory budget; it waits for those without a slot. So costly images, true or
// false, hold at most two of the four slots, and the cheap ones beside them always have the other two. A
// preparation that fails for want of time while the machine is busy is tried again once it is quiet.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

class WorkerPool;

class ImagePreparationQueue {
    struct State;
    struct Job;

public:
    // Runs a job on another thread.
    using Executor = std::function<void(std::function<void()>)>;
    template <class T>
    using Outcome = std::variant<T, std::exception_ptr>;

    // One caller's preparation. Dropping it does not cancel.
    class Ticket {
    public:
        Ticket() = default;
        // A waiting caller is answered with a quiverbed::CancellationError at once and gives up its place; a
        // running preparation is asked to stop through its stop token, its result is discarded and the caller
        // is answered with the cancellation once it returns.
        void cancel() const;

    private:
        friend class ImagePreparationQueue;
        Ticket(std::weak_ptr<State> queue, std::weak_ptr<Job> job) : queue_(std::move(queue)), job_(std::move(job)) {}
        std::weak_ptr<State> queue_;
        std::weak_ptr<Job> job_;
    };

    // Answers on the scheduler's thread, which must outlive every preparation.
    ImagePreparationQueue(Scheduler& scheduler, Executor executor)
        : ImagePreparationQueue(scheduler, std::move(executor), machineIsQuiet) {}
    // On the scheduler's thread. Requests the stop of every running measurement and preparation, so that the
    // executor's threads are free at once; no caller is answered after this.
    ~ImagePreparationQueue();

    ImagePreparationQueue(const ImagePreparationQueue&) = delete;
    ImagePreparationQueue& operator=(const ImagePreparationQueue&) = delete;

    // Whether the machine has processors to spare for a preparation tried again.
    using Quiet = std::function<bool()>;

    // An error of a measurement or operation that ran out of time: when `quiet` says the machine is busy, which
    // explains it, the preparation is tried again, up to kRetries times, once `quiet` says so or half a minute has
    // passed; on a quiet machine, and after those tries, `error` is the answer.
    struct RetryWhenQuiet : std::exception {
        explicit RetryWhenQuiet(std::exception_ptr error) : error(std::move(error)) {}
        std::exception_ptr error;
    };

    // Answers on the scheduler's thread, which must outlive every preparation.
    ImagePreparationQueue(Scheduler& scheduler, Executor executor, Quiet quiet);

    // A lane of the pool that runs kJobsAtOnce jobs at once. The pool outlives the queue.
    static Executor laneOf(WorkerPool& pool);
    // The load average of the last minute is below the number of processors.
    static bool machineIsQuiet();

    // Preparations measured at most this are cheap.
    static constexpr std::int64_t kCheapBytes = std::int64_t{32} << 20;
    // Costlier ones hold one of these lanes, at most this many at once, and together at most the budget; one that
    // needs more runs alone among them. With the cheap ones in the other slots, at most 512 MiB are held.
    static constexpr int kCostlyLanes = 2;
    static constexpr std::int64_t kMemoryBudgetBytes =
        (std::int64_t{512} << 20) - (ImageResourcePolicy::kMaximumConcurrentRequests - 1) * kCheapBytes;
    static constexpr int kRetries = 2;
    static constexpr int kMeasuringLanes = 4;
    // Jobs it hands its executor at once, which an executor must run side by side: one per slot and per measuring
    // lane, so that a measurement never waits for a preparation's thread, nor a preparation for a measurement's.
    static constexpr int kJobsAtOnce = ImageResourcePolicy::kMaximumConcurrentRequests + kMeasuringLanes;

    // Called on the scheduler's thread. `operation` runs on the executor once a slot is free; `done` gets its
    // result or error, or a quiverbed::CancellationError, exactly once, on the scheduler's thread.
    template <class T>
    Ticket run(std::function<T()> operation, std::function<void(Outcome<T>)> done) {
        return run<T>(nullptr, std::move(operation), std::move(done));
    }

    // As above, but `measure` (when given) runs first, on the executor, and tells the bytes `operation` will allocate;
    // `operation` waits until they fit in the budget. An error of `measure` is the answer, and `operation`
    // never runs.
    template <class T>
    Ticket run(std::function<std::int64_t()> measure, std::function<T()> operation, std::function<void(Outcome<T>)> done) {
        std::function<std::int64_t(std::stop_token)> measuring;
        if (measure) measuring = [measure = std::move(measure)](std::stop_token) { return measure(); };
        return run<T>(std::move(measuring),
                      [operation = std::move(operation)](std::stop_token) { return operation(); }, std::move(done));
    }

    // As above, with a measurement and an operation that may end early once cancelling the ticket, or the
    // queue's end, requests a stop.
    template <class T>
    Ticket run(std::function<std::int64_t(std::stop_token)> measure, std::function<T(std::stop_token)> operation,
               std::function<void(Outcome<T>)> done) {
        return run<T>(std::move(measure), 0, std::move(operation), std::move(done));
    }

    // As above, of an operation whose bytes are known already: nothing is measured.
    template <class T>
    Ticket run(std::int64_t bytes, std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        return run<T>(nullptr, bytes, std::move(operation), std::move(done));
    }

    int active() const;
    std::size_t waiting() const;
    // Bytes the costly preparations granted their lane said they allocate.
    std::int64_t memoryHeld() const;
    // Costly preparations that hold a lane.
    int costlyActive() const;
    // Measurements that hold a measuring lane.
    int measuring() const;

private:
    template <class T>
    Ticket run(std::function<std::int64_t(std::stop_token)> measure, std::int64_t bytes,
               std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        auto outcome = std::make_shared<std::optional<Outcome<T>>>();
        // Written on the worker, read on the scheduler's thread after the worker's answer was posted. Each try
        // starts afresh, so that asking whether to try again drops nothing.
        auto retry = std::make_shared<bool>(false);
        auto startTry = [outcome, retry] {
            outcome->reset();
            *retry = false;
        };
        std::function<std::optional<std::int64_t>(std::stop_token)> measuring;
        if (measure) {
            measuring = [measure = std::move(measure), outcome, retry,
                         startTry](std::stop_token stop) -> std::optional<std::int64_t> {
                startTry();
                try {
                    return measure(std::move(stop));
                } catch (const RetryWhenQuiet& failure) {
                    outcome->emplace(failure.error);
                    *retry = true;
                } catch (...) {
                    outcome->emplace(std::current_exception());
                }
                return std::nullopt;
            };
        }
        return start(
            std::move(measuring), bytes,
            [operation = std::move(operation), outcome, retry, startTry](std::stop_token stop) {
                startTry();
                try {
                    outcome->emplace(operation(std::move(stop)));
                } catch (const RetryWhenQuiet& failure) {
                    outcome->emplace(failure.error);
                    *retry = true;
                } catch (...) {
                    outcome->emplace(std::current_exception());
                }
            },
            [retry] { return *retry; },
            [outcome, done = std::move(done)](bool cancelled) {
                if (cancelled || !outcome->has_value()) {
                    done(std::make_exception_ptr(quiverbed::CancellationError()));
                } else {
                    done(std::move(**outcome));
                }
            });
    }

    Ticket start(std::function<std::optional<std::int64_t>(std::stop_token)> measure, std::int64_t bytes,
                 std::function<void(std::stop_token)> work, std::function<bool()> retryWanted,
                 std::function<void(bool cancelled)> finish);

    std::shared_ptr<State> state_;
};

}  // namespace quiverleaf
