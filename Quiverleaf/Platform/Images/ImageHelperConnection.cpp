#include "Quiverleaf/Platform/Images/ImageHelperConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <glib.h>

#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf {

namespace {

namespace Protocol = ImageHelperProtocol;
using Process = ImageHelperConnection::Process;

// Its start loads every decoder, which a loaded machine may take a while for.
constexpr std::chrono::seconds kStartWait{60};
constexpr std::chrono::seconds kForkWait{30};

bool readable(int socket, std::chrono::milliseconds wait) {
    pollfd entry{socket, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Started with its control socket as input and output, /dev/null for its errors, an empty environment but for
// two settings, and an empty signal mask; its pid, or -1.
pid_t spawnServer(const std::string& program, Protocol::ServerKind kind, int control) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, control, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, control, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string argument0 = program;
    std::string kindArgument(Protocol::serverArgument(kind));
    char* arguments[] = {argument0.data(), kindArgument.empty() ? nullptr : kindArgument.data(), nullptr};
    // Every symbol bound at the server's start: bound lazily, each image's process would look them up again and
    // copy the pages it writes them to. Large pictures in huge pages: a photo's planes and rows would otherwise
    // take thousands of page faults, which cost most of its drawing on a virtual machine.
    char bindNow[] = "LD_BIND_NOW=1";
    char hugePages[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    char* environment[] = {bindNow, hugePages, nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        g_warning("The image helper %s could not be started: %s", program.c_str(), std::strerror(failed));
        return -1;
    }
    return pid;
}

// One running server. Requests for processes go out at once, from any thread; the server answers them in the
// order they came, so each asker takes the answer of its turn. The lock guards the turns and is never held while
// waiting for the server.
class Server {
public:
    // A fresh server, once it greeted; nothing when it could not be started or did not greet in time.
    static std::unique_ptr<Server> launch(const std::string& program, Protocol::ServerKind kind) {
        int sockets[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
        const pid_t pid = spawnServer(program, kind, sockets[1]);
        close(sockets[1]);
        auto server = std::unique_ptr<Server>(new Server(pid, sockets[0]));
        if (pid < 0) return nullptr;
        std::size_t got = 0;
        if (!readable(server->control_, kStartWait) ||
            Protocol::receiveDescriptor(server->control_, &server->hello_, sizeof server->hello_, got) >= 0 ||
            got != sizeof server->hello_ || server->hello_.magic != Protocol::kHelloMagic) {
            return nullptr;
        }
        return server;
    }

    ~Server() {
        close(control_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::optional<Process> startProcess() {
        int channel[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return std::nullopt;
        std::unique_lock lock(mutex_);
        const Protocol::StartRequest request;
        const bool sent = !failed_ && Protocol::sendWithDescriptor(control_, &request, sizeof request, channel[1]);
        close(channel[1]);
        if (!sent) {
            fail();
            close(channel[0]);
            return std::nullopt;
        }
        const std::uint64_t turn = asked_++;
        turnPlace(turn).wait(lock, [&] { return failed_ || answered_ == turn; });
        if (failed_) {
            close(channel[0]);
            return std::nullopt;
        }
        lock.unlock();
        // Only the thread whose turn it is reads the control socket.
        Protocol::Started started;
        std::size_t got = 0;
        const int process = readable(control_, kForkWait)
                                ? Protocol::receiveDescriptor(control_, &started, sizeof started, got)
                                : -1;
        lock.lock();
        const std::uint64_t next = ++answered_;
        // Out of step with the server, or it is gone: no later answer can be trusted.
        const bool answered = got == sizeof started && started.magic == Protocol::kStartMagic;
        if (!answered) failed_ = true;
        lock.unlock();
        // Once the lock is free, so that the asker woken does not wait for it again.
        if (answered) {
            turnPlace(next).notify_all();
        } else {
            wakeEveryTurn();
        }
        if (!answered || started.pid < 1 || process < 0) {
            if (process >= 0) close(process);
            close(channel[0]);
            return std::nullopt;
        }
        return Process{started.pid, process, channel[0], hello_.confined != 0};
    }

    bool failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    bool hidesFileSystem() const { return hello_.hidden != 0; }

private:
    Server(pid_t pid, int control) : pid_(pid), control_(control) {}

    void fail() {
        failed_ = true;
        wakeEveryTurn();
    }

    // An asker waits at the place of its turn, so that an answer wakes the next asker alone; more askers at once
    // than places share them.
    std::condition_variable& turnPlace(std::uint64_t turn) { return turns_[turn % turns_.size()]; }

    void wakeEveryTurn() {
        for (auto& place : turns_) place.notify_all();
    }

    const pid_t pid_;
    const int control_;
    Protocol::Hello hello_;
    std::mutex mutex_;
    // As many as the preparation queue runs jobs at once.
    std::array<std::condition_variable, 8> turns_;
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ = 0;
    bool failed_ = false;
};

// The servers of the programs and kinds asked for, each started by one thread while the others that need it wait
// without the lock; a thread that needs another server never waits for this one's start. A server gone is ended
// once its last asker is done with it. Never destroyed, so that a drawing that ends while the application exits
// finds them still there.
class Servers {
public:
    std::shared_ptr<Server> current(const std::string& program, Protocol::ServerKind kind) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[{program, kind}];
        launched_.wait(lock, [&] { return !slot.launching; });
        if (slot.server && !slot.server->failed()) return slot.server;
        slot.launching = true;
        auto replaced = std::move(slot.server);
        lock.unlock();
        replaced.reset();
        std::shared_ptr<Server> fresh = Server::launch(program, kind);
        lock.lock();
        slot.server = fresh;
        slot.launching = false;
        launched_.notify_all();
        return fresh;
    }

private:
    struct Slot {
        bool launching = false;
        std::shared_ptr<Server> server;
    };

    std::mutex mutex_;
    std::condition_variable launched_;
    // Entries are never removed, so a reference to one stays valid while the lock is released.
    std::map<std::pair<std::string, Protocol::ServerKind>, Slot> slots_;
};

Servers& servers() {
    static auto* instance = new Servers;
    return *instance;
}

}  // namespace

std::optional<Process> ImageHelperConnection::startProcess(const std::string& program,
                                                           ImageHelperProtocol::ServerKind kind) {
    // A server gone meanwhile: once more with a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto server = servers().current(program, kind);
        if (!server) return std::nullopt;
        if (auto process = server->startProcess()) return process;
    }
    return std::nullopt;
}

void ImageHelperConnection::end(Process& process) {
    if (process.descriptor >= 0) {
        syscall(SYS_pidfd_send_signal, process.descriptor, SIGKILL, nullptr, 0);
        pollfd gone{process.descriptor, POLLIN, 0};
        while (poll(&gone, 1, 2000) < 0 && errno == EINTR) {
        }
        close(process.descriptor);
    }
    if (process.socket >= 0) close(process.socket);
    process = {};
}

bool ImageHelperConnection::hidesFileSystem(const std::string& program) {
    const auto server = servers().current(program, Protocol::ServerKind::raster);
    return server && server->hidesFileSystem();
}

}  // namespace quiverleaf
