#include "Quiverleaf/ImageHelper/SyscallFilters.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "Quiverleaf/ImageHelper/SeccompFunctions.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf {

namespace {

// A filter as the kernel loads it; empty when it could not be built.
std::vector<sock_filter> exported(const SeccompFunctions& seccomp, scmp_filter_ctx filter, bool built) {
    std::vector<sock_filter> program;
    int pipes[2];
    if (built && pipe2(pipes, O_CLOEXEC) == 0) {
        if (seccomp.exportProgram(filter, pipes[1]) == 0) {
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
    seccomp.release(filter);
    return program;
}

// A filter whose calls of another architecture's numbering (32-bit, x32) are refused, not killed. Its calls are
// sorted into a tree where libseccomp can: the kernel walks the filter once for each call number when it loads it
// (to learn which calls are always allowed), and again at each call made after; in a list, a call near its end
// passes a hundred comparisons first.
scmp_filter_ctx newFilter(const SeccompFunctions& seccomp, std::uint32_t action) {
    scmp_filter_ctx filter = seccomp.init(action);
    if (!filter) return nullptr;
    if (seccomp.setAttribute(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) != 0) {
        seccomp.release(filter);
        return nullptr;
    }
    // An older libseccomp builds the same rules as a list.
    seccomp.setAttribute(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    return filter;
}

using Rule = std::function<void(int call, std::initializer_list<scmp_arg_cmp> arguments, std::uint32_t action)>;

// A filter built by `addRules`, exported; empty when it could not be built.
template <typename AddRules>
std::vector<sock_filter> buildFilter(const SeccompFunctions& seccomp, std::uint32_t defaultAction, AddRules addRules) {
    scmp_filter_ctx filter = newFilter(seccomp, defaultAction);
    if (!filter) return {};
    bool added = true;
    addRules([&](int call, std::initializer_list<scmp_arg_cmp> arguments, std::uint32_t action) {
        added = added && seccomp.addRule(filter, action, call, static_cast<unsigned>(arguments.size()),
                                         arguments.begin()) == 0;
    });
    return exported(seccomp, filter, added);
}

// The calls only the server makes, whatever their arguments (see addServerCalls); filters only ever narrow what a
// process may do.
constexpr int kServerCalls[] = {SCMP_SYS(wait4),    SCMP_SYS(socketpair), SCMP_SYS(pidfd_open), SCMP_SYS(sendmsg),
                                SCMP_SYS(shutdown), SCMP_SYS(signalfd4),  SCMP_SYS(getppid),    SCMP_SYS(dup2),
                                SCMP_SYS(close_range), SCMP_SYS(getcpu),  SCMP_SYS(seccomp)};

// What an image's process may call once its filters are loaded. Clone and prlimit64 are the server's rules, wider;
// each image's own filter narrows them (see addImageNarrowing).
void addImageCalls(const Rule& rule) {
    const auto allow = SCMP_ACT_ALLOW;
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
        rule(call, {}, allow);
    }
    // No code written at run time: memory is writable or executable, never both, nor made executable later; only
    // a library's file is mapped to run.
    rule(SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)}, allow);
    rule(SCMP_SYS(mmap),
         {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC | PROT_WRITE, PROT_EXEC), SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, 0)},
         allow);
    rule(SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)}, allow);
    // Futexes of this process only. A shared one is keyed by the page of a file, so two images' processes could
    // wait and wake on a library's page; it is answered as if its value had changed, which a caller waits again
    // after (a thread's join spins instead of sleeping).
    rule(SCMP_SYS(futex), {SCMP_A1(SCMP_CMP_MASKED_EQ, FUTEX_PRIVATE_FLAG, FUTEX_PRIVATE_FLAG)}, allow);
    rule(SCMP_SYS(futex), {SCMP_A1(SCMP_CMP_MASKED_EQ, FUTEX_PRIVATE_FLAG, 0)}, SCMP_ACT_ERRNO(EAGAIN));
    // Its own processors, not another process's.
    rule(SCMP_SYS(sched_getaffinity), {SCMP_A0(SCMP_CMP_EQ, 0)}, allow);
    // Files only for reading; which files, the server's confinement of reading decides.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    rule(SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)}, allow);
    rule(SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0)}, allow);
    // The descriptor commands the decoders use; not the owner, signal, lease, notification, lock or pipe-size
    // commands that would let a taken-over decoder signal another process, hold another's file or grow a pipe.
    for (int command : {F_GETFL, F_GETFD, F_SETFD, F_DUPFD_CLOEXEC}) {
        rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))}, allow);
    }
    rule(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0)}, allow);
    // clone3 hides its flags, so libc falls back to clone.
    rule(SCMP_SYS(clone3), {}, SCMP_ACT_ERRNO(ENOSYS));
    // Writing to the channel as send() does, without SIGPIPE: no address, no other flag. No sendmsg (a server's
    // call): no descriptor leaves the process, not even on the channel.
    rule(SCMP_SYS(sendto), {SCMP_A3(SCMP_CMP_EQ, MSG_NOSIGNAL), SCMP_A4(SCMP_CMP_EQ, 0)}, allow);
}

// The calls the server makes besides an image's, with what it calls them with: serving (waiting for its processes,
// starting them on socket pairs, handing their descriptors to the application, answering and ending them) and
// what a new process does before and while it loads its own filter (it ends with the server, takes its channel,
// keeps to a processor, sets its limits, loads the filter and hands its listener over).
void addServerCalls(const Rule& rule) {
    const auto allow = SCMP_ACT_ALLOW;
    for (int call : kServerCalls) rule(call, {}, allow);
    rule(SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, SECCOMP_IOCTL_NOTIF_RECV)}, allow);
    rule(SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, SECCOMP_IOCTL_NOTIF_SEND)}, allow);
    rule(SCMP_SYS(kill), {SCMP_A1(SCMP_CMP_EQ, SIGKILL)}, allow);
    rule(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_PDEATHSIG)}, allow);
    rule(SCMP_SYS(sched_setaffinity), {SCMP_A0(SCMP_CMP_EQ, 0)}, allow);
    // Processes (and an image's threads); its own limits, set.
    rule(SCMP_SYS(clone), {}, allow);
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0)}, allow);
}

// Loaded by each image's process on top of the server's: the server's calls refused again, whatever the
// arguments, and clone and prlimit64 narrowed to what an image may do with them.
void addImageNarrowing(const Rule& rule, int handOver) {
    const auto refuse = SCMP_ACT_ERRNO(EPERM);
    for (int call : kServerCalls) {
        // The listener goes out on the hand-over socket, which is then shut for sending and never closed: no
        // descriptor can leave by it after, and no other socket can take its number.
        if (call == SCMP_SYS(sendmsg) || call == SCMP_SYS(shutdown)) {
            rule(call, {SCMP_A0(SCMP_CMP_NE, static_cast<scmp_datum_t>(handOver))}, refuse);
        } else {
            rule(call, {}, refuse);
        }
    }
    rule(SCMP_SYS(close), {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(handOver))}, refuse);
    for (int call : {SCMP_SYS(ioctl), SCMP_SYS(kill), SCMP_SYS(prctl), SCMP_SYS(sched_setaffinity)}) {
        rule(call, {}, refuse);
    }
    // Threads, never processes, each one asked of the server first, which counts them.
    rule(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)}, SCMP_ACT_NOTIFY);
    rule(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)}, refuse);
    // Its own limits may be read, never set: they were set for this image before the filter. The limit of open
    // files is set just after it (see ImageProcess); without privileges it can only be lowered again.
    rule(SCMP_SYS(prlimit64), {SCMP_A2(SCMP_CMP_NE, 0), SCMP_A1(SCMP_CMP_NE, RLIMIT_NOFILE)}, refuse);
}

}  // namespace

SyscallFilters SyscallFilters::build(int handOver) {
    SyscallFilters filters;
    withSeccomp([&](const SeccompFunctions& seccomp) {
        filters.server = buildFilter(seccomp, SCMP_ACT_ERRNO(EPERM), [](const Rule& rule) {
            addImageCalls(rule);
            addServerCalls(rule);
        });
        // Another architecture's calls are left to the server's filter, which refuses them.
        filters.image =
            buildFilter(seccomp, SCMP_ACT_ALLOW, [&](const Rule& rule) { addImageNarrowing(rule, handOver); });
    });
    return filters;
}

namespace {

int loaded(const std::vector<sock_filter>& filter, unsigned flags) {
    const sock_fprog program{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
}

}  // namespace

bool SyscallFilters::confineServer() const { return built() && loaded(server, 0) == 0; }

// Not before the image's bytes are read and its limits set: a descriptor sent is refused while more of the
// user's descriptors are in flight on the whole machine (on a busy one, in the queues of slow receivers) than the
// sender may open, so the limit of open files comes after this.
bool SyscallFilters::load(int handOver) const {
    if (!built()) return false;
    const int listener = loaded(image, SECCOMP_FILTER_FLAG_NEW_LISTENER);
    if (listener < 0) return false;
    const char byte = 0;
    const bool handed = ImageHelperProtocol::sendWithDescriptor(handOver, &byte, 1, listener);
    close(listener);
    return handed && shutdown(handOver, SHUT_WR) == 0;
}

}  // namespace quiverleaf
