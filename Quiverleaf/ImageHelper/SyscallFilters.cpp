#include "Quiverleaf/ImageHelper/SyscallFilters.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf {

namespace {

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

// A filter whose calls of another architecture's numbering (32-bit, x32) are refused, not killed. Its calls are
// sorted into a tree where libseccomp can: the kernel walks the filter once for each call number when it loads it
// (to learn which calls are always allowed), in every image's process, and again at each call made after; in a
// list, a call near its end passes a hundred comparisons first.
scmp_filter_ctx newFilter(std::uint32_t action) {
    scmp_filter_ctx filter = seccomp_init(action);
    if (!filter) return nullptr;
    if (seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS)) != 0) {
        seccomp_release(filter);
        return nullptr;
    }
    // An older libseccomp builds the same rules as a list.
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    return filter;
}

// Loaded first: each thread the process starts is asked of the server, which counts them.
std::vector<sock_filter> buildThreadRequests() {
    // Another architecture's calls are left to the filter below, which refuses them.
    scmp_filter_ctx filter = newFilter(SCMP_ACT_ALLOW);
    if (!filter) return {};
    const scmp_arg_cmp thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
    const bool built = seccomp_rule_add_array(filter, SCMP_ACT_NOTIFY, SCMP_SYS(clone), 1, &thread) == 0;
    return exported(filter, built);
}

// Loaded after the one above.
std::vector<sock_filter> buildRefusals() {
    scmp_filter_ctx filter = newFilter(SCMP_ACT_ERRNO(EPERM));
    if (!filter) return {};
    bool built = true;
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
    // Files only for reading; which files, the server's confinement of reading decides.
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
    // files is set just after it (see SyscallFilters::load()); without privileges it can only be lowered again.
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)});
    rule(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, RLIMIT_NOFILE)});
    // Writing to the channel as send() does, without SIGPIPE: no address, no other flag. No sendmsg at all: no
    // descriptor leaves the process, not even on the channel.
    rule(SCMP_SYS(sendto), {SCMP_A3(SCMP_CMP_EQ, MSG_NOSIGNAL), SCMP_A4(SCMP_CMP_EQ, 0)});
    return exported(filter, built);
}

}  // namespace

SyscallFilters SyscallFilters::build() { return {buildThreadRequests(), buildRefusals()}; }

// Not before the image's bytes are read and its limits set: a descriptor sent is refused while more of the
// user's descriptors are in flight on the whole machine (on a busy one, in the queues of slow receivers) than the
// sender may open, so the limit of open files comes after this.
bool SyscallFilters::load(int handOver) const {
    if (!built()) return false;
    auto loaded = [](const std::vector<sock_filter>& filter, unsigned flags) {
        const sock_fprog program{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
        return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
    };
    const int listener = loaded(threadRequests, SECCOMP_FILTER_FLAG_NEW_LISTENER);
    if (listener < 0) return false;
    const char byte = 0;
    const bool handed = ImageHelperProtocol::sendWithDescriptor(handOver, &byte, 1, listener);
    close(listener);
    close(handOver);
    return handed && loaded(refusals, 0) == 0;
}

}  // namespace quiverleaf
