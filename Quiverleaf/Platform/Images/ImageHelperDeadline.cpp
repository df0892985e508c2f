#include "Quiverleaf/Platform/Images/ImageHelperDeadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace quiverleaf {

std::optional<std::chrono::milliseconds> ImageHelperDeadline::processorTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    char text[1024];
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) return std::nullopt;
    const std::string_view stat(text, static_cast<std::size_t>(got));
    // The fields after the name (which may hold anything) and its closing parenthesis; user and system time are
    // the 12th and 13th of them.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    const char* at = stat.data() + close + 1;
    const char* end = stat.data() + stat.size();
    long long ticks[2] = {};
    for (int field = 0; field < 13 && at < end; ++field) {
        while (at < end && *at == ' ') ++at;
        const char* next = at;
        while (next < end && *next != ' ') ++next;
        if (field >= 11) std::from_chars(at, next, ticks[field - 11]);
        at = next;
    }
    static const long perSecond = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds((ticks[0] + ticks[1]) * 1000 / std::max(1L, perSecond));
}

// What the process used is first read a window after the start, not at it: most requests are answered sooner, and
// the first window's judgment is replaced by later ones long before any deadline.
ImageHelperDeadline::ImageHelperDeadline(pid_t pid, std::chrono::milliseconds granted, bool extendedWhileWorking)
    : pid_(pid), end_(Clock::now() + granted), checked_(Clock::now()), extended_(extendedWhileWorking) {}

std::chrono::milliseconds ImageHelperDeadline::wait() {
    auto now = Clock::now();
    if (now - checked_ >= kWindow) {
        const auto used = processorTime(pid_);
        const auto share = std::chrono::duration_cast<std::chrono::milliseconds>(now - checked_) / kWorkingShare;
        working_ = used && used_ && *used - *used_ >= share;
        used_ = used;
        checked_ = now;
    }
    if (now >= end_) {
        if (!working_ || !extended_) {
            passed_ = true;
            return std::chrono::milliseconds(0);
        }
        end_ = now + kWindow;
    }
    const auto untilCheck = checked_ + kWindow - now;
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end_ - now, untilCheck)));
}

bool ImageHelperDeadline::awaitReady(int socket, short events) {
    while (true) {
        const auto waiting = wait();
        if (waiting.count() <= 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(waiting.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace quiverleaf
