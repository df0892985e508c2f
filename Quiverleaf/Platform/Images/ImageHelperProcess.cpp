#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <glib.h>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/System/InstallationLayout.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"
#include "Quiverleaf/Platform/Images/ImageHelperConnection.h"
#include "Quiverleaf/Platform/Images/ImageHelperDeadline.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Platform/Images/ImageHelperTransfer.h"
#include "Quiverleaf/Platform/Images/PixelPages.h"

namespace quiverleaf {

// Named, not anonymous: these names would meet the other files of the library in a unity build.
namespace image_helper_process {

namespace Protocol = ImageHelperProtocol;

constexpr int kLargestBound = ImageResourceBounds::kLargestPixelBound;

using Helper = ImageHelperConnection::Process;
using Deadline = ImageHelperDeadline;

// The channel blocks on the helper's side; no call of the application's waits but through the deadline.
bool sendAll(int socket, const void* bytes, std::size_t length, Deadline& deadline) {
    return ImageHelperTransfer::sendAll(
        socket, bytes, length, [&](short events) { return deadline.awaitReady(socket, events); }, MSG_DONTWAIT);
}

bool receiveAll(int socket, void* bytes, std::size_t length, Deadline& deadline) {
    return ImageHelperTransfer::receiveAll(
        socket, bytes, length, [&](short events) { return deadline.awaitReady(socket, events); }, MSG_DONTWAIT);
}

// After its answer the helper ends: anything more it sends is a fault.
bool receiveEnd(int socket, Deadline& deadline) {
    while (true) {
        char extra = 0;
        const ssize_t got = recv(socket, &extra, 1, MSG_DONTWAIT);
        if (got == 0) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!deadline.awaitReady(socket, POLLIN)) return false;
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

// A large picture's rows, packed, lie on pages already present (see PixelPages), rather than faulting a page at a
// time as the answer arrives.
constexpr std::size_t kPixelPagesBytes = std::size_t{256} << 10;

GdkPixbuf* newPixbuf(int width, int height, int channels) {
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const std::size_t length = row * static_cast<std::size_t>(height);
    if (length < kPixelPagesBytes) return gdk_pixbuf_new(GDK_COLORSPACE_RGB, channels == 4, 8, width, height);
    void* pixels = PixelPages::shared().take(length);
    if (!pixels) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        static_cast<guchar*>(pixels), GDK_COLORSPACE_RGB, channels == 4, 8, width, height, static_cast<int>(row),
        [](guchar* given, gpointer bytes) { PixelPages::shared().give(given, GPOINTER_TO_SIZE(bytes)); },
        GSIZE_TO_POINTER(length));
    if (!pixbuf) PixelPages::shared().give(pixels, length);
    return pixbuf;
}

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
    if (!sendAll(helper.socket, &request, sizeof request, deadline) ||
        !sendAll(helper.socket, mimeType.data(), mimeType.size(), deadline) ||
        !sendAll(helper.socket, data.data(), data.size(), deadline)) {
        return result;
    }
    // No answer is there yet, so the first look would only find the socket empty.
    Protocol::Answer answer;
    if (!deadline.awaitReady(helper.socket, POLLIN) || !receiveAll(helper.socket, &answer, sizeof answer, deadline) ||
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
            answer.bytes > ImageResourceBounds::kLargestPreparationBytes ||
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
    GdkPixbuf* pixbuf = newPixbuf(answer.width, answer.height, answer.channels);
    if (!pixbuf) return result;
    Bitmap bitmap = adopt(pixbuf);
    const std::size_t row = static_cast<std::size_t>(answer.width) * static_cast<std::size_t>(answer.channels);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows without padding between them come in one piece, as the helper sends them.
    const bool packed = static_cast<std::size_t>(stride) == row;
    for (int y = 0; y < (packed ? 1 : answer.height); ++y) {
        if (!receiveAll(helper.socket, pixels + static_cast<std::ptrdiff_t>(y) * stride,
                        packed ? row * static_cast<std::size_t>(answer.height) : row, deadline)) {
            return result;
        }
    }
    if (!receiveEnd(helper.socket, deadline)) return result;
    result.ending = Exchange::Ending::answered;
    result.bitmap = std::move(bitmap);
    return result;
}

}  // namespace image_helper_process

std::int64_t ImageHelperProcess::largestUncheckedMeasurement() {
    return ImageHelperLimits::largestUncheckedMeasurement();
}

// SVG images go to a server of their own, which loads the renderer that raster images need not copy; so do PNG
// files that need no scaling, which decoding them through libpng alone draws the same. The others go through the
// raster server's loaders.
ImageHelperProtocol::ServerKind ImageHelperProcess::serverKindFor(const Bytes& data, std::string_view mimeType,
                                                                  int bound) {
    using ImageHelperProtocol::ServerKind;
    if (mimeType == ImageResourceBounds::kSVGType) return ServerKind::svg;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const auto declared = RasterHeader::declaredSize(bytes);
    // An icon declares its PNG entry's size too; only the raster server reads icons. The PNG server reduces
    // only what it reads row by row; an interlaced file larger than the bound is the loader's.
    const bool pngFile = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool pngServers = pngFile && declared &&
                            (declared->readRowByRow || std::max(declared->width, declared->height) <= bound);
    return pngServers ? ServerKind::png : ServerKind::raster;
}

bool ImageHelperProcess::hidesFileSystem() { return ImageHelperConnection::hidesFileSystem(programPath()); }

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
    ~OwnedHelper() { ImageHelperConnection::end(helper); }
    OwnedHelper(const OwnedHelper&) = delete;
    OwnedHelper& operator=(const OwnedHelper&) = delete;

    image_helper_process::Helper helper;
    // Those of its first request, which it set itself.
    ImageHelperLimits limits;
};

namespace image_helper_process {

std::unique_ptr<ImageHelperProcess::OwnedHelper> freshHelper(const ImageHelperLimits& limits, const Bytes& data,
                                                            std::string_view mimeType, int bound) {
    auto fresh = ImageHelperConnection::startProcess(ImageHelperProcess::programPath(),
                                                     ImageHelperProcess::serverKindFor(data, mimeType, bound));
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
        const int process = helper.descriptor;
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
    const auto helper = freshHelper(limits, data, mimeType, bound);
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
    pollfd ended{helper.descriptor, POLLIN, 0};
    if (poll(&ended, 1, 0) != 0) return false;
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
                                              maxPixelSize, ImageHelperLimits::forMeasuring(maxPixelSize), stop)
                        .bytes);
}

ImageHelperProcess::Measurement ImageHelperProcess::measureToDraw(const Bytes& data, std::string_view mimeType,
                                                                  int maxPixelSize, std::stop_token stop) {
    using namespace image_helper_process;
    const int bound = checkedBound(data, mimeType, maxPixelSize, stop);
    const auto limits = ImageHelperLimits::forMeasuring(bound);
    auto helper = freshHelper(limits, data, mimeType, bound);
    const auto bytes = std::min(
        largestUncheckedMeasurement(),
        ask(helper->helper, Protocol::Request::Work::measureToDraw, data, mimeType, bound, limits, stop).bytes);
    return {bytes, std::move(helper), std::nullopt};
}

Bitmap ImageHelperProcess::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                   Measurement measured, std::stop_token stop) {
    using namespace image_helper_process;
    const auto limits = ImageHelperLimits::forImage(maxPixelSize, measured.preparationBytes, measured.heldBytes);
    // The drawing is asked for only once the limits are lowered: the helper never draws under the measurement's.
    if (measured.helper && lowerLimits(measured.helper->helper, measured.helper->limits, limits)) {
        static const Bytes kNoBytes;
        return ask(measured.helper->helper, Protocol::Request::Work::drawMeasured, kNoBytes, {},
                   std::clamp(maxPixelSize, 1, kLargestBound), limits, stop)
            .bitmap;
    }
    measured.helper.reset();
    return run(ImageHelperProtocol::Request::Work::draw, data, mimeType, maxPixelSize, limits, stop).bitmap;
}

}  // namespace quiverleaf
