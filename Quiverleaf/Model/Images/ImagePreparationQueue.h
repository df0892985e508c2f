// Where images are prepared off the scheduler's thread: at most four preparations at a time, the others
// waiting in arrival order; each caller can cancel its own wait or preparation. A preparation says what it
// claims (the bytes its pixels take, and the memory granted to its process): known at its start, or measured
// first on the worker in one of four measuring lanes, which are not the slots. Every measurement and preparation
// holds its process's memory in one budget while it runs, so that what is granted at once stays within it. A costly one
// also holds one of two lanes and takes a slot ahead of later arrivals once its memory is granted; the cheap ones
// beside it have the other slots.
// A slot, a lane and memory are lent, not owned: a measurement or preparation that outlasts the time its claim
// justifies (from the bytes it declares, not from its own progress) gives them up as soon as another waits for
// them; it is stopped and waits again behind the others, with twice the time, twice; outlasting it once more, it
// is answered tooCostly, or tried again once a busy machine is quiet. A preparation that fails for want of time while the machine is busy is tried again
// once it is quiet.
#pragma once

#include <atomic>
#include <chrono>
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

    // What a preparation claims.
    struct Lease {
        // What its pixels take, as its bytes declare: what it is judged by.
        std::int64_t bytes = 0;
        // What its process is granted: what the memory budget counts.
        std::int64_t memory = 0;

        static Lease of(std::int64_t bytes) { return {bytes, bytes}; }
        bool operator==(const Lease&) const = default;
    };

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

    // Preparations whose pixels take at most this are cheap.
    static constexpr std::int64_t kCheapBytes = std::int64_t{32} << 20;
    // Costlier ones hold one of these lanes, at most this many at once.
    static constexpr int kCostlyLanes = 2;
    // The memory granted to the processes of the preparations running at once, cheap and costly alike; one that
    // is granted more runs alone.
    static constexpr std::int64_t kMemoryBudgetBytes = std::int64_t{512} << 20;
    static constexpr int kRetries = 2;
    static constexpr int kMeasuringLanes = 4;
    // The time a preparation's pixels justify holding a slot: a start, and a second more for each share of
    // bytes (a quiet machine decodes several times that much in a second; a busy one draws more slowly).
    static constexpr std::chrono::milliseconds kBaseAllowance{300};
    static constexpr std::int64_t kBytesPerAllowanceSecond = std::int64_t{32} << 20;
    static std::chrono::milliseconds allowanceFor(std::int64_t bytes);
    // Reading a header takes a moment: a measurement gets this much.
    static constexpr std::chrono::milliseconds kMeasuringAllowance{300};
    // Times a preparation or measurement gives up what it holds and waits again, each with twice the time;
    // outlasting its time once more while others wait ends it, on a quiet machine; a busy one, which explains it,
    // tries it again once it is quiet.
    static constexpr int kEvictions = 2;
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
        std::function<Lease(std::stop_token)> measuring;
        if (measure) measuring = [measure = std::move(measure)](std::stop_token) { return Lease::of(measure()); };
        return run<T>(std::move(measuring),
                      [operation = std::move(operation)](std::stop_token) { return operation(); }, std::move(done));
    }

    // As above, with a measurement and an operation that may end early once cancelling the ticket, or the
    // queue's end, requests a stop.
    template <class T>
    Ticket run(std::function<Lease(std::stop_token)> measure, std::function<T(std::stop_token)> operation,
               std::function<void(Outcome<T>)> done) {
        return run<T>(0, std::move(measure), Lease{}, std::move(operation), std::move(done));
    }

    // As above, of a measurement made by a process granted `measuringMemory`, which the budget counts from the
    // moment the measurement starts. The measuring process ends with its measurement, or draws the image itself
    // when measuringProcessDraws() says so: then the budget counts the larger of the two grants until the drawing
    // ends, since lowering a process's limit gives back nothing it already holds.
    template <class T>
    Ticket run(std::int64_t measuringMemory, std::function<Lease(std::stop_token)> measure,
               std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        return run<T>(measuringMemory, std::move(measure), Lease{}, std::move(operation), std::move(done));
    }
    // Whether the process that measured goes on to draw: a cheap drawing that needs no more memory than the
    // measurement was granted.
    static bool measuringProcessDraws(Lease drawing, std::int64_t measuringMemory) {
        return drawing.bytes <= kCheapBytes && drawing.memory <= measuringMemory;
    }

    // As above, of an operation whose claim is known already: nothing is measured.
    template <class T>
    Ticket run(Lease lease, std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        return run<T>(0, nullptr, lease, std::move(operation), std::move(done));
    }
    template <class T>
    Ticket run(std::int64_t bytes, std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        return run<T>(Lease::of(bytes), std::move(operation), std::move(done));
    }

    int active() const;
    std::size_t waiting() const;
    // The memory granted to the processes of the preparations running.
    std::int64_t memoryHeld() const;
    // Costly preparations that hold a lane.
    int costlyActive() const;
    // Measurements that hold a measuring lane.
    int measuring() const;

private:
    template <class T>
    Ticket run(std::int64_t measuringMemory, std::function<Lease(std::stop_token)> measure, Lease lease,
               std::function<T(std::stop_token)> operation, std::function<void(Outcome<T>)> done) {
        auto outcome = std::make_shared<std::optional<Outcome<T>>>();
        // Written on the worker, read on the scheduler's thread after the worker's answer was posted. Each try
        // starts afresh, so that asking whether to try again drops nothing.
        auto retry = std::make_shared<bool>(false);
        auto startTry = [outcome, retry] {
            outcome->reset();
            *retry = false;
        };
        std::function<std::optional<Lease>(std::stop_token)> measuring;
        if (measure) {
            measuring = [measure = std::move(measure), outcome, retry,
                         startTry](std::stop_token stop) -> std::optional<Lease> {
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
            measuringMemory, std::move(measuring), lease,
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
            [outcome, done = std::move(done)](bool cancelled, std::exception_ptr instead) {
                if (instead) {
                    done(std::move(instead));
                } else if (cancelled || !outcome->has_value()) {
                    done(std::make_exception_ptr(quiverbed::CancellationError()));
                } else {
                    done(std::move(**outcome));
                }
            });
    }

    // finish: the caller's answer; `instead`, when set, answers in place of the operation's outcome.
    Ticket start(std::int64_t measuringMemory, std::function<std::optional<Lease>(std::stop_token)> measure, Lease lease,
                 std::function<void(std::stop_token)> work, std::function<bool()> retryWanted,
                 std::function<void(bool cancelled, std::exception_ptr instead)> finish);

    std::shared_ptr<State> state_;
};

}  // namespace quiverleaf
