#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

namespace {

constexpr const char* kFileTooLargeMessage = "HTML files must be smaller than 5 MB.";
// GLib's wording for text that is not in the encoding it was read as.
constexpr const char* kNotUTF8Message = "Invalid byte sequence in conversion input";
constexpr const char* kPlaceholderHost = "local-file.quiverleaf.invalid";
constexpr const char* kLocalProfileName = "Local HTML file";

constexpr std::size_t kReadChunkBytes = 64 * 1024;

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

// Worded like GLib's file errors, naming the file but not its folders.
[[noreturn]] void throwFileError(int error, const char* action, const std::filesystem::path& file) {
    throw std::system_error(error, std::generic_category(),
                            std::string(action) + " file \u201c" + file.filename().string() + "\u201d");
}

} // namespace

LocalHTMLFailure::LocalHTMLFailure() : std::runtime_error(kFileTooLargeMessage) {}

quiverbed::AbsoluteURL placeholderDocumentURL() { return std::string("https://") + kPlaceholderHost + "/"; }

std::string placeholderDocumentHost() { return kPlaceholderHost; }

std::string readLocalHTMLFile(const std::filesystem::path& file) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; with it the open returns at
    // once, and a FIFO that nobody writes to reads as empty.
    FileHandle handle(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (handle.fd() < 0) throwFileError(errno, "Failed to open", file);

    struct stat attributes {};
    if (::fstat(handle.fd(), &attributes) != 0) throwFileError(errno, "Failed to get attributes of", file);
    // Only an early refusal: a FIFO, a device or a growing file reports no useful size, so the read below
    // enforces the bound itself.
    if (S_ISREG(attributes.st_mode) && static_cast<std::uintmax_t>(attributes.st_size) > kMaximumLocalHTMLBytes) {
        throw LocalHTMLFailure();
    }

    // Reads block again from here on, so a FIFO's writer is waited for instead of read as a short file.
    const int flags = ::fcntl(handle.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(handle.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throwFileError(errno, "Failed to read from", file);
    }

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
            throwFileError(errno, "Failed to read from", file);
        }
        bytes.resize(size + static_cast<std::size_t>(received));
        if (received == 0) break;
        if (bytes.size() >= limit) throw LocalHTMLFailure();
    }

    if (!quiverbed::isValidUTF8(bytes)) throw std::runtime_error(kNotUTF8Message);
    return bytes;
}

std::shared_ptr<ReaderRenderCache> analyzeLocalHTML(const std::filesystem::path& file,
                                                    const quiverbed::AbsoluteURL& documentURL) {
    std::string html = readLocalHTMLFile(file);

    using quiverbed::ResponseProvenance;
    const ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, documentURL, documentURL,
                                        std::chrono::system_clock::now(),
                                        quiverbed::RequestProfile{kLocalProfileName, "", {}}, std::nullopt, {}, {},
                                        std::nullopt);
    PageSnapshot snapshot =
        quiverbed::SnapshotAnalyzer().analyze(quiverbed::SourceCapture::fromHTML(std::move(html)), provenance);
    const quiverbed::StandardHTMLParser parser(quiverbed::StandardHTMLParser::kMaximumNodes,
                                               quiverbed::StandardHTMLParser::kMaximumDepth);
    ParsedDocument document = parser.parse(snapshot.source, documentURL);
    return std::make_shared<ReaderRenderCache>(keptSnapshot(snapshot), std::move(document));
}

} // namespace quiverleaf
