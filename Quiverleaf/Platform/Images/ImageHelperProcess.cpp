#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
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

#include "QuiverbedCore/System/AddressSanitizer.h"
#include "QuiverbedCore/System/CancellationError.h"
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
// A second more for each such share of pixels decoded (2 megapixels in 4 bytes each): a 12-megapixel photo takes
// a second on a quiet machine, several on a busy one, whose processors do less for each second counted.
constexpr std::int64_t kPreparationBytesPerProcessorSecond = std::int64_t{32} << 20;
// The wall clock grants each processor second three, and the start of a helper, before it gives up.
constexpr int kWallSecondsPerProcessorSecond = 3;
constexpr std::chrono::milliseconds kStartDeadline{2000};
constexpr int kLargestBound = ImageResourceDecoder::kLargestPixelBound;

constexpr bool kSanitized = quiverbed::kBuiltWithAddressSanitizer;

struct Helper {
    pid_t pid = -1;
    int process = -1;  // its pidfd: signals reach it, never a process that took its pid over
    int socket = -1;
    bool confined = false;  // what the server said of its processes
};

// Ends the helper and waits a moment for it to be gone; the server reaps it.
void end(Helper& helper) {
    if (helper.process >= 0) {
        syscall(SYS_pidfd_send_signal, helper.process, SIGKILL, nullptr, 0);
        pollfd gone{helper.process, POLLIN, 0};
        while (poll(&gone, 1, 2000) < 0 && errno == EINTR) {
        }
        close(helper.process);
    }
    if (helper.socket >= 0) close(helper.socket);
    helper = {};
}

bool readable(int socket, std::chrono::milliseconds wait) {
    pollfd entry{socket, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The helper's server: started with the first image, it forks a fresh process for each image. It ends when the
// application does (its control socket closes), and is started again when it is gone. Never destroyed, so
// that a drawing that ends while the application exits finds it still there.
class Server {
public:
    // A fresh process of the program's server, on a socket of its own; nothing when none could be started.
    std::optional<Helper> start(const std::string& program) {
        std::lock_guard lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (program != program_ || control_ < 0) {
                stop();
                if (!launch(program)) return std::nullopt;
            }
            if (auto helper = fork()) return helper;
            stop();  // gone meanwhile: once more with a new one
        }
        return std::nullopt;
    }

    bool hidesFileSystem(const std::string& program) {
        std::lock_guard lock(mutex_);
        if (program != program_ || control_ < 0) {
            stop();
            if (!launch(program)) return false;
        }
        return hello_.hidden != 0;
    }

private:
    // Its start loads every decoder, which a loaded machine may take a while for.
    static constexpr std::chrono::seconds kStartWait{60};
    static constexpr std::chrono::seconds kForkWait{30};

    // Started with its control socket as input and output, /dev/null for its errors, an empty environment and
    // an empty signal mask.
    bool launch(const std::string& program) {
        int sockets[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return false;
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
        for (int signal : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string argument0 = program;
        char* arguments[] = {argument0.data(), nullptr};
        // Every symbol bound at the server's start: bound lazily, each image's process would look them up again
        // and copy the pages it writes them to. Large pictures in huge pages: a photo's planes and rows would
        // otherwise take thousands of page faults, which cost most of its drawing on a virtual machine.
        char bindNow[] = "LD_BIND_NOW=1";
        char hugePages[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
        char* environment[] = {bindNow, hugePages, nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environment);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(sockets[1]);
        if (failed != 0) {
            close(sockets[0]);
            g_warning("The image helper %s could not be started: %s", program.c_str(), std::strerror(failed));
            return false;
        }
        program_ = program;
        pid_ = pid;
        control_ = sockets[0];
        std::size_t got = 0;
        hello_ = {};
        if (!readable(control_, kStartWait) ||
            Protocol::receiveDescriptor(control_, &hello_, sizeof hello_, got) >= 0 || got != sizeof hello_ ||
            hello_.magic != Protocol::kHelloMagic) {
            stop();
            return false;
        }
        return true;
    }

    std::optional<Helper> fork() {
        int channel[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return std::nullopt;
        const Protocol::StartRequest request;
        const bool sent = Protocol::sendWithDescriptor(control_, &request, sizeof request, channel[1]);
        close(channel[1]);
        Protocol::Started started;
        std::size_t got = 0;
        const int process = sent && readable(control_, kForkWait)
                                ? Protocol::receiveDescriptor(control_, &started, sizeof started, got)
                                : -1;
        if (got != sizeof started || started.magic != Protocol::kStartMagic || started.pid < 1 || process < 0) {
            if (process >= 0) close(process);
            close(channel[0]);
            return std::nullopt;
        }
        fcntl(channel[0], F_SETFL, fcntl(channel[0], F_GETFL) | O_NONBLOCK);
        return Helper{started.pid, process, channel[0], hello_.confined != 0};
    }

    void stop() {
        if (control_ >= 0) close(control_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        control_ = -1;
        pid_ = -1;
        program_.clear();
    }

    std::mutex mutex_;
    std::string program_;
    pid_t pid_ = -1;
    int control_ = -1;
    Protocol::Hello hello_;
};

Server& server() {
    static auto* instance = new Server;
    return *instance;
}

// The processor time a process has used so far; nothing once it is gone.
std::optional<std::chrono::milliseconds> processorTime(pid_t pid) {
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

// The wall-clock end of a request, which passes only while the helper is not working: on a busy machine a
// helper that gets the processor slowly is given more time, within its processor-time limit; one that sleeps,
// or drips its answer, ends at the deadline.
class Deadline {
public:
    Deadline(pid_t pid, std::chrono::milliseconds granted, bool extendedWhileWorking)
        : pid_(pid),
          end_(Clock::now() + granted),
          checked_(Clock::now()),
          used_(processorTime(pid)),
          extended_(extendedWhileWorking) {}

    // How long to wait before asking again; zero once it has passed.
    std::chrono::milliseconds wait() {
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

    bool passed() const { return passed_; }
    // The helper's processor time when last checked.
    std::chrono::milliseconds used() const { return used_.value_or(std::chrono::milliseconds(0)); }

private:
    // A helper working gets at least this share of a processor on a machine however busy.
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

// Waits until the socket is ready or the deadline passes; false then.
bool await(int socket, short events, Deadline& deadline) {
    while (true) {
        const auto wait = deadline.wait();
        if (wait.count() <= 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(wait.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int socket, const char* bytes, std::size_t length, Deadline& deadline) {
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

bool receiveAll(int socket, char* bytes, std::size_t length, Deadline& deadline) {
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
bool receiveEnd(int socket, Deadline& deadline) {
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
        // Only the server's greeting, which no outside byte has touched, says that the sandbox is missing: an
        // image's process saying so is an image that cannot be drawn.
        default: return ImageResourceError::unsupportedImage();
    }
}

Bitmap adopt(GdkPixbuf* pixbuf) { return Bitmap(pixbuf, [](GdkPixbuf* owned) { g_object_unref(owned); }); }

struct Exchange {
    enum class Ending { answered, failed };
    Ending ending = Ending::failed;
    // The helper ran out of time: its processor-time limit, or the deadline while it got no processor.
    bool outOfTime = false;
    std::chrono::milliseconds processorUsed{0};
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
    Deadline deadline(helper.pid, limits.deadline, limits.extendedWhileWorking);
    Protocol::Request request;
    request.work = work;
    request.id = nextRequestID();
    request.maxPixelSize = bound;
    request.addressSpaceBytes = limits.addressSpaceBytes;
    request.processorSeconds = limits.processorSeconds;
    request.typeBytes = static_cast<std::uint32_t>(mimeType.size());
    request.dataBytes = static_cast<std::uint32_t>(data.size());
    Exchange result;
    struct PassedDeadline {
        Exchange& result;
        const Deadline& deadline;
        ~PassedDeadline() {
            if (result.outOfTime || !deadline.passed()) return;
            result.outOfTime = true;
            result.processorUsed = deadline.used();
        }
    } passed{result, deadline};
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
        result.outOfTime = result.error->errorCase() == ImageResourceError::Case::tooCostly && answer.outOfTime != 0;
        // Its own word: charged all of its limit.
        result.processorUsed = std::chrono::seconds(limits.processorSeconds);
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
    limits.extendedWhileWorking = false;
    return limits;
}

std::int64_t ImageHelperProcess::largestUncheckedMeasurement() {
    using namespace image_helper_process;
    constexpr std::int64_t kThumbnailSurfaces = kSurfacesPerImage * 512 * 512 * kBytesPerPixel;
    return (ImagePreparationQueue::kMemoryBudgetBytes - kLoadedAddressSpace - kThumbnailSurfaces) / kDecodingCopies;
}

bool ImageHelperProcess::hidesFileSystem() { return image_helper_process::server().hidesFileSystem(programPath()); }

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
    auto fresh = server().start(ImageHelperProcess::programPath());
    if (!fresh) throw ImageResourceError::unsupportedImage();
    auto owned = std::make_unique<ImageHelperProcess::OwnedHelper>(*fresh, limits);
    // The application's own check of the sandbox, made by the server before it saw any image.
    if (!fresh->confined) {
        warnOnce("Images are not drawn: the image helper cannot confine itself on this system.");
        throw ImageResourceError::sandboxUnavailable();
    }
    return owned;
}

// One request to the helper; its answer, or what went wrong thrown.
Exchange ask(const Helper& helper, Protocol::Request::Work work, const Bytes& data, std::string_view mimeType,
             int bound, const ImageHelperLimits& limits, const std::stop_token& stop) {
    Exchange result;
    {
        // A cancelled preview ends its helper at once; its descriptor stays open until its owner ends it.
        const int process = helper.process;
        std::stop_callback killer(stop, [process] { syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0); });
        result = exchange(helper, work, data, mimeType, bound, limits);
    }
    if (stop.stop_requested()) throw quiverbed::CancellationError();
    if (result.outOfTime) {
        throw ImageHelperProcess::OutOfTime(result.processorUsed, std::chrono::seconds(limits.processorSeconds));
    }
    if (result.ending != Exchange::Ending::answered) throw ImageResourceError::tooCostly();
    if (result.error) throw *result.error;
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
bool lowerLimits(const Helper& helper, const ImageHelperLimits& from, const ImageHelperLimits& to) {
    // Still there, so that its id is not another process's yet: it waits for the drawing, and only its end
    // (which its descriptor tells) would free the id.
    const pid_t pid = helper.pid;
    if (readable(helper.process, std::chrono::milliseconds(0))) return false;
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
    return std::min(largestUncheckedMeasurement(),
                    image_helper_process::run(ImageHelperProtocol::Request::Work::measure, data, mimeType,
                                              maxPixelSize, ImageHelperLimits::forMeasuring(), stop)
                        .bytes);
}

ImageHelperProcess::Measurement ImageHelperProcess::measureToDraw(const Bytes& data, std::string_view mimeType,
                                                                  int maxPixelSize, std::stop_token stop) {
    using namespace image_helper_process;
    const int bound = checkedBound(data, mimeType, maxPixelSize, stop);
    const auto limits = ImageHelperLimits::forMeasuring();
    auto helper = freshHelper(limits);
    const auto bytes = std::min(
        largestUncheckedMeasurement(),
        ask(helper->helper, Protocol::Request::Work::measureToDraw, data, mimeType, bound, limits, stop).bytes);
    return {bytes, std::move(helper)};
}

Bitmap ImageHelperProcess::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                   Measurement measured, std::stop_token stop) {
    using namespace image_helper_process;
    const auto limits = ImageHelperLimits::forImage(maxPixelSize, measured.preparationBytes);
    // The drawing is asked for only once the limits are lowered: the helper never draws under the measurement's.
    if (measured.helper && lowerLimits(measured.helper->helper, measured.helper->limits, limits)) {
        static const Bytes kNoBytes;
        return ask(measured.helper->helper, Protocol::Request::Work::drawMeasured, kNoBytes, {},
                   std::clamp(maxPixelSize, 1, kLargestBound), limits, stop)
            .bitmap;
    }
    measured.helper.reset();
    return prepare(data, mimeType, maxPixelSize, measured.preparationBytes, std::move(stop));
}

}  // namespace quiverleaf
