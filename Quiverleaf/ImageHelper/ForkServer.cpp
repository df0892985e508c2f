#include "Quiverleaf/ImageHelper/ForkServer.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/single_threaded.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "Quiverleaf/ImageHelper/ProcessorChoice.h"
#include "Quiverleaf/ImageHelper/ServerOnlyMemory.h"

namespace quiverleaf {

namespace {

namespace Protocol = ImageHelperProtocol;

// Threads an image's process may start: a decoder of AVIF or HEIC starts a few, a picture in the other formats
// none. No limit of the kernel counts one process's threads (the limit of processes counts all of the user's at
// once), so the filter asks the server at each one, and the server counts them here.
constexpr int kThreads = 16;
// The processors a decoder sizes its thread pool by: one. Its threads would cost more processor time than they
// save wall time on a thumbnail, and a process that stays on one processor writes its copied pages without
// asking the others to forget them.
constexpr int kProcessors = 1;
// Room for more processes than the application runs at once, so that serving allocates nothing: a page the
// server writes is copied while an image's process shares it.
constexpr std::size_t kRoom = 256;

// An image's process as the server sees it: first the socket on which it asks which processor to keep to and then
// hands its filter's listener over, then the listener, whose thread requests it answers.
struct Child {
    pid_t pid = -1;
    int descriptor = -1;
    // The processor it keeps to; none until it asked, or when it keeps to none.
    int processor = -1;
    bool placed = false;
    bool listening = false;
    int threads = 0;
};

// What the server writes as it serves, out of its images' processes (see ServerOnlyMemory).
template <typename T>
using ServerOnly = std::vector<T, ServerOnlyAllocator<T>>;
using Children = ServerOnly<Child>;

// The processors the server may run on, read once; none when it may run on only one.
const cpu_set_t* allowedProcessors() {
    static cpu_set_t processors;
    static const bool known = sched_getaffinity(0, sizeof processors, &processors) == 0;
    return known && CPU_COUNT(&processors) > kProcessors ? &processors : nullptr;
}

// See ProcessorChoice; none when the server may run on only one.
int processorFor(int current, const Children& children) {
    const cpu_set_t* allowed = allowedProcessors();
    if (!allowed) return -1;
    static int turn = 0;
    return ProcessorChoice::choose(
        current, *allowed,
        [&](int processor) {
            return std::any_of(children.begin(), children.end(),
                               [&](const Child& child) { return child.processor == processor; });
        },
        turn);
}

// In the forked process: the channel on input and output, the hand-over socket, nothing else of the server's.
[[noreturn]] void becomeImageProcess(const ImageProcess::ServerStart& start, int channel, int handOver) {
    // Ended with the server, which ends with the application.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != start.server) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(channel, STDIN_FILENO);
    dup2(channel, STDOUT_FILENO);
    dup2(handOver, ImageProcess::kHandOver);
    // Nothing of the server's (its control socket, other images' listeners) reaches the image.
    close_range(ImageProcess::kHandOver + 1, ~0U, 0);
    // A decoder sizes its thread pool by the processors it may run on. The server, which knows where the other
    // images' processes keep to, says which one to keep to, most often the one this process runs on.
    std::int32_t processor = -1;
    if (start.placesImages) {
        processor = sched_getcpu();
        if (send(ImageProcess::kHandOver, &processor, sizeof processor, MSG_NOSIGNAL) != sizeof processor ||
            recv(ImageProcess::kHandOver, &processor, sizeof processor, 0) != sizeof processor) {
            _exit(0);
        }
    }
    if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    _exit(ImageProcess::drawOneImage(start));
}

// Starts an image's process on the channel the application sent; its id, or -1 when it could not be started.
pid_t startChild(const ImageProcess::ServerStart& start, int channel, Children& children) {
    int handOver[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, handOver) != 0) return -1;
    // The server's end never waits for a process; the server's filter lets it send only as an image's process may.
    fcntl(handOver[0], F_SETFL, O_NONBLOCK);
    // A server that never started a thread is forked without the C library's care for threads it has none of
    // (their locks and once-flags reset in the child), which writes pages of the loader's and the C library's
    // that each image's process would copy.
    const pid_t pid = __libc_single_threaded ? _Fork() : fork();
    if (pid == 0) becomeImageProcess(start, channel, handOver[1]);
    close(handOver[1]);
    if (pid < 0) {
        close(handOver[0]);
        return -1;
    }
    children.push_back({pid, handOver[0]});
    children.back().placed = !start.placesImages;
    return pid;
}

// A thread request and its answer, each as large as the kernel says (a newer kernel's may be larger than this
// program's headers), made once: answering allocates nothing.
class Notification {
public:
    Notification() {
        seccomp_notif_sizes sizes{};
        if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) sizes = {};
        request_.resize(words(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif))));
        response_.resize(words(std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp))));
    }
    // The kernel takes only a request whose bytes are all zero.
    seccomp_notif* clearedRequest() {
        std::fill(request_.begin(), request_.end(), 0);
        return reinterpret_cast<seccomp_notif*>(request_.data());
    }
    seccomp_notif_resp* clearedResponse() {
        std::fill(response_.begin(), response_.end(), 0);
        return reinterpret_cast<seccomp_notif_resp*>(response_.data());
    }

private:
    static std::size_t words(std::size_t bytes) { return (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t); }
    ServerOnly<std::uint64_t> request_;
    ServerOnly<std::uint64_t> response_;
};

// The listener's next request: the next thread of the image's process, allowed while it has started fewer than
// the bound. One more ends the process: a decoder needs no more, and each request is the server's work. False
// once the process is gone or ended.
bool answerThreadRequest(Child& child, Notification& notification) {
    seccomp_notif* request = notification.clearedRequest();
    const bool received = ioctl(child.descriptor, SECCOMP_IOCTL_NOTIF_RECV, request) == 0;
    bool allowed = false;
    if (received) {
        seccomp_notif_resp* response = notification.clearedResponse();
        response->id = request->id;
        allowed = child.threads < kThreads;
        if (allowed) {
            ++child.threads;
            response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else {
            // Not reaped before the loop's next turn, so the id is still this process's.
            kill(child.pid, SIGKILL);
            response->error = -EAGAIN;
        }
        ioctl(child.descriptor, SECCOMP_IOCTL_NOTIF_SEND, response);
    }
    return allowed || (!received && errno == EINTR);
}

// The processor a new process asks to keep to, answered. False once it is gone.
bool placeChild(Child& child, const Children& children) {
    std::int32_t current = -1;
    if (recv(child.descriptor, &current, sizeof current, MSG_DONTWAIT) != sizeof current) return false;
    const std::int32_t processor = processorFor(current, children);
    child.placed = true;
    child.processor = processor;
    return send(child.descriptor, &processor, sizeof processor, MSG_NOSIGNAL) == sizeof processor;
}

// What a child's descriptor became ready for: where it is to keep to, its listener handed over, or a thread
// request. False once the child is of no more concern (gone, ended, or it handed nothing over).
bool attendTo(Child& child, short events, const Children& children, Notification& notification) {
    if (!child.placed) return (events & POLLIN) && placeChild(child, children);
    if (child.listening) return (events & POLLIN) && answerThreadRequest(child, notification);
    char byte = 0;
    std::size_t received = 0;
    const int listener = (events & POLLIN) ? Protocol::receiveDescriptor(child.descriptor, &byte, 1, received) : -1;
    close(child.descriptor);
    child.descriptor = listener;
    child.listening = true;
    return listener >= 0;
}

// The application's request for a process, answered with its id and descriptor. False once the application is
// gone.
bool answerStartRequest(const ImageProcess::ServerStart& start, Children& children) {
    Protocol::StartRequest asked;
    std::size_t received = 0;
    const int channel = Protocol::receiveDescriptor(STDIN_FILENO, &asked, sizeof asked, received);
    // A message without a socket is passed over; nothing at all is the application gone or its socket failing,
    // which would be found ready again at once.
    if (channel < 0) return received > 0;
    Protocol::Started started;
    if (asked.magic == Protocol::kStartMagic && children.size() < kRoom) {
        started.pid = startChild(start, channel, children);
    }
    close(channel);
    const int process = started.pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, started.pid, 0)) : -1;
    if (process < 0) started.pid = -1;
    const bool sent = Protocol::sendWithDescriptor(STDOUT_FILENO, &started, sizeof started, process);
    if (process >= 0) close(process);
    return sent;
}

}  // namespace

void ForkServer::serve(const ImageProcess::ServerStart& start) {
    Children children;
    children.reserve(kRoom);
    ServerOnly<pollfd> watched;
    watched.reserve(kRoom + 2);
    // Ended processes are reaped as they end, so that their processor time counts as the server's children's.
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, SIGCHLD);
    sigprocmask(SIG_BLOCK, &ended, nullptr);
    const int reaper = signalfd(-1, &ended, SFD_CLOEXEC | SFD_NONBLOCK);
    Notification notification;
    while (true) {
        watched.assign(1, pollfd{STDIN_FILENO, POLLIN, 0});
        watched.push_back({reaper, POLLIN, 0});
        for (const auto& child : children) watched.push_back({child.descriptor, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents) {
            // SIGCHLD is pending once at most, however many processes ended, so one read takes it. A read found
            // empty would write errno, on a page the newest image's process shares.
            signalfd_siginfo signal;
            (void)!read(reaper, &signal, sizeof signal);
            // An ended process's processor is free for the next image at once, before its listener is seen closed.
            for (pid_t ended; (ended = waitpid(-1, nullptr, WNOHANG)) > 0;) {
                for (auto& child : children) {
                    if (child.pid == ended) child.processor = -1;
                }
            }
        }
        for (std::size_t index = children.size(); index-- > 0;) {
            const short events = watched[index + 2].revents;
            if (events == 0 || attendTo(children[index], events, children, notification)) continue;
            if (children[index].descriptor >= 0) close(children[index].descriptor);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (watched[0].revents != 0 && !answerStartRequest(start, children)) return;
    }
}

}  // namespace quiverleaf
