// What an image's process pays to load its own seccomp filter on top of the server's: processes started by one
// confined as the server confines itself, each ending at once, with nothing loaded, with the image's filter and its
// listener (as an image's process loads them), with the filter alone, and with a filter of two instructions. They
// tell apart what the listener costs, what the filter's length costs (the kernel compiles each filter) and what
// the kernel spends on any filter.
// Run: build/bench/QuiverleafImageBench --benchmark_filter=SyscallFilter
#include <benchmark/benchmark.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "Quiverleaf/ImageHelper/SyscallFilters.h"

namespace SyscallFilterBench {

using namespace quiverleaf;

struct Variant {
    const char* name;
    const std::vector<sock_filter>* filter;
    unsigned flags;
};

double childrenMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
}

struct Load {
    sock_fprog* program;  // none: nothing loaded
    unsigned flags;
};

int loadAndEnd(void* argument) {
    const auto* load = static_cast<const Load*>(argument);
    if (load->program && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, load->flags, load->program) < 0) return 1;
    return 0;
}

// In a process confined with the server's filter: the processor time per child of each variant, in microseconds,
// the variants taken in turns so that the machine's load falls on each alike; empty when a step failed.
std::array<double, 4> perChild(const SyscallFilters& filters, int children) {
    const std::vector<sock_filter> tiny = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                                           BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
    const std::array<Variant, 4> variants = {Variant{"nothing", nullptr, 0},
                                             Variant{"image", &filters.image, SECCOMP_FILTER_FLAG_NEW_LISTENER},
                                             Variant{"tiny", &tiny, 0},
                                             Variant{"image without listener", &filters.image, 0}};
    std::array<double, 4> spent{};
    std::vector<char> stack(64 * 1024);
    constexpr int kTurns = 10;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (std::size_t index = 0; index < variants.size(); ++index) {
            const auto& variant = variants[index];
            sock_fprog program{};
            if (variant.filter) {
                program = {static_cast<unsigned short>(variant.filter->size()),
                           const_cast<sock_filter*>(variant.filter->data())};
            }
            const double before = childrenMicroseconds();
            Load load{variant.filter ? &program : nullptr, variant.flags};
            for (int child = 0; child < children / kTurns; ++child) {
                // Sharing this large process's memory rather than copying its page tables, whose cost would hide the
                // filter's: a filter belongs to the process that loads it, whatever memory it runs in.
                const pid_t pid = clone(loadAndEnd, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &load);
                int status = 0;
                if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0) return {};
            }
            spent[index] += childrenMicroseconds() - before;
        }
    }
    for (auto& each : spent) each /= children / kTurns * kTurns;
    return spent;
}

void BM_SyscallFilterLoadPerImage(benchmark::State& state) {
    constexpr int kChildren = 1000;
    // Built here, before the fork: the confined child only loads them.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return state.SkipWithError("no socket");
    const auto filters = SyscallFilters::build(sockets[1]);
    std::array<double, 4> total{};
    for (auto _ : state) {
        int pipes[2];
        if (pipe(pipes) != 0) return state.SkipWithError("no pipe");
        const pid_t server = fork();
        if (server == 0) {
            close(pipes[0]);
            std::array<double, 4> spent{};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && filters.confineServer()) {
                spent = perChild(filters, kChildren);
            }
            const bool written = write(pipes[1], spent.data(), sizeof spent) == sizeof spent;
            _exit(written ? 0 : 1);
        }
        close(pipes[1]);
        std::array<double, 4> spent{};
        const bool read = ::read(pipes[0], spent.data(), sizeof spent) == sizeof spent;
        close(pipes[0]);
        if (server > 0) waitpid(server, nullptr, 0);
        if (!read || spent[0] == 0) return state.SkipWithError("the filters could not be loaded");
        for (std::size_t index = 0; index < total.size(); ++index) total[index] += spent[index];
    }
    close(sockets[0]);
    close(sockets[1]);
    const double rounds = static_cast<double>(state.iterations());
    state.counters["imageFilterUs"] = (total[1] - total[0]) / rounds;
    state.counters["twoInstructionFilterUs"] = (total[2] - total[0]) / rounds;
    state.counters["imageFilterWithoutListenerUs"] = (total[3] - total[0]) / rounds;
    std::printf("a child of a confined server sharing its memory: %.0f us of processor time; its own filter adds %.0f us "
                "as an image's (%.0f us without the listener), %.0f us as one of two instructions\n",
                total[0] / rounds, (total[1] - total[0]) / rounds, (total[3] - total[0]) / rounds,
                (total[2] - total[0]) / rounds);
}
BENCHMARK(BM_SyscallFilterLoadPerImage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace SyscallFilterBench
