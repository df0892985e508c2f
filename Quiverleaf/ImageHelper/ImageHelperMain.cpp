// The image helper. Started once by the application, it is a server that never reads an outside byte: it loads
// the decoders, hides the file system where the system lets it, confines its reading with Landlock, and then, for
// each request on its control socket, forks a fresh process for one image, which it hands the socket the
// application sent. That process reads one request (what to do, limits, MIME type, bytes), sets the limits,
// loads a seccomp filter that refuses sockets, programs, writable files, signals and any change of its limits,
// draws the image, answers and ends; a measurement to draw waits for the drawing of that image, within limits
// the application lowered. Nothing one image did reaches another: each is drawn by a process of its own that
// ends with it. The server counts the threads each image's process starts (the filter asks it) and refuses them
// beyond a few.
#include <malloc.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <linux/filter.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <linux/futex.h>

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <thread>
#include <vector>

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

// The descriptor on which an image's process hands the server its filter's listener, once, before it reads the
// image; it closes it then.
constexpr int kHandOver = 3;
// What reading and writing need: libraries and fonts opened for a moment, pipes and eventfds of the decoders.
constexpr rlim_t kOpenFiles = 32;
// Threads an image's process may start: a decoder of AVIF or HEIC starts a few, a picture in the other formats
// none; the rest are refused.
constexpr int kThreads = 16;
// The processors a decoder sizes its thread pool by: one. Its threads would cost more processor time than they
// save wall time on a thumbnail, and a process that stays on one processor writes its copied pages without
// asking the others to forget them.
constexpr int kProcessors = 1;
// The folders decoding reads, bound into the helper's own file system where it has one.
constexpr const char* kReadable[] = {"/usr", "/etc/fonts", "/etc/ld.so.cache", "/var/cache/fontconfig"};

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
    for (const char* path : kReadable) {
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

bool writeText(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
}

// Where the system allows it (user namespaces), the helper sees a file system of its own holding only what
// decoding reads: the user's files, /etc and /proc are not there at all, so not even their sizes and times can be
// read (Landlock does not cover those). False, changing nothing that matters, where it does not.
bool hideFileSystem() {
    const uid_t user = getuid();
    const gid_t group = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWNS) != 0) return false;  // privileged, without user namespaces
    } else {
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") ||
            !writeText("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1")) {
            return false;
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The new root is an empty, read-only tmpfs mounted over a folder every system has.
    const char* root = "/tmp";
    if (mount("quiverleaf-image-helper", root, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=755") != 0) {
        return false;
    }
    const std::string top(root);
    for (const char* path : kReadable) {
        struct stat status{};
        if (stat(path, &status) != 0) continue;
        const std::string target = top + path;
        // Parent folders first.
        for (std::size_t slash = target.find('/', top.size() + 1); slash != std::string::npos;
             slash = target.find('/', slash + 1)) {
            mkdir(target.substr(0, slash).c_str(), 0755);
        }
        if (S_ISDIR(status.st_mode)) {
            mkdir(target.c_str(), 0755);
        } else {
            const int file = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file >= 0) close(file);
        }
        if (mount(path, target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
        mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_REC,
              nullptr);
    }
    // The merged /usr's links: the loader and the libraries are found under their usual names.
    for (const char* link : {"lib", "lib64", "bin", "sbin", "lib32", "libx32"}) {
        const std::string under = std::string("/usr/") + link;
        struct stat status{};
        if (stat(under.c_str(), &status) == 0) symlink(under.c_str() + 1, (top + "/" + link).c_str());
    }
    if (chdir(root) != 0 || syscall(SYS_pivot_root, ".", ".") != 0) return false;
    // The old root was stacked below the new one: detach it.
    if (umount2(".", MNT_DETACH) != 0 || chdir("/") != 0) return false;
    mount(nullptr, "/", nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
    return true;
}

// No capability is left to the server and its images' processes, whether the application runs as root or they
// hold all of them in a user namespace of their own.
bool dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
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

// A filter as the kernel loads it; empty when it could not be built.
std::vector<sock_filter> exported(scmp_filter_ctx filter, bool built) {
    std::vector<sock_filter> program;
    int pipes[2];
    if (built && pipe2(pipes, O_CLOEXEC) == 0) {
        if (seccomp_export_bpf(filter, pipes[1]) == 0) {
            close(pipes[1]);
            pipes[1] = -1;
            sock_filter instruction{};
            while (read(pipes[0], &instruction, sizeof instruction) == sizeof instruction) {
                program.push_back(instruction);
            }
        }
        if (pipes[1] >= 0) close(pipes[1]);
        close(pipes[0]);
    }
    seccomp_release(filter);
    return program;
}

// Built once by the server, loaded by each image's process first: each thread it starts is asked of the server,
// which counts them (see answerThread()). Its listener is handed to the server before the filter below, which
// allows no descriptor to be sent, is loaded.
std::vector<sock_filter> buildThreadFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return {};
    // Another architecture's calls are left to the filter below, which refuses them.
    const scmp_arg_cmp thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
    const bool built = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) == 0 &&
                       seccomp_rule_add_array(filter, SCMP_ACT_NOTIFY, SCMP_SYS(clone), 1, &thread) == 0;
    return exported(filter, built);
}

// Built once by the server, loaded by each image's process after the one above. Reads, maps and threads stay
// allowed (libraries, loaders and fonts are read lazily); everything that reaches outside the process is refused
// with EPERM rather than killing, so a library that probes gets an answer.
std::vector<sock_filter> buildFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) return {};
    // Calls of another architecture's numbering (32-bit, x32) are refused too, not killed.
    bool built = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) == 0;
    auto rule = [&](int call, std::initializer_list<scmp_arg_cmp> arguments, std::uint32_t action = SCMP_ACT_ALLOW) {
        built = built && seccomp_rule_add_array(filter, action, call, static_cast<unsigned>(arguments.size()),
                                                arguments.begin()) == 0;
    };
    // Not uname or sysinfo: the host's name, kernel, uptime, load and count of processes are none of a decoder's
    // business.
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev),
                     SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat),
                     SCMP_SYS(statx), SCMP_SYS(lseek), SCMP_SYS(getdents64), SCMP_SYS(readlink),
                     SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                     SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise), SCMP_SYS(exit),
                     SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
                     SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),
                     SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
                     SCMP_SYS(getegid), SCMP_SYS(sched_yield), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
                     SCMP_SYS(getrusage), SCMP_SYS(membarrier), SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(eventfd2),
                     SCMP_SYS(pipe2), SCMP_SYS(restart_syscall)}) {
        rule(call, {});
    }
    // No code written at run time: memory is writable or executable, never both, nor made executable later; only
    // a library's file is mapped to run.
    rule(SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    rule(SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC | PROT_WRITE, PROT_EXEC),
                          SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, 0)});
    rule(SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    // Futexes of this process only. A shared one is keyed by the page of a file, so two images' processes could
    // wait and wake on a library's page; it is answered as if its value had changed, which a caller waits again
    // after (a thread's join spins instead of sleeping).
    rule(SCMP_SYS(futex), {SCMP_A1(SCMP_CMP_MASKED_EQ, FUTEX_PRIVATE_FLAG, FUTEX_PRIVATE_FLAG)});
    rule(SCMP_SYS(futex), {SCMP_A1(SCMP_CMP_MASKED_EQ, FUTEX_PRIVATE_FLAG, 0)}, SCMP_ACT_ERRNO(EAGAIN));
    // Its own processors, not another process's.
    rule(SCMP_SYS(sched_getaffinity), {SCMP_A0(SCMP_CMP_EQ, 0)});
    // Files only for reading; which files, the confinement above decides.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    rule(SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)});
    rule(SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0)});
    // The descriptor commands the decoders use; not the owner, signal, lease, notification, lock or pipe-size
    // commands that would let a taken-over decoder signal another process, hold another's file or grow a pipe.
    for (int command : {F_GETFL, F_GETFD, F_SETFD, F_DUPFD_CLOEXEC}) {
        rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))});
    }
    rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0)});
    // Threads, never processes, each one counted by the server first (the filter above asks it); clone3 hides
    // its flags, so libc falls back to clone.
    rule(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    rule(SCMP_SYS(clone3), {}, SCMP_ACT_ERRNO(ENOSYS));
    // Its own limits may be read, never set: they were set for this image before the filter. The limit of open
    // files is set just after it (see enterSandbox()); without privileges it can only be lowered again.
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, RLIMIT_NOFILE)});
    // No sendmsg at all: no descriptor leaves the process, not even on the channel.
    return exported(filter, built);
}

// Soft and hard alike, so that nothing in the process can raise it again.
bool limit(int resource, rlim_t value) {
    const rlimit fixed{value, value};
    return setrlimit(resource, &fixed) == 0;
}

// What the server found at its start, which each image's process inherits.
struct Start {
    // Landlock in force and the filter built: only then is an image drawn.
    bool confined = false;
    std::int64_t baseline = 0;
    std::vector<sock_filter> threadFilter;
    std::vector<sock_filter> filter;
    pid_t server = 0;
};
Start start;

// The processor time is a hard limit too: the soft one ends the helper with SIGXCPU, the hard one a second
// later with SIGKILL. The process starts fresh, with none used.
// False when a limit cannot be set, or the address space's when the start could not be measured.
bool applyLimits(const Protocol::Request& request) {
    bool applied = true;
    if (request.addressSpaceBytes > 0) {
        applied = start.baseline > 0 &&
                  limit(RLIMIT_AS, static_cast<rlim_t>(start.baseline + request.dataBytes + request.addressSpaceBytes));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t soft = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<rlim_t>(std::max(1, request.processorSeconds));
    const rlimit processor{soft, soft + 1};
    return applied && setrlimit(RLIMIT_CPU, &processor) == 0;
}

// Loads the filter that asks the server about threads, hands its listener to the server, then loads the filter
// that refuses the rest; then limits the open files. Not before: a descriptor sent is refused while more of the
// user's descriptors are in flight on the whole machine (on a busy one, in the queues of slow receivers) than
// the sender may open.
bool enterSandbox() {
    if (start.filter.empty() || start.threadFilter.empty()) return false;
    auto load = [](std::vector<sock_filter>& filter, unsigned flags) {
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
    };
    const int listener = load(start.threadFilter, SECCOMP_FILTER_FLAG_NEW_LISTENER);
    if (listener < 0) return false;
    const char byte = 0;
    const bool handed = Protocol::sendWithDescriptor(kHandOver, &byte, 1, listener);
    close(listener);
    close(kHandOver);
    return handed && load(start.filter, 0) == 0 && limit(RLIMIT_NOFILE, kOpenFiles);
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
// Values the test reads back, answered as the pixels of one row, 8 bytes each.
void answerWithValues(const Protocol::Request& request, const std::int64_t* values, std::size_t count) {
    auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
    answer.channels = 4;
    answer.width = static_cast<std::int32_t>(count * sizeof *values / answer.channels);
    answer.height = 1;
    writeAll(&answer, sizeof answer);
    writeAll(values, count * sizeof *values);
}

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
    answerWithValues(request, values, std::size(values));
    return true;
}

// Inputs that make this test build misbehave the ways a decoder can: crash, spin, or eat memory; or, as a
// decoder taken over by its input would, try to reach outside the sandbox, and crash when it gets through.
// True when it answered the request in the image's place.
bool misbehave(const Protocol::Request& request, const Bytes& data, std::int64_t ownBytes) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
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
    if (text.starts_with("stat ")) {
        const std::string path(text.substr(5));
        struct stat status{};
        escaped(stat(path.c_str(), &status) == 0);
    }
    if (text == "calls") {
        // Kernel interfaces no decoder uses, each a door a taken-over one could try.
        escaped(syscall(SYS_io_uring_setup, 8, nullptr) >= 0);
        escaped(syscall(SYS_userfaultfd, 0) >= 0);
        escaped(syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0) >= 0);
        escaped(syscall(SYS_bpf, 0, nullptr, 0) >= 0);
        escaped(syscall(SYS_keyctl, 0, 0, 0, 0, 0) >= 0);
        escaped(syscall(SYS_ptrace, PTRACE_TRACEME, 0, 0, 0) >= 0);
        escaped(syscall(SYS_setsid) >= 0);
        // getpid by the x32 numbering. (The 32-bit entry is refused by the same architecture check of the
        // filter; a kernel that runs in a virtual machine of its own may not offer it at all.)
        escaped(syscall(0x40000000 | SYS_getpid) >= 0);
    }
    if (text == "run written code") {
        constexpr std::size_t kPage = 4096;
        void* both = mmap(nullptr, kPage, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        escaped(both != MAP_FAILED);
        void* page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        escaped(page != MAP_FAILED && mprotect(page, kPage, PROT_READ | PROT_EXEC) == 0);
    }
    if (text == "shared futex") {
        // A library's page, which every image's process maps: a wait there that lasts its time is one another
        // process could have ended.
        const int file = open("/usr/lib/os-release", O_RDONLY);
        void* page = file >= 0 ? mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0) : MAP_FAILED;
        if (page != MAP_FAILED) {
            const auto* word = static_cast<const std::uint32_t*>(page);
            const timespec wait{0, 20'000'000};
            escaped(syscall(SYS_futex, word, FUTEX_WAIT, *word, &wait, nullptr, 0) < 0 && errno == ETIMEDOUT);
        }
    }
    if (text == "other processes and the host") {
        cpu_set_t processors;
        escaped(sched_getaffinity(getppid(), sizeof processors, &processors) == 0);
        escaped(sched_getaffinity(1, sizeof processors, &processors) == 0);
        utsname host{};
        escaped(uname(&host) == 0);
        struct sysinfo machine{};
        escaped(sysinfo(&machine) == 0);
    }
    if (text == "send descriptors") {
        // The channel again, under the number that handed the listener over.
        const int channel = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, kHandOver);
        int ends[2];
        escaped(channel >= 0 && pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(channel, "x", 1, ends[0]));
        escaped(pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(STDOUT_FILENO, "x", 1, ends[0]));
    }
    // How many threads it could start, drawn as the pixels of one row (8 bytes), unless that ended it.
    if (text == "threads") {
        static std::int64_t made[1] = {};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        for (int tried = 0; tried < 200; ++tried) {
            pthread_t thread;
            auto wait = [](void*) -> void* {
                while (true) std::this_thread::sleep_for(std::chrono::hours(1));
            };
            if (pthread_create(&thread, &attributes, wait, nullptr) == 0) ++made[0];
        }
        answerWithValues(request, made, std::size(made));
        std::_Exit(0);
    }
    // How many pipes it could hold, drawn as the pixels of one row (8 bytes).
    if (text == "pipes") {
        static std::int64_t made[1] = {};
        for (int tried = 0; tried < 600; ++tried) {
            int ends[2];
            if (pipe2(ends, 0) == 0) ++made[0];
        }
        answerWithValues(request, made, std::size(made));
        std::_Exit(0);
    }
    // Processor time in short bursts, 80 ms each second, its limit's warning ignored: busy enough to look like
    // work to a deadline that checks for any, never enough to reach its limit soon.
    if (text == "burn") {
        signal(SIGXCPU, SIG_IGN);
        while (true) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
            while (std::chrono::steady_clock::now() < until) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(920));
        }
    }
    if (text == "say out of time") {
        auto answer = errorAnswer(request, ImageResourceError::Case::tooCostly);
        answer.outOfTime = 1;
        writeAll(&answer, sizeof answer);
        std::_Exit(0);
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
        escaped(setrlimit(RLIMIT_NOFILE, &unlimited) == 0);
        // A soft limit below its hard one could be raised without any call the filter sees as setting.
        rlimit processor{};
        getrlimit(RLIMIT_CPU, &processor);
        escaped(processor.rlim_cur == RLIM_INFINITY || processor.rlim_max > processor.rlim_cur + 1);
    }
    if (text == "claim no sandbox") {
        const auto answer = errorAnswer(request, ImageResourceError::Case::sandboxUnavailable);
        writeAll(&answer, sizeof answer);
        std::_Exit(0);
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
    if (text.find("claim the largest size") != std::string_view::npos && request.work != Protocol::Request::Work::draw) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        answer.bytes = ImageResourceDecoder::kLargestPreparationBytes;
        writeAll(&answer, sizeof answer);
        return true;
    }
    if (request.work == Protocol::Request::Work::draw && drawLimits(request, data, ownBytes)) return true;
    const bool drawing = request.work == Protocol::Request::Work::draw;
    if (text.starts_with("measure as ") && text.ends_with(" then sleep") && drawing) {
        while (true) pause();
    }
    if (text.starts_with("measure as ") && text.ends_with(" then hog") && drawing) text = "hog";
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

// The request being served, for the answer of the processor-time limit.
volatile std::uint64_t servedID = 0;

// At the soft processor-time limit: the answer says so (whatever was being written is cut short), and the
// process ends.
void ranOutOfTime(int) {
    Protocol::Answer answer;
    answer.id = servedID;
    answer.status = Protocol::Answer::Status::error;
    answer.errorCase = static_cast<std::int32_t>(ImageResourceError::Case::tooCostly);
    answer.outOfTime = 1;
    (void)!write(STDOUT_FILENO, &answer, sizeof answer);
    _exit(4);
}

// One image: the request, the limits, the filter, the drawing, the answer.
int drawOneImage() {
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
    const bool confined = start.confined;
    servedID = request.id;
    struct sigaction onLimit{};
    onLimit.sa_handler = ranOutOfTime;
    sigaction(SIGXCPU, &onLimit, nullptr);
    // Never drawn outside the sandbox: without it the answer is the refusal.
    if (!confined || !applyLimits(request) || !enterSandbox()) {
        const auto refused = errorAnswer(request, ImageResourceError::Case::sandboxUnavailable);
        return writeAll(&refused, sizeof refused) ? 0 : 3;
    }
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    const bool answered = misbehave(request, data, start.baseline + request.dataBytes);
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
    servedID = drawing.id;
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    if (drawLimits(drawing, data, start.baseline + request.dataBytes)) return 0;
#endif
    return serve(drawing, type, data) ? 0 : 3;
}

// An image's process as the server sees it: first the socket on which its filter's listener arrives, then the
// listener, whose thread requests it answers.
struct Child {
    pid_t pid = -1;
    int descriptor = -1;
    bool listening = false;
    int threads = 0;
};

// The processor the next image's process keeps to, each of the server's in turn, so that images drawn at once
// share the machine rather than one processor; none when the server may run on only one.
int nextProcessor() {
    static int turn = 0;
    cpu_set_t processors;
    if (sched_getaffinity(0, sizeof processors, &processors) != 0) return -1;
    const int count = CPU_COUNT(&processors);
    if (count <= kProcessors) return -1;
    const int wanted = turn++ % count;
    for (int processor = 0, seen = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &processors) && seen++ == wanted) return processor;
    }
    return -1;
}

// Starts an image's process on the channel the application sent; false when it could not be started.
pid_t startChild(int channel, std::vector<Child>& children) {
    const int processor = nextProcessor();
    int handOver[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, handOver) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Ended with the server, which ends with the application.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != start.server) _exit(0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(channel, STDIN_FILENO);
        dup2(channel, STDOUT_FILENO);
        dup2(handOver[1], kHandOver);
        // Nothing of the server's (its control socket, other images' listeners) reaches the image.
        close_range(kHandOver + 1, ~0U, 0);
        // A decoder sizes its thread pool by the processors it may run on.
        if (processor >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        _exit(drawOneImage());
    }
    close(handOver[1]);
    if (pid < 0) {
        close(handOver[0]);
        return -1;
    }
    children.push_back({pid, handOver[0]});
    return pid;
}

// The listener's next request: the next thread of the image's process, allowed while it has started fewer than
// the bound. One more ends the process: a decoder needs no more, and each request is the server's work. False
// once the process is gone or ended.
bool answerThread(Child& child) {
    seccomp_notif* request = nullptr;
    seccomp_notif_resp* response = nullptr;
    if (seccomp_notify_alloc(&request, &response) != 0) return false;
    const bool received = seccomp_notify_receive(child.descriptor, request) == 0;
    bool allowed = false;
    if (received) {
        response->id = request->id;
        allowed = child.threads < kThreads;
        if (allowed) {
            ++child.threads;
            response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else {
            // Not reaped before this loop's next turn, so the id is still this process's.
            kill(child.pid, SIGKILL);
            response->error = -EAGAIN;
        }
        seccomp_notify_respond(child.descriptor, response);
    }
    seccomp_notify_free(request, response);
    return allowed || (!received && errno == EINTR);
}

// Serves the application's requests for processes until it closes the control socket.
void serveRequests() {
    // Room for more processes than the application runs at once, so that serving allocates nothing: a page the
    // server writes is copied while an image's process shares it.
    constexpr std::size_t kRoom = 256;
    std::vector<Child> children;
    children.reserve(kRoom);
    std::vector<pollfd> watched;
    watched.reserve(kRoom + 2);
    // Ended processes are reaped as they end, so that their processor time counts as the server's children's.
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, SIGCHLD);
    sigprocmask(SIG_BLOCK, &ended, nullptr);
    const int reaper = signalfd(-1, &ended, SFD_CLOEXEC | SFD_NONBLOCK);
    while (true) {
        watched.assign(1, pollfd{STDIN_FILENO, POLLIN, 0});
        watched.push_back({reaper, POLLIN, 0});
        for (const auto& child : children) watched.push_back({child.descriptor, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents) {
            signalfd_siginfo signal;
            while (read(reaper, &signal, sizeof signal) == sizeof signal) {
            }
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
        }
        for (std::size_t index = children.size(); index-- > 0;) {
            const short events = watched[index + 2].revents;
            if (events == 0) continue;
            auto& child = children[index];
            bool keep = true;
            if (!child.listening) {
                char byte = 0;
                std::size_t received = 0;
                const int listener =
                    (events & POLLIN) ? Protocol::receiveDescriptor(child.descriptor, &byte, 1, received) : -1;
                close(child.descriptor);
                child.descriptor = listener;
                child.listening = true;
                keep = listener >= 0;
            } else if (events & POLLIN) {
                keep = answerThread(child);
            } else {
                keep = false;  // the process is gone
            }
            if (!keep) {
                if (child.descriptor >= 0) close(child.descriptor);
                children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
            }
        }
        if (watched[0].revents == 0) continue;
        Protocol::StartRequest asked;
        std::size_t received = 0;
        const int channel = Protocol::receiveDescriptor(STDIN_FILENO, &asked, sizeof asked, received);
        if (channel < 0) {
            if (watched[0].revents & (POLLHUP | POLLERR)) return;  // the application is gone
            continue;
        }
        Protocol::Started started;
        if (asked.magic == Protocol::kStartMagic && children.size() < kRoom) {
            started.pid = startChild(channel, children);
        }
        close(channel);
        const int process = started.pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, started.pid, 0)) : -1;
        if (process < 0) started.pid = -1;
        const bool sent = Protocol::sendWithDescriptor(STDOUT_FILENO, &started, sizeof started, process);
        if (process >= 0) close(process);
        if (!sent) return;
    }
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    // Nothing the application had open reaches the images' code.
    close_range(3, ~0U, 0);
    start.server = getpid();
    signal(SIGPIPE, SIG_IGN);
    // One malloc arena: each extra one would reserve 64 MiB of the address space the limit counts.
    mallopt(M_ARENA_MAX, 1);
    // No fast bins: an image's first larger allocation would merge their chunks, writing, and so copying, pages
    // all over the heap it shares with the server.
    mallopt(M_MXFAST, 0);
    // A crash leaves no core file behind, and nothing is written to a file.
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    ImageDecoding::warmUp();
    // A library may have started a thread while it set up (fonts): forks are made once the server is alone.
    for (int turn = 0; turn < 200; ++turn) {
        struct stat status{};
        if (stat("/proc/self/task", &status) == 0 && status.st_nlink <= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    start.baseline = mappedBytes();
    Protocol::Hello hello;
    bool namespaces = true;
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    // Started under a name with this ending, the test build acts as on a system without user namespaces.
    namespaces = !std::string_view(argv[0]).ends_with("-without-namespaces");
#endif
    hello.hidden = namespaces && hideFileSystem();
    start.threadFilter = buildThreadFilter();
    start.filter = buildFilter();
    start.confined = dropCapabilities() && confineFiles() && !start.filter.empty() && !start.threadFilter.empty();
#ifdef QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS
    // Started under a name with this ending, the test build acts as on a kernel that cannot confine it.
    if (std::string_view(argv[0]).ends_with("-unconfinable")) start.confined = false;
#endif
    hello.confined = start.confined;
    if (!Protocol::sendWithDescriptor(STDOUT_FILENO, &hello, sizeof hello, -1)) return 0;
    // What the start left free is merged and given back once, before the first image shares the heap.
    malloc_trim(0);
    serveRequests();
    return 0;
}
