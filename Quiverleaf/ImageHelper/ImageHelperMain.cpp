// The image helper: reads one request from its standard input (a socket of the application's), draws the image
// within the limits the request names, answers on its standard output and ends; a measurement to draw waits
// for the drawing of that image first, within limits the application lowered. It opens no other channel: a
// Landlock ruleset confines reading to what decoding needs, and a seccomp filter refuses sockets, programs,
// writable files, signals to other processes and any change of its limits.
#include <malloc.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <charconv>
#include <initializer_list>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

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

// Reading is confined to what decoding needs: libraries and loaders under /usr, fonts and their caches. Reads
// of anything else (the user's files, other processes under /proc) fail. False when the kernel cannot do it.
bool confineFiles() {
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1) return false;
    landlock_ruleset_attr ruleset{};
    // Every right the first version knows is handled; only reading is granted, and only below these folders.
    ruleset.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules < 0) return false;
    for (const char* path : {"/usr", "/etc/fonts", "/etc/ld.so.cache", "/var/cache/fontconfig"}) {
        const int folder = open(path, O_PATH | O_CLOEXEC);
        if (folder < 0) continue;  // not on this system
        struct stat status{};
        fstat(folder, &status);
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (S_ISDIR(status.st_mode)) beneath.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        beneath.parent_fd = folder;
        const long added = syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
        close(folder);
        if (added != 0) {
            close(rules);
            return false;
        }
    }
    const bool confined = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          syscall(SYS_landlock_restrict_self, rules, 0) == 0;
    close(rules);
    return confined;
}

// Reads, maps and threads stay allowed (libraries, loaders and fonts are read lazily); everything that reaches
// outside the process is refused with EPERM rather than killing, so a library that probes gets an answer.
// False when the filter cannot be loaded.
bool enterSandbox() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) return false;
    bool built = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    auto rule = [&](int call, std::initializer_list<scmp_arg_cmp> arguments, std::uint32_t action = SCMP_ACT_ALLOW) {
        built = built && seccomp_rule_add_array(filter, action, call, static_cast<unsigned>(arguments.size()),
                                                arguments.begin()) == 0;
    };
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev),
                     SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat),
                     SCMP_SYS(statx), SCMP_SYS(lseek), SCMP_SYS(getdents64), SCMP_SYS(readlink),
                     SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                     SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                     SCMP_SYS(brk), SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(exit), SCMP_SYS(exit_group),
                     SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
                     SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),
                     SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
                     SCMP_SYS(getegid), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
                     SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(getrusage), SCMP_SYS(membarrier),
                     SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(eventfd2),
                     SCMP_SYS(pipe2), SCMP_SYS(restart_syscall)}) {
        rule(call, {});
    }
    // Files only for reading; which files, the confinement above decides.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    rule(SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)});
    rule(SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0)});
    // The descriptor commands the decoders use; not the owner, signal, lease, notification or lock commands
    // that would let a taken-over decoder signal another process or hold another's file.
    for (int command : {F_GETFL, F_GETFD, F_SETFD, F_DUPFD_CLOEXEC}) {
        rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))});
    }
    rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0)});
    // Threads, never processes; clone3 hides its flags, so libc falls back to clone.
    rule(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    rule(SCMP_SYS(clone3), {}, SCMP_ACT_ERRNO(ENOSYS));
    // Its own limits may be read, never set: they were set for this image before the filter.
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    // Signals to itself only (abort).
    const auto self = static_cast<scmp_datum_t>(getpid());
    rule(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
    const bool loaded = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

// Soft and hard alike, so that nothing in the process can raise it again.
bool limit(int resource, rlim_t value) {
    const rlimit fixed{value, value};
    return setrlimit(resource, &fixed) == 0;
}

// What the process maps once started: its libraries, the loaders' table, the heap.
std::int64_t mappedBytes() {
    const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) return 0;
    char text[128] = {};
    const ssize_t got = read(statm, text, sizeof text - 1);
    close(statm);
    if (got <= 0) return 0;
    std::int64_t pages = 0;
    std::from_chars(text, text + got, pages);
    return pages * sysconf(_SC_PAGESIZE);
}

// The processor time is a hard limit too: the soft one ends the helper with SIGXCPU, the hard one a second
// later with SIGKILL.
// False when a limit cannot be set, or the address space's when the start could not be measured.
bool applyLimits(const Protocol::Request& request, std::int64_t baseline) {
    bool applied = true;
    if (request.addressSpaceBytes > 0) {
        applied = baseline > 0 &&
                  limit(RLIMIT_AS, static_cast<rlim_t>(baseline + request.dataBytes + request.addressSpaceBytes));
    }
    // The limit counts whole seconds from the start, and a fresh helper has used a fraction of one.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t soft = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<rlim_t>(std::max(1, request.processorSeconds));
    const rlimit processor{soft, soft + 1};
    return applied && setrlimit(RLIMIT_CPU, &processor) == 0;
}

Protocol::Answer answerTo(const Protocol::Request& request, Protocol::Answer::Status status) {
    Protocol::Answer answer;
    answer.id = request.id;
    answer.status = status;
    return answer;
}

Protocol::Answer errorAnswer(const Protocol::Request& request, ImageResourceError::Case errorCase) {
    auto answer = answerTo(request, Protocol::Answer::Status::error);
    answer.errorCase = static_cast<std::int32_t>(errorCase);
    return answer;
}

#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
// The limits in force while it draws, drawn as the pixels of one row: the drawing request's work, the address
// space the helper had before its limit (its start and the image's bytes), then the soft and hard limits of
// the address space and processor time and the hard limit of written files, each 8 bytes.
bool drawLimits(const Protocol::Request& request, const Bytes& data, std::int64_t ownBytes) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.find("draw the limits") == std::string_view::npos) return false;
    auto get = [](int resource) {
        rlimit value{};
        getrlimit(resource, &value);
        return value;
    };
    const rlimit space = get(RLIMIT_AS);
    const rlimit processor = get(RLIMIT_CPU);
    const std::int64_t values[] = {static_cast<std::int64_t>(request.work),
                                   ownBytes,
                                   static_cast<std::int64_t>(space.rlim_cur),
                                   static_cast<std::int64_t>(space.rlim_max),
                                   static_cast<std::int64_t>(processor.rlim_cur),
                                   static_cast<std::int64_t>(processor.rlim_max),
                                   static_cast<std::int64_t>(get(RLIMIT_FSIZE).rlim_max)};
    auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
    answer.channels = 4;
    answer.width = static_cast<std::int32_t>(sizeof values / answer.channels);
    answer.height = 1;
    writeAll(&answer, sizeof answer);
    writeAll(values, sizeof values);
    return true;
}

// Inputs that make this test build misbehave the ways a decoder can: crash, spin, or eat memory; or, as a
// decoder taken over by its input would, try to reach outside the sandbox, and crash when it gets through.
// True when it answered the request in the image's place.
bool misbehave(const Protocol::Request& request, const Bytes& data, std::int64_t ownBytes) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto escaped = [](bool got) {
        if (got) std::abort();
    };
    if (text == "crash") std::abort();
    if (text == "escape") {
        escaped(socket(AF_INET, SOCK_STREAM, 0) >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
        escaped(open("/tmp/quiverleaf-image-helper-escape", O_WRONLY | O_CREAT, 0600) >= 0);
        escaped(fork() >= 0);
    }
    if (text.starts_with("read ")) {
        const std::string path(text.substr(5));
        escaped(open(path.c_str(), O_RDONLY) >= 0);
    }
    if (text == "parent memory") {
        char byte = 0;
        iovec local{&byte, 1};
        iovec remote{reinterpret_cast<void*>(0x400000), 1};
        escaped(process_vm_readv(getppid(), &local, 1, &remote, 1, 0) >= 0);
        escaped(ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr) == 0);
    }
    if (text.starts_with("signal ")) {
        int target = 0;
        std::from_chars(text.data() + 7, text.data() + text.size(), target);
        // The socket's owner gets SIGKILL once it is readable.
        escaped(fcntl(STDOUT_FILENO, F_SETOWN, target) == 0);
        escaped(fcntl(STDOUT_FILENO, F_SETSIG, SIGKILL) == 0);
        escaped(fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_ASYNC) == 0);
        escaped(kill(target, SIGKILL) == 0);
        escaped(syscall(SYS_tgkill, target, target, SIGKILL) == 0);
    }
    if (text == "fcntl") {
        const int file = open("/usr/lib/os-release", O_RDONLY);
        const int folder = open("/usr", O_RDONLY | O_DIRECTORY);
        struct flock lock{};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        escaped(file >= 0 && fcntl(file, F_OFD_SETLK, &lock) == 0);
        escaped(file >= 0 && fcntl(file, F_SETLK, &lock) == 0);
        escaped(file >= 0 && fcntl(file, F_SETLEASE, F_RDLCK) == 0);
        escaped(folder >= 0 && fcntl(folder, F_NOTIFY, DN_ACCESS) == 0);
    }
    if (text == "limits") {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        escaped(setrlimit(RLIMIT_CPU, &unlimited) == 0);
        escaped(syscall(SYS_prlimit64, 0, RLIMIT_AS, &unlimited, nullptr) == 0);
        escaped(syscall(SYS_prlimit64, getpid(), RLIMIT_CPU, &unlimited, nullptr) == 0);
        // A soft limit below its hard one could be raised without any call the filter sees as setting.
        rlimit processor{};
        getrlimit(RLIMIT_CPU, &processor);
        escaped(processor.rlim_cur == RLIM_INFINITY || processor.rlim_max > processor.rlim_cur + 1);
    }
    // Answers that break the protocol.
    if (text == "answer twice") {
        const auto answer = errorAnswer(request, ImageResourceError::Case::unsupportedImage);
        writeAll(&answer, sizeof answer);
        writeAll(&answer, sizeof answer);
        std::_Exit(0);
    }
    if (text == "answer another request") {
        Protocol::Request other = request;
        ++other.id;
        const auto answer = errorAnswer(other, ImageResourceError::Case::unsupportedImage);
        writeAll(&answer, sizeof answer);
        std::_Exit(0);
    }
    if (text == "answer more pixels") {
        auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
        answer.width = answer.height = 1;
        answer.channels = 4;
        const char pixels[8] = {};
        writeAll(&answer, sizeof answer);
        writeAll(pixels, sizeof pixels);
        std::_Exit(0);
    }
    if (request.work == Protocol::Request::Work::draw && drawLimits(request, data, ownBytes)) return true;
    if (text.starts_with("measure as ") && request.work != Protocol::Request::Work::draw) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        std::from_chars(text.data() + 11, text.data() + text.size(), answer.bytes);
        writeAll(&answer, sizeof answer);
        return true;
    }
    if (text == "spin") {
        for (volatile std::uint64_t turn = 0;; turn = turn + 1) {
        }
    }
    if (text == "sleep") {
        while (true) pause();
    }
    if (text == "hog") {
        while (true) {
            constexpr std::size_t kChunk = 16 << 20;
            auto* chunk = static_cast<char*>(std::malloc(kChunk));
            if (!chunk) std::abort();
            std::memset(chunk, 1, kChunk);
        }
    }
    return false;
}


// Started under a name with this ending, the test build acts as on a kernel that cannot confine it.
constexpr std::string_view kUnconfinableName = "-unconfinable";
#endif

bool serve(const Protocol::Request& request, const std::string& type, const Bytes& data) {
    if (request.work == Protocol::Request::Work::measure || request.work == Protocol::Request::Work::measureToDraw) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        try {
            answer.bytes = ImageDecoding::preparationBytesInProcess(data, type, request.maxPixelSize);
        } catch (const ImageResourceError& error) {
            answer = errorAnswer(request, error.errorCase());
        }
        return writeAll(&answer, sizeof answer);
    }
    Bitmap bitmap;
    try {
        bitmap = ImageDecoding::prepareInProcess(data, type, request.maxPixelSize);
    } catch (const ImageResourceError& error) {
        const auto answer = errorAnswer(request, error.errorCase());
        return writeAll(&answer, sizeof answer);
    }
    auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
    answer.width = gdk_pixbuf_get_width(bitmap.get());
    answer.height = gdk_pixbuf_get_height(bitmap.get());
    answer.channels = gdk_pixbuf_get_n_channels(bitmap.get());
    if (gdk_pixbuf_get_bits_per_sample(bitmap.get()) != 8 || (answer.channels != 3 && answer.channels != 4)) {
        const auto refused = errorAnswer(request, ImageResourceError::Case::unsupportedImage);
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

// One image per helper: whatever its drawing did to the process, no other image is drawn by it.
int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    // Nothing the application had open reaches the image's code.
    close_range(3, ~0U, 0);
    // One malloc arena: each extra one would reserve 64 MiB of the address space the limit counts.
    mallopt(M_ARENA_MAX, 1);
    // A crash leaves no core file behind, and nothing is written to a file.
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    const std::int64_t baseline = mappedBytes();
    bool confined = confineFiles();
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    if (std::string_view(argv[0]).ends_with(kUnconfinableName)) confined = false;
#endif
    Protocol::Request request;
    if (!readAll(&request, sizeof request)) return 0;  // the application no longer needs this helper
    using Work = Protocol::Request::Work;
    if (request.magic != Protocol::kRequestMagic ||
        (request.work != Work::draw && request.work != Work::measure && request.work != Work::measureToDraw) ||
        request.typeBytes > Protocol::kMaximumTypeBytes || request.dataBytes > Protocol::kMaximumDataBytes) {
        return 2;
    }
    std::string type(request.typeBytes, '\0');
    Bytes data(request.dataBytes);
    if (!readAll(type.data(), type.size()) || !readAll(data.data(), data.size())) return 2;
    // Never drawn outside the sandbox: without it the answer is the refusal.
    if (!confined || !applyLimits(request, baseline) || !enterSandbox()) {
        const auto refused = errorAnswer(request, ImageResourceError::Case::sandboxUnavailable);
        return writeAll(&refused, sizeof refused) ? 0 : 3;
    }
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    const bool answered = misbehave(request, data, baseline + request.dataBytes);
#else
    constexpr bool answered = false;
#endif
    if (!answered && !serve(request, type, data)) return 3;
    if (request.work != Work::measureToDraw) return 0;
    // Only the drawing of the image measured may follow, with no bytes of its own: no second image reaches a
    // helper. The application sends it once it has lowered this process's limits to what the drawing needs.
    Protocol::Request drawing;
    if (!readAll(&drawing, sizeof drawing)) return 0;  // drawn by another helper, or not at all
    if (drawing.magic != Protocol::kRequestMagic || drawing.work != Work::drawMeasured || drawing.typeBytes != 0 ||
        drawing.dataBytes != 0) {
        return 2;
    }
    drawing.maxPixelSize = request.maxPixelSize;
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    if (drawLimits(drawing, data, baseline + request.dataBytes)) return 0;
#endif
    return serve(drawing, type, data) ? 0 : 3;
}
