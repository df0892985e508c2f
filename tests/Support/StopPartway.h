// Stops work partway through, whatever the machine's load: the stop is requested on the working thread itself, by a
// timer on that thread's own processor time. A thread waiting for a processor uses none, so the stop lands at the
// same point of the work on a quiet machine and on a busy one; a stop requested from another thread may come before
// the work starts or after it has ended, depending on how the two are scheduled.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <stop_token>

namespace quiverbed::testing {

// The processor time the calling thread has used so far.
inline std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

namespace detail {
// Read by the signal handler: a lock-free pointer, set before the timer is armed and cleared after it is gone.
inline std::stop_source* volatile stopToRequest = nullptr;
}  // namespace detail

// Runs work(token) on the calling thread and requests the token's stop once the thread has used `after` of processor
// time in it.
// Returns what the work returns; what it throws passes through.
template <typename Work>
decltype(auto) runStoppingAfterProcessorTime(std::chrono::nanoseconds after, Work&& work) {
    std::stop_source stop;
    const int signal = SIGRTMIN;
    struct sigaction action{};
    struct sigaction previous{};
    action.sa_handler = [](int) {
        // No stop callback is registered on this source, so the request only sets the flag: no lock is taken.
        if (auto* source = detail::stopToRequest) source->request_stop();
    };
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, &previous) != 0) throw std::runtime_error("sigaction failed");

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer{};
    if (::timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer) != 0) {
        ::sigaction(signal, &previous, nullptr);
        throw std::runtime_error("timer_create failed");
    }
    struct Disarm {
        timer_t timer;
        struct sigaction previous;
        int signal;
        ~Disarm() {
            ::timer_delete(timer);
            detail::stopToRequest = nullptr;
            ::sigaction(signal, &previous, nullptr);
        }
    } disarm{timer, previous, signal};

    detail::stopToRequest = &stop;
    const auto start = threadProcessorTime() + after;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(start).count());
    when.it_value.tv_nsec = static_cast<long>((start % std::chrono::seconds(1)).count());
    if (::timer_settime(timer, TIMER_ABSTIME, &when, nullptr) != 0) throw std::runtime_error("timer_settime failed");
    return work(stop.get_token());
}

// Runs work(token) with the stop requested once it has used a millisecond of processor time: partway through work
// that takes many clock ticks of it, since the kernel looks at the timer once a tick. A fixed point near the start
// rather than a share of a first run's time, which on a busy machine can be several times what a second run takes.
template <typename Work>
decltype(auto) runStoppingPartway(Work&& work) {
    return runStoppingAfterProcessorTime(std::chrono::milliseconds(1), work);
}

}  // namespace quiverbed::testing
