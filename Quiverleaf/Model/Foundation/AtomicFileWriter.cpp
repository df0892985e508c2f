#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

namespace {

// A random name taken already is a sign of something odd in the folder, not of bad luck.
constexpr int kMaximumNameAttempts = 8;

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view data) {
    writeFileAtomically(target, [data](const FilePartWriter& write) { write(data); });
}

void writeFileAtomically(const std::filesystem::path& target, const std::function<void(const FilePartWriter&)>& produce) {
    const auto directory = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Created like any new file of the user: the kernel applies the process's mask (and a folder's default
    // access list) to 0666. mkstemp would create 0600, and reading the mask with umask() changes it for every
    // thread for a moment.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kMaximumNameAttempts; ++attempt) {
        const std::string suffix = UUID::random().string().substr(24);  // 48 random bits, and short
        temporary = (directory / ("." + target.filename().string() + "." + suffix)).string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) throwErrno(errno, target.string());
    }
    if (fd < 0) throwErrno(EEXIST, target.string());

    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throwErrno(error, target.string());
    };

    try {
        produce([&](std::string_view part) {
            const char* cursor = part.data();
            std::size_t left = part.size();
            while (left > 0) {
                const ssize_t written = ::write(fd, cursor, left);
                if (written < 0) {
                    if (errno == EINTR) continue;
                    throwErrno(errno, target.string());
                }
                cursor += written;
                left -= static_cast<std::size_t>(written);
            }
        });
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, target.string());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, target.string());
    }
}

} // namespace quiverleaf
