// The wall-clock end of a request to an image's process, which passes only while the process is not working: on
// a busy machine a process that gets the processor slowly is given more time, within its processor-time limit;
// one that sleeps, or drips its answer, ends at the deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace quiverleaf {

class ImageHelperDeadline {
public:
    using Clock = std::chrono::steady_clock;

    ImageHelperDeadline(pid_t pid, std::chrono::milliseconds granted, bool extendedWhileWorking);

    // The processor time a process has used so far; nothing once it is gone.
    static std::optional<std::chrono::milliseconds> processorTime(pid_t pid);

    // How long to wait before asking again; zero once it has passed.
    std::chrono::milliseconds wait();
    // Waits until the socket is ready for the events or the deadline passes; false then, or when polling fails.
    bool awaitReady(int socket, short events);

    bool passed() const { return passed_; }
    // The process's processor time when last checked.
    std::chrono::milliseconds used() const { return used_.value_or(std::chrono::milliseconds(0)); }

private:
    // A process working gets at least this share of a processor on a machine however busy.
    static constexpr int kWorkingShare = 20;
    static constexpr std::chrono::milliseconds kWindow{1000};

    pid_t pid_;
    Clock::time_point end_;
    Clock::time_point checked_;
    std::optional<std::chrono::milliseconds> used_;
    bool extended_;
    bool working_ = false;
    bool passed_ = false;
};

}  // namespace quiverleaf
