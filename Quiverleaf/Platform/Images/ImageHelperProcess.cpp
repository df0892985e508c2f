#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include <glib.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/System/InstallationLayout.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf {

// Named, not anonymous: these names would meet the other files of the library in a unity build.
namespace image_helper_process {

namespace Protocol = ImageHelperProtocol;
using Clock = std::chrono::steady_clock;

// Libraries, loaders and fonts a helper maps: measured at 110 to 140 MiB of address space.
constexpr std::int64_t kBaseAddressSpace = std::int64_t{160} << 20;
// Output-sized surfaces a drawing may hold at once: the target, the bitmap and the layers of opacity, masks
// and filters stacked on each other.
constexpr std::int64_t kSurfacesPerImage = 16;
constexpr std::int64_t kBytesPerPixel = 4;
constexpr std::chrono::milliseconds kBaseDeadline{2000};
constexpr std::chrono::milliseconds kLargestExtraDeadline{8000};
constexpr int kLargestBound = ImageResourceDecoder::kLargestPixelBound;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Helper {
    pid_t pid = -1;
    int socket = -1;
    std::string program;
    int served = 0;
};

void end(Helper& helper) {
    if (helper.pid > 0) {
        kill(helper.pid, SIGKILL);
        while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (helper.socket >= 0) close(helper.socket);
    helper = {};
}

// Helpers that answered well and wait for the next image. Each waits on its socket: when the application
// goes, the socket closes and the helper ends by itself.
class Pool {
public:
    ~Pool() {
        for (auto& helper : idle_) end(helper);
    }

    std::optional<Helper> take(const std::string& program) {
        std::lock_guard lock(mutex_);
        for (auto at = idle_.begin(); at != idle_.end(); ++at) {
            if (at->program == program) {
                Helper helper = std::move(*at);
                idle_.erase(at);
                return helper;
            }
        }
        return std::nullopt;
    }

    void give(Helper helper) {
        {
            std::lock_guard lock(mutex_);
            if (helper.served < ImageHelperProcess::kImagesPerHelper &&
                idle_.size() < ImageHelperProcess::kMaximumIdleHelpers) {
                idle_.push_back(std::move(helper));
                return;
            }
        }
        end(helper);
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return idle_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Helper> idle_;
};

Pool& pool() {
    static Pool instance;
    return instance;
}

// The helper gets the socket as its input and output, nothing else open but /dev/null for its errors, an
// empty environment and an empty signal mask.
std::optional<Helper> spawn(const std::string& program) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string argument0 = program;
    char* arguments[] = {argument0.data(), nullptr};
    char* environment[] = {nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(sockets[1]);
    if (failed != 0) {
        close(sockets[0]);
        g_warning("The image helper %s could not be started: %s", program.c_str(), std::strerror(failed));
        return std::nullopt;
    }
    fcntl(sockets[0], F_SETFL, fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    return Helper{pid, sockets[0], program, 0};
}

// Waits until the socket is ready or the deadline passes; false then.
bool await(int socket, short events, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int socket, const char* bytes, std::size_t length, Clock::time_point deadline) {
    while (length > 0) {
        const ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!await(socket, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool receiveAll(int socket, char* bytes, std::size_t length, Clock::time_point deadline) {
    while (length > 0) {
        const ssize_t got = recv(socket, bytes, length, 0);
        if (got > 0) {
            bytes += got;
            length -= static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!await(socket, POLLIN, deadline)) return false;
        } else {
            return false;  // the helper is gone
        }
    }
    return true;
}

ImageResourceError answeredError(std::int32_t errorCase) {
    using Case = ImageResourceError::Case;
    switch (static_cast<Case>(errorCase)) {
        case Case::tooLarge: return ImageResourceError::tooLarge();
        case Case::unsafeSVG: return ImageResourceError::unsafeSVG();
        case Case::tooCostly: return ImageResourceError::tooCostly();
        default: return ImageResourceError::unsupportedImage();
    }
}

Bitmap adopt(GdkPixbuf* pixbuf) { return Bitmap(pixbuf, [](GdkPixbuf* owned) { g_object_unref(owned); }); }

struct Exchange {
    enum class Ending { answered, failed };
    Ending ending = Ending::failed;
    std::optional<ImageResourceError> error;
    Bitmap bitmap;
    std::int64_t bytes = 0;
};

// One request and its answer; any fault of the helper's (silence, a short or malformed answer) is a failure.
Exchange exchange(const Helper& helper, Protocol::Request::Work work, const Bytes& data, std::string_view mimeType,
                  int bound, const ImageHelperLimits& limits) {
    const auto deadline = Clock::now() + limits.deadline;
    Protocol::Request request;
    request.work = work;
    request.maxPixelSize = bound;
    request.addressSpaceBytes = limits.addressSpaceBytes;
    request.processorSeconds = limits.processorSeconds;
    request.typeBytes = static_cast<std::uint32_t>(mimeType.size());
    request.dataBytes = static_cast<std::uint32_t>(data.size());
    Exchange result;
    if (!sendAll(helper.socket, reinterpret_cast<const char*>(&request), sizeof request, deadline) ||
        !sendAll(helper.socket, mimeType.data(), mimeType.size(), deadline) ||
        !sendAll(helper.socket, reinterpret_cast<const char*>(data.data()), data.size(), deadline)) {
        return result;
    }
    Protocol::Answer answer;
    if (!receiveAll(helper.socket, reinterpret_cast<char*>(&answer), sizeof answer, deadline) ||
        answer.magic != Protocol::kAnswerMagic) {
        return result;
    }
    if (answer.status == Protocol::Answer::Status::error) {
        result.ending = Exchange::Ending::answered;
        result.error = answeredError(answer.errorCase);
        return result;
    }
    if (work == Protocol::Request::Work::measure) {
        if (answer.status != Protocol::Answer::Status::measured || answer.bytes < 0) return result;
        result.ending = Exchange::Ending::answered;
        result.bytes = answer.bytes;
        return result;
    }
    if (answer.status != Protocol::Answer::Status::bitmap || answer.width < 1 || answer.height < 1 ||
        std::max(answer.width, answer.height) > bound || (answer.channels != 3 && answer.channels != 4)) {
        return result;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, answer.channels == 4, 8, answer.width, answer.height);
    if (!pixbuf) return result;
    Bitmap bitmap = adopt(pixbuf);
    const std::size_t row = static_cast<std::size_t>(answer.width) * static_cast<std::size_t>(answer.channels);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < answer.height; ++y) {
        if (!receiveAll(helper.socket, reinterpret_cast<char*>(pixels + static_cast<std::ptrdiff_t>(y) * stride), row,
                        deadline)) {
            return result;
        }
    }
    result.ending = Exchange::Ending::answered;
    result.bitmap = std::move(bitmap);
    return result;
}

}  // namespace image_helper_process

ImageHelperLimits ImageHelperLimits::forBound(int maxPixelSize) {
    using namespace image_helper_process;
    const std::int64_t bound = std::clamp(maxPixelSize, 1, kLargestBound);
    const double share = static_cast<double>(bound * bound) / (static_cast<double>(kLargestBound) * kLargestBound);
    ImageHelperLimits limits;
    limits.addressSpaceBytes = kSanitized ? 0 : kBaseAddressSpace + kSurfacesPerImage * bound * bound * kBytesPerPixel;
    limits.deadline = kBaseDeadline + std::chrono::milliseconds(std::llround(share * kLargestExtraDeadline.count()));
    limits.processorSeconds = static_cast<int>(std::ceil(limits.deadline.count() / 1000.0));
    return limits;
}

std::string ImageHelperProcess::programPath() {
    if (const char* named = std::getenv(std::string(kProgramVariable).c_str()); named && *named) return named;
    using namespace quiverbed;
    const auto relative = InstallationLayout::helperFolder() / kProgramFolder / kProgramName;
    if (const auto found = InstallationLayout::find(relative)) return found->string();
    // Missing: where an installation keeps it, so that the failure to start it names the place.
    const auto self = InstallationLayout::runningProgram();
    return self ? (self->parent_path().parent_path() / relative).string() : std::string();
}

namespace image_helper_process {

// One piece of work on a helper from the pool, or a fresh one; the helper goes back only after a good answer.
Exchange run(Protocol::Request::Work work, const Bytes& data, std::string_view mimeType, int maxPixelSize,
             std::stop_token stop) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    if (mimeType.size() > Protocol::kMaximumTypeBytes) throw ImageResourceError::unsupportedImage();
    const int bound = std::clamp(maxPixelSize, 1, kLargestBound);
    if (stop.stop_requested()) throw quiverbed::CancellationError();
    const std::string program = ImageHelperProcess::programPath();
    std::optional<Helper> helper = pool().take(program);
    if (!helper) helper = spawn(program);
    if (!helper) throw ImageResourceError::unsupportedImage();

    Exchange result;
    {
        // A cancelled preview ends its helper at once; it is reaped below, after this callback is gone.
        const pid_t pid = helper->pid;
        std::stop_callback killer(stop, [pid] { kill(pid, SIGKILL); });
        result = exchange(*helper, work, data, mimeType, bound, ImageHelperLimits::forBound(bound));
    }
    const bool stopped = stop.stop_requested();
    if (result.ending == Exchange::Ending::answered && !result.error && !stopped) {
        ++helper->served;
        pool().give(std::move(*helper));
        return result;
    }
    end(*helper);  // a helper that failed, refused or was stopped is not trusted with another image
    if (stopped) throw quiverbed::CancellationError();
    if (result.error) throw *result.error;
    throw ImageResourceError::tooCostly();
}

}  // namespace image_helper_process

Bitmap ImageHelperProcess::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop) {
    return image_helper_process::run(ImageHelperProtocol::Request::Work::draw, data, mimeType, maxPixelSize,
                                     std::move(stop))
        .bitmap;
}

std::int64_t ImageHelperProcess::measure(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    return image_helper_process::run(ImageHelperProtocol::Request::Work::measure, data, mimeType, maxPixelSize, {})
        .bytes;
}

std::size_t ImageHelperProcess::idleHelpers() { return image_helper_process::pool().size(); }

}  // namespace quiverleaf
