#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf {

namespace {

constexpr const char* kFileTooLargeMessage = "HTML files must be smaller than 5 MB.";
// GLib's wording for text that is not in the encoding it was read as.
constexpr const char* kNotUTF8Message = "Invalid byte sequence in conversion input";
constexpr const char* kPlaceholderHost = "local-file.quiverleaf.invalid";
constexpr std::string_view kLocalFileNotePrefix =
    "Open a UTF-8 HTML file. Relative links use the current website URL, or ";
constexpr const char* kLocalProfileName = "Local HTML file";

constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr CountedText kSilentFileMessage{"The file sent no data for %lld second.",
                                         "The file sent no data for %lld seconds."};

// A FIFO or device whose writer keeps it open but sends nothing.
std::string silentFileMessage(std::chrono::seconds bound) {
    return localizedCount(kSilentFileMessage, bound.count());
}

// Closes the one handle the file is read through on every way out.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// An event that the load's stop request sets, so a wait on the file's handle ends at once. The stop callback is
// declared last and so goes first, before the event's handle closes.
class StopSignal {
public:
    // The event's handle is -1 when none could be made.
    explicit StopSignal(std::stop_token stop)
        : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), stop_(stop), callback_(std::move(stop), Notify{this}) {}
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    int fd() const { return event_.fd(); }
    bool requested() const { return stop_.stop_requested(); }

private:
    struct Notify {
        StopSignal* signal;
        void operator()() const {
            const std::uint64_t one = 1;
            if (signal->fd() >= 0) (void)!::write(signal->fd(), &one, sizeof one);
        }
    };
    FileHandle event_;
    std::stop_token stop_;
    std::stop_callback<Notify> callback_;
};

// Worded like GLib's file errors, naming the file but not its folders.
[[noreturn]] void throwFileError(int error, const char* action, const std::filesystem::path& file) {
    throw std::system_error(error, std::generic_category(),
                            std::string(action) + " file \u201c" + file.filename().string() + "\u201d");
}

// Waits until the handle has data or its writer left, the load stops (CancellationError) or the bound passes
// with nothing (silentFileMessage).
void waitForData(int fd, const StopSignal& stop, std::chrono::seconds bound, const std::filesystem::path& file) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    while (true) {
        if (stop.requested()) throw quiverbed::CancellationError();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw std::runtime_error(silentFileMessage(bound));
        pollfd watched[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) throwFileError(errno, "Failed to read from", file);
        if (ready > 0 && watched[0].revents != 0) return;  // data, the writer's leaving, or an error to read
    }
}

} // namespace

LocalHTMLFailure::LocalHTMLFailure() : std::runtime_error(kFileTooLargeMessage) {}

quiverbed::AbsoluteURL placeholderDocumentURL() { return std::string("https://") + kPlaceholderHost + "/"; }

std::string placeholderDocumentHost() { return kPlaceholderHost; }

std::string localHTMLFileNote() { return std::string(kLocalFileNotePrefix) + kPlaceholderHost + "."; }

std::string readLocalHTMLFile(const std::filesystem::path& file, std::stop_token stop,
                              std::chrono::seconds waitForDataBound) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come, beyond the reach of the stop;
    // with it the open returns at once, and the wait for a writer happens below like the wait for data.
    FileHandle handle(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (handle.fd() < 0) throwFileError(errno, "Failed to open", file);

    struct stat attributes {};
    if (::fstat(handle.fd(), &attributes) != 0) throwFileError(errno, "Failed to get attributes of", file);
    // Only an early refusal: a FIFO, a device or a growing file reports no useful size, so the read below
    // enforces the bound itself.
    if (S_ISREG(attributes.st_mode) && static_cast<std::uintmax_t>(attributes.st_size) > kMaximumLocalHTMLBytes) {
        throw LocalHTMLFailure();
    }

    // The handle stays non-blocking: a FIFO whose writer is there but silent is waited for below, where the
    // load's stop and a time bound can end the wait. A regular file never waits.
    std::optional<StopSignal> stopSignal;
    const auto wait = [&] {
        if (!stopSignal) {
            stopSignal.emplace(stop);
            if (stopSignal->fd() < 0) throwFileError(errno, "Failed to read from", file);
        }
        waitForData(handle.fd(), *stopSignal, waitForDataBound, file);
    };
    // A FIFO reads as ended while it has no writer. Before any byte that is no end: the writer may still come,
    // and until it does the FIFO is as silent as one whose writer sends nothing. The wait ends with data, or
    // with a writer that came and left, after which an empty read is the true end.
    bool waitedForWriter = !S_ISFIFO(attributes.st_mode);
    // One byte past the limit is enough to know the file is too large.
    constexpr std::size_t limit = kMaximumLocalHTMLBytes + 1;
    std::string bytes;
    if (S_ISREG(attributes.st_mode)) bytes.reserve(static_cast<std::size_t>(attributes.st_size) + 1);
    while (true) {
        const std::size_t size = bytes.size();
        const std::size_t wanted = std::min(kReadChunkBytes, limit - size);
        bytes.resize(size + wanted);
        const ssize_t received = ::read(handle.fd(), bytes.data() + size, wanted);
        if (received < 0) {
            bytes.resize(size);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait();
                continue;
            }
            throwFileError(errno, "Failed to read from", file);
        }
        bytes.resize(size + static_cast<std::size_t>(received));
        if (received == 0 && bytes.empty() && !waitedForWriter) {
            waitedForWriter = true;
            wait();
            continue;
        }
        if (received == 0) break;
        if (bytes.size() >= limit) throw LocalHTMLFailure();
    }

    if (!quiverbed::isValidUTF8(bytes)) throw std::runtime_error(kNotUTF8Message);
    return bytes;
}

std::shared_ptr<ReaderRenderCache> analyzeLocalHTML(const std::filesystem::path& file,
                                                    const quiverbed::AbsoluteURL& documentURL, std::stop_token stop) {
    std::string html = readLocalHTMLFile(file, stop);

    using quiverbed::ResponseProvenance;
    const ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, documentURL, documentURL,
                                        std::chrono::system_clock::now(),
                                        quiverbed::RequestProfile{kLocalProfileName, "", {}}, std::nullopt, {}, {},
                                        std::nullopt);
    auto [snapshot, document] = quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(
        quiverbed::SourceCapture::fromHTML(std::move(html)), provenance, stop);
    return std::make_shared<ReaderRenderCache>(keptSnapshot(snapshot, stop), std::move(document), nullptr,
                                               stop);
}

} // namespace quiverleaf
