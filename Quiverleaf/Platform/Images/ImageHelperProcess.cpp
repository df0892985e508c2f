#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// What a helper maps beyond its start while it draws: the loader of the format, the codec libraries and their
// threads, fonts. Its own start (110 to 140 MiB of libraries) is measured by the helper itself.
constexpr std::int64_t kLoadedAddressSpace = std::int64_t{96} << 20;
// Output-sized surfaces a drawing may hold at once: the target, the bitmap and the layers of opacity, masks
// and filters stacked on each other.
constexpr std::int64_t kSurfacesPerImage = 16;
constexpr std::int64_t kBytesPerPixel = 4;
// Beside the pixels the decoder says it allocates, its working buffers (colour planes, rows, reference
// pictures) take as much again.
constexpr std::int64_t kDecodingCopies = 2;
// A header is read with no pixel decoded.
constexpr std::int64_t kMeasuringAddressSpace = std::int64_t{64} << 20;
constexpr int kBaseProcessorSeconds = 2;
constexpr int kLargestExtraProcessorSeconds = 8;
// A second more for each such share of pixels decoded: a 100-megapixel picture takes a few seconds.
constexpr std::int64_t kPreparationBytesPerProcessorSecond = std::int64_t{256} << 20;
// The wall clock grants each processor second three, and the start of a helper, before it gives up.
constexpr int kWallSecondsPerProcessorSecond = 3;
constexpr std::chrono::milliseconds kStartDeadline{2000};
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
    return Helper{pid, sockets[0]};
}

// Helpers started ahead, so that an image does not wait for a helper to start; none has seen an image yet. Each
// waits on its socket: when the application goes, the socket closes and the helper ends by itself. Never
// destroyed, so that a drawing that ends while the application exits finds it still there.
class Spares {
public:
    // A fresh helper of the program, with others started in its place. Starting one takes a millisecond; its
    // libraries load while it waits.
    std::optional<Helper> take(const std::string& program) {
        std::lock_guard lock(mutex_);
        std::optional<Helper> taken;
        auto of = [&](const Spare& spare) { return spare.program == program; };
        auto ready = std::find_if(ready_.begin(), ready_.end(), of);
        if (ready != ready_.end()) {
            taken = ready->helper;
            ready_.erase(ready);
        } else {
            taken = spawn(program);
        }
        if (!taken) return std::nullopt;
        while (static_cast<std::size_t>(std::count_if(ready_.begin(), ready_.end(), of)) <
               ImageHelperProcess::kSpareHelpers) {
            auto spare = spawn(program);
            if (!spare) break;
            ready_.push_back({program, *spare});
        }
        return taken;
    }

private:
    struct Spare {
        std::string program;
        Helper helper;
    };
    std::mutex mutex_;
    std::vector<Spare> ready_;
};

Spares& spares() {
    static auto* instance = new Spares;
    return *instance;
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

// After its answer the helper ends: anything more it sends is a fault.
bool receiveEnd(int socket, Clock::time_point deadline) {
    while (true) {
        char extra = 0;
        const ssize_t got = recv(socket, &extra, 1, 0);
        if (got == 0) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!await(socket, POLLIN, deadline)) return false;
            continue;
        }
        return false;
    }
}

ImageResourceError answeredError(std::int32_t errorCase) {
    using Case = ImageResourceError::Case;
    switch (static_cast<Case>(errorCase)) {
        case Case::tooLarge: return ImageResourceError::tooLarge();
        case Case::unsafeSVG: return ImageResourceError::unsafeSVG();
        case Case::tooCostly: return ImageResourceError::tooCostly();
        case Case::sandboxUnavailable: return ImageResourceError::sandboxUnavailable();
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

std::uint64_t nextRequestID() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// One request and its one answer; any fault of the helper's (silence, a short, malformed or foreign answer,
// bytes after it) is a failure. A helper that measured to draw stays to wait for the drawing.
Exchange exchange(const Helper& helper, Protocol::Request::Work work, const Bytes& data, std::string_view mimeType,
                  int bound, const ImageHelperLimits& limits) {
    const auto deadline = Clock::now() + limits.deadline;
    Protocol::Request request;
    request.work = work;
    request.id = nextRequestID();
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
        answer.magic != Protocol::kAnswerMagic || answer.id != request.id) {
        return result;
    }
    const bool ends = work != Protocol::Request::Work::measureToDraw;
    if (answer.status == Protocol::Answer::Status::error) {
        if (ends && !receiveEnd(helper.socket, deadline)) return result;
        result.ending = Exchange::Ending::answered;
        result.error = answeredError(answer.errorCase);
        return result;
    }
    if (work == Protocol::Request::Work::measure || work == Protocol::Request::Work::measureToDraw) {
        if (answer.status != Protocol::Answer::Status::measured || answer.bytes < 0 ||
            answer.bytes > ImageResourceDecoder::kLargestPreparationBytes ||
            (ends && !receiveEnd(helper.socket, deadline))) {
            return result;
        }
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
    if (!receiveEnd(helper.socket, deadline)) return result;
    result.ending = Exchange::Ending::answered;
    result.bitmap = std::move(bitmap);
    return result;
}

}  // namespace image_helper_process

ImageHelperLimits ImageHelperLimits::forImage(int maxPixelSize, std::int64_t preparationBytes) {
    using namespace image_helper_process;
    const std::int64_t bound = std::clamp(maxPixelSize, 1, kLargestBound);
    const std::int64_t pixels =
        std::clamp<std::int64_t>(preparationBytes, 0, ImageResourceDecoder::kLargestPreparationBytes);
    const double share = static_cast<double>(bound * bound) / (static_cast<double>(kLargestBound) * kLargestBound);
    ImageHelperLimits limits;
    const std::int64_t surfaces = kSurfacesPerImage * bound * bound * kBytesPerPixel;
    limits.addressSpaceBytes = kSanitized ? 0 : kLoadedAddressSpace + surfaces + kDecodingCopies * pixels;
    limits.processorSeconds = kBaseProcessorSeconds +
                              static_cast<int>(std::lround(share * kLargestExtraProcessorSeconds)) +
                              static_cast<int>(pixels / kPreparationBytesPerProcessorSecond);
    limits.deadline = kStartDeadline + std::chrono::seconds(kWallSecondsPerProcessorSecond * limits.processorSeconds);
    return limits;
}

ImageHelperLimits ImageHelperLimits::forMeasuring() {
    using namespace image_helper_process;
    ImageHelperLimits limits;
    limits.addressSpaceBytes = kSanitized ? 0 : kLoadedAddressSpace + kMeasuringAddressSpace;
    limits.processorSeconds = kBaseProcessorSeconds;
    limits.deadline = kStartDeadline + std::chrono::seconds(kWallSecondsPerProcessorSecond * limits.processorSeconds);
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

void warnOnce(const char* message) {
    static std::once_flag warned;
    std::call_once(warned, [message] { g_warning("%s", message); });
}

// The bound, once the request is one a helper may get.
int checkedBound(const Bytes& data, std::string_view mimeType, int maxPixelSize, const std::stop_token& stop) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    if (mimeType.size() > Protocol::kMaximumTypeBytes) throw ImageResourceError::unsupportedImage();
    if (stop.stop_requested()) throw quiverbed::CancellationError();
    return std::clamp(maxPixelSize, 1, kLargestBound);
}

}  // namespace image_helper_process

// Killed and reaped whichever way its requests end.
struct ImageHelperProcess::OwnedHelper {
    OwnedHelper(image_helper_process::Helper helper, ImageHelperLimits limits) : helper(helper), limits(limits) {}
    ~OwnedHelper() { image_helper_process::end(helper); }
    OwnedHelper(const OwnedHelper&) = delete;
    OwnedHelper& operator=(const OwnedHelper&) = delete;

    image_helper_process::Helper helper;
    // Those of its first request, which it set itself.
    ImageHelperLimits limits;
};

namespace image_helper_process {

std::unique_ptr<ImageHelperProcess::OwnedHelper> freshHelper(const ImageHelperLimits& limits) {
    auto fresh = spares().take(ImageHelperProcess::programPath());
    if (!fresh) throw ImageResourceError::unsupportedImage();
    return std::make_unique<ImageHelperProcess::OwnedHelper>(*fresh, limits);
}

// One request to the helper; its answer, or what went wrong thrown.
Exchange ask(const Helper& helper, Protocol::Request::Work work, const Bytes& data, std::string_view mimeType,
             int bound, const ImageHelperLimits& limits, const std::stop_token& stop) {
    Exchange result;
    {
        // A cancelled preview ends its helper at once; it is reaped by its owner, after this callback.
        const pid_t pid = helper.pid;
        std::stop_callback killer(stop, [pid] { kill(pid, SIGKILL); });
        result = exchange(helper, work, data, mimeType, bound, limits);
    }
    if (stop.stop_requested()) throw quiverbed::CancellationError();
    if (result.ending != Exchange::Ending::answered) throw ImageResourceError::tooCostly();
    if (result.error) {
        if (result.error->errorCase() == ImageResourceError::Case::sandboxUnavailable) {
            warnOnce("Images are not drawn: the image helper cannot confine itself on this system.");
        }
        throw *result.error;
    }
    return result;
}

// One piece of work on a fresh helper, which is ended afterwards whatever happened.
Exchange run(Protocol::Request::Work work, const Bytes& data, std::string_view mimeType, int maxPixelSize,
             const ImageHelperLimits& limits, const std::stop_token& stop) {
    const int bound = checkedBound(data, mimeType, maxPixelSize, stop);
    const auto helper = freshHelper(limits);
    return ask(helper->helper, work, data, mimeType, bound, limits, stop);
}

// Lowers the limits a waiting helper set for its first request to those of the next, soft and hard alike as
// the helper sets them, counted from the same start. Once lowered, a hard limit cannot be raised by the helper.
// False when one would have to rise (the application must not lift what the helper fixed, whatever its
// privileges) or a call fails; the helper is then no longer fit for the request.
bool lowerLimits(pid_t pid, const ImageHelperLimits& from, const ImageHelperLimits& to) {
    if ((from.addressSpaceBytes == 0) != (to.addressSpaceBytes == 0) || to.addressSpaceBytes > from.addressSpaceBytes ||
        to.processorSeconds > from.processorSeconds) {
        return false;
    }
    rlimit space{};
    rlimit processor{};
    if (prlimit(pid, RLIMIT_AS, nullptr, &space) != 0 || prlimit(pid, RLIMIT_CPU, nullptr, &processor) != 0) {
        return false;
    }
    // The helper's own start and the image's bytes, beside what the request grants.
    if (from.addressSpaceBytes > 0) {
        const auto granted = static_cast<rlim_t>(from.addressSpaceBytes);
        if (space.rlim_max == RLIM_INFINITY || space.rlim_max < granted) return false;
        const rlim_t lowered = space.rlim_max - granted + static_cast<rlim_t>(to.addressSpaceBytes);
        const rlimit fixed{lowered, lowered};
        if (prlimit(pid, RLIMIT_AS, &fixed, nullptr) != 0) return false;
    }
    // The seconds the helper had used when it set the limit.
    const auto fromSeconds = static_cast<rlim_t>(std::max(1, from.processorSeconds));
    if (processor.rlim_cur == RLIM_INFINITY || processor.rlim_cur < fromSeconds) return false;
    const rlim_t soft = processor.rlim_cur - fromSeconds + static_cast<rlim_t>(std::max(1, to.processorSeconds));
    const rlimit lowered{soft, soft + 1};
    return lowered.rlim_max <= processor.rlim_max && prlimit(pid, RLIMIT_CPU, &lowered, nullptr) == 0;
}

}  // namespace image_helper_process

Bitmap ImageHelperProcess::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                   std::int64_t preparationBytes, std::stop_token stop) {
    return image_helper_process::run(ImageHelperProtocol::Request::Work::draw, data, mimeType, maxPixelSize,
                                     ImageHelperLimits::forImage(maxPixelSize, preparationBytes), stop)
        .bitmap;
}

std::int64_t ImageHelperProcess::measure(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                         std::stop_token stop) {
    return image_helper_process::run(ImageHelperProtocol::Request::Work::measure, data, mimeType, maxPixelSize,
                                     ImageHelperLimits::forMeasuring(), stop)
        .bytes;
}

ImageHelperProcess::Measurement ImageHelperProcess::measureToDraw(const Bytes& data, std::string_view mimeType,
                                                                  int maxPixelSize, std::stop_token stop) {
    using namespace image_helper_process;
    const int bound = checkedBound(data, mimeType, maxPixelSize, stop);
    const auto limits = ImageHelperLimits::forMeasuring();
    auto helper = freshHelper(limits);
    const auto bytes = ask(helper->helper, Protocol::Request::Work::measureToDraw, data, mimeType, bound, limits, stop)
                           .bytes;
    return {bytes, std::move(helper)};
}

Bitmap ImageHelperProcess::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                   Measurement measured, std::stop_token stop) {
    using namespace image_helper_process;
    const auto limits = ImageHelperLimits::forImage(maxPixelSize, measured.preparationBytes);
    // The drawing is asked for only once the limits are lowered: the helper never draws under the measurement's.
    if (measured.helper && lowerLimits(measured.helper->helper.pid, measured.helper->limits, limits)) {
        static const Bytes kNoBytes;
        return ask(measured.helper->helper, Protocol::Request::Work::drawMeasured, kNoBytes, {},
                   std::clamp(maxPixelSize, 1, kLargestBound), limits, stop)
            .bitmap;
    }
    measured.helper.reset();
    return prepare(data, mimeType, maxPixelSize, measured.preparationBytes, std::move(stop));
}

}  // namespace quiverleaf
