// The image helper: reads one request at a time from its standard input (a socket of the application's), draws
// the image within the limits the request names and answers on its standard output. It opens no other
// channel: a seccomp filter refuses sockets, programs, writable files and signals to other processes.
#include <malloc.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <sched.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

namespace {

using namespace quiverleaf;
namespace Protocol = ImageHelperProtocol;

bool readAll(void* into, std::size_t length) {
    auto* bytes = static_cast<char*>(into);
    while (length > 0) {
        const ssize_t got = read(STDIN_FILENO, bytes, length);
        if (got > 0) {
            bytes += got;
            length -= static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool writeAll(const void* from, std::size_t length) {
    const auto* bytes = static_cast<const char*>(from);
    while (length > 0) {
        const ssize_t put = write(STDOUT_FILENO, bytes, length);
        if (put > 0) {
            bytes += put;
            length -= static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Reads, maps and threads stay allowed (libraries, loaders and fonts are read lazily); everything that reaches
// outside the process is refused with EPERM rather than killing, so a library that probes gets an answer.
void enterSandbox() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) std::_Exit(4);
    auto allow = [&](int call) { seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0); };
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev),
                     SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat),
                     SCMP_SYS(statx), SCMP_SYS(lseek), SCMP_SYS(getdents64), SCMP_SYS(readlink),
                     SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                     SCMP_SYS(fcntl), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                     SCMP_SYS(brk), SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(exit), SCMP_SYS(exit_group),
                     SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
                     SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),
                     SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
                     SCMP_SYS(getegid), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
                     SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(getrusage), SCMP_SYS(membarrier),
                     SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(eventfd2),
                     SCMP_SYS(pipe2), SCMP_SYS(restart_syscall)}) {
        allow(call);
    }
    // Files only for reading.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0));
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0));
    // Threads, never processes; clone3 hides its flags, so libc falls back to clone.
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Its own limits, and signals to itself (abort).
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid())));
    // Without the filter the other limits still hold; the kernel may not offer seccomp inside a container.
    seccomp_load(filter);
    seccomp_release(filter);
}

void limit(int resource, rlim_t soft) {
    rlimit current{};
    getrlimit(resource, &current);
    current.rlim_cur = std::min(soft, current.rlim_max);
    setrlimit(resource, &current);
}

// The processor time is counted over the helper's life, so each image gets its seconds on top of what it used.
void applyLimits(const Protocol::Request& request) {
    limit(RLIMIT_AS, request.addressSpaceBytes > 0 ? static_cast<rlim_t>(request.addressSpaceBytes) : RLIM_INFINITY);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    limit(RLIMIT_CPU, used + static_cast<rlim_t>(std::max(1, request.processorSeconds)));
}

#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
// Inputs that make this test build misbehave the ways a decoder can: crash, spin, or eat memory; or crash when
// the sandbox lets it open a socket or a file for writing.
void misbehave(const Bytes& data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text == "crash") std::abort();
    if (text == "escape") {
        if (socket(AF_INET, SOCK_STREAM, 0) >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0) std::abort();
        if (open("/tmp/quiverleaf-image-helper-escape", O_WRONLY | O_CREAT, 0600) >= 0) std::abort();
        if (fork() >= 0) std::abort();
    }
    if (text == "spin") {
        for (volatile std::uint64_t turn = 0;; turn = turn + 1) {
        }
    }
    if (text == "hog") {
        while (true) {
            constexpr std::size_t kChunk = 16 << 20;
            auto* chunk = static_cast<char*>(std::malloc(kChunk));
            if (!chunk) std::abort();
            std::memset(chunk, 1, kChunk);
        }
    }
}
#endif

Protocol::Answer errorAnswer(ImageResourceError::Case errorCase) {
    Protocol::Answer answer;
    answer.status = Protocol::Answer::Status::error;
    answer.errorCase = static_cast<std::int32_t>(errorCase);
    return answer;
}

bool serve(const Protocol::Request& request, const std::string& type, const Bytes& data) {
    if (request.work == Protocol::Request::Work::measure) {
        Protocol::Answer answer;
        try {
            answer.bytes = ImageResourceDecoder::preparationBytesInProcess(data, type, request.maxPixelSize);
            answer.status = Protocol::Answer::Status::measured;
        } catch (const ImageResourceError& error) {
            answer = errorAnswer(error.errorCase());
        }
        return writeAll(&answer, sizeof answer);
    }
    Bitmap bitmap;
    try {
        bitmap = ImageResourceDecoder::prepareInProcess(data, type, request.maxPixelSize);
    } catch (const ImageResourceError& error) {
        const auto answer = errorAnswer(error.errorCase());
        return writeAll(&answer, sizeof answer);
    }
    Protocol::Answer answer;
    answer.status = Protocol::Answer::Status::bitmap;
    answer.width = gdk_pixbuf_get_width(bitmap.get());
    answer.height = gdk_pixbuf_get_height(bitmap.get());
    answer.channels = gdk_pixbuf_get_n_channels(bitmap.get());
    if (gdk_pixbuf_get_bits_per_sample(bitmap.get()) != 8 || (answer.channels != 3 && answer.channels != 4)) {
        const auto refused = errorAnswer(ImageResourceError::Case::unsupportedImage);
        return writeAll(&refused, sizeof refused);
    }
    if (!writeAll(&answer, sizeof answer)) return false;
    const guchar* pixels = gdk_pixbuf_read_pixels(bitmap.get());
    const int stride = gdk_pixbuf_get_rowstride(bitmap.get());
    const std::size_t row = static_cast<std::size_t>(answer.width) * static_cast<std::size_t>(answer.channels);
    for (int y = 0; y < answer.height; ++y) {
        if (!writeAll(pixels + static_cast<std::ptrdiff_t>(y) * stride, row)) return false;
    }
    return true;
}

}  // namespace

int main() {
    // Nothing the application had open reaches the image's code.
    close_range(3, ~0U, 0);
    // One malloc arena: each extra one would reserve 64 MiB of the address space the limit counts.
    mallopt(M_ARENA_MAX, 1);
    // A crash leaves no core file behind, and nothing is written to a file.
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    enterSandbox();
    while (true) {
        Protocol::Request request;
        if (!readAll(&request, sizeof request)) return 0;  // the application is done with this helper
        if (request.magic != Protocol::kRequestMagic ||
            (request.work != Protocol::Request::Work::draw && request.work != Protocol::Request::Work::measure) ||
            request.typeBytes > Protocol::kMaximumTypeBytes ||
            request.dataBytes > Protocol::kMaximumDataBytes) {
            return 2;
        }
        std::string type(request.typeBytes, '\0');
        Bytes data(request.dataBytes);
        if (!readAll(type.data(), type.size()) || !readAll(data.data(), data.size())) return 2;
        applyLimits(request);
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
        misbehave(data);
#endif
        if (!serve(request, type, data)) return 3;
    }
}
