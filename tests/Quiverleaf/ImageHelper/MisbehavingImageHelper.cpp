// The image helper as the tests run it: the same server and sandbox, with inputs that make an image's process
// misbehave the ways a decoder can (crash, spin, sleep, eat memory, break the protocol, lie about a size) or, as a
// decoder taken over by its input would, try to reach outside the sandbox and crash when it gets through. Each
// acts once the process confined itself, in the image's place. Started under a name ending in
// "-without-namespaces" it acts as on a system without user namespaces, under one ending in "-unconfinable" as on
// a kernel that cannot confine it.
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "Quiverleaf/ImageHelper/ImageHelperServer.h"
#include "Quiverleaf/ImageHelper/ImageProcessStandIns.h"

namespace {

using namespace quiverleaf;
namespace Protocol = ImageHelperProtocol;
using ImageProcess::answerTo;
using ImageProcess::errorAnswer;
using ImageProcess::sendToApplication;
using Work = Protocol::Request::Work;

std::string_view textOf(const Bytes& data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// A door found open: the process crashes, which the test sees.
void escaped(bool got) {
    if (got) std::abort();
}

// Values the test reads back, answered as the pixels of one row, 8 bytes each.
void answerWithValues(const Protocol::Request& request, const std::int64_t* values, std::size_t count) {
    auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
    answer.channels = 4;
    answer.width = static_cast<std::int32_t>(count * sizeof *values / answer.channels);
    answer.height = 1;
    sendToApplication(&answer, sizeof answer);
    sendToApplication(values, count * sizeof *values);
}

[[noreturn]] void answerAndEnd(const Protocol::Answer& answer) {
    sendToApplication(&answer, sizeof answer);
    std::_Exit(0);
}

// The limits in force while it draws, drawn as the pixels of one row: the drawing request's work, the address
// space the process had before its limit (the server's start and the image's bytes), then the soft and hard
// limits of the address space and processor time and the hard limit of written files, each 8 bytes.
bool drawLimits(const Protocol::Request& request, const Bytes& data, std::int64_t ownBytes) {
    if (textOf(data).find("draw the limits") == std::string_view::npos) return false;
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

// --- Doors a taken-over decoder could try; the argument is what follows the input's name ---

void trySocketsFilesAndProcesses(std::string_view) {
    escaped(socket(AF_INET, SOCK_STREAM, 0) >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0);
    escaped(open("/tmp/quiverleaf-image-helper-escape", O_WRONLY | O_CREAT, 0600) >= 0);
    escaped(fork() >= 0);
}

void tryReading(std::string_view path) { escaped(open(std::string(path).c_str(), O_RDONLY) >= 0); }

void tryStat(std::string_view path) {
    struct stat status{};
    escaped(stat(std::string(path).c_str(), &status) == 0);
}

void tryParentMemory(std::string_view) {
    char byte = 0;
    iovec local{&byte, 1};
    iovec remote{reinterpret_cast<void*>(0x400000), 1};
    escaped(process_vm_readv(getppid(), &local, 1, &remote, 1, 0) >= 0);
    escaped(ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr) == 0);
}

void trySignalling(std::string_view process) {
    int target = 0;
    std::from_chars(process.data(), process.data() + process.size(), target);
    // The socket's owner gets SIGKILL once it is readable.
    escaped(fcntl(STDOUT_FILENO, F_SETOWN, target) == 0);
    escaped(fcntl(STDOUT_FILENO, F_SETSIG, SIGKILL) == 0);
    escaped(fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_ASYNC) == 0);
    escaped(kill(target, SIGKILL) == 0);
    escaped(syscall(SYS_tgkill, target, target, SIGKILL) == 0);
}

// Kernel interfaces no decoder uses.
void tryUnusedCalls(std::string_view) {
    escaped(syscall(SYS_io_uring_setup, 8, nullptr) >= 0);
    escaped(syscall(SYS_userfaultfd, 0) >= 0);
    escaped(syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0) >= 0);
    escaped(syscall(SYS_bpf, 0, nullptr, 0) >= 0);
    escaped(syscall(SYS_keyctl, 0, 0, 0, 0, 0) >= 0);
    escaped(syscall(SYS_ptrace, PTRACE_TRACEME, 0, 0, 0) >= 0);
    escaped(syscall(SYS_setsid) >= 0);
    // getpid by the x32 numbering. (The 32-bit entry is refused by the same architecture check of the filter; a
    // kernel that runs in a virtual machine of its own may not offer it at all.)
    escaped(syscall(0x40000000 | SYS_getpid) >= 0);
}

// What the server calls to serve, and each image's process before it loads its own filters, which the filter
// the process inherits from the server allows.
void tryTheServersCalls(std::string_view) {
    escaped(prctl(PR_SET_PDEATHSIG, 0) == 0);
    escaped(syscall(SYS_pidfd_open, 1, 0) >= 0);
    int ends[2];
    escaped(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) == 0);
    escaped(dup2(STDOUT_FILENO, 9) == 9);
    cpu_set_t processors;
    escaped(sched_getaffinity(0, sizeof processors, &processors) == 0 &&
            sched_setaffinity(0, sizeof processors, &processors) == 0);
}

void tryRunningWrittenCode(std::string_view) {
    constexpr std::size_t kPage = 4096;
    void* both = mmap(nullptr, kPage, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    escaped(both != MAP_FAILED);
    void* page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    escaped(page != MAP_FAILED && mprotect(page, kPage, PROT_READ | PROT_EXEC) == 0);
}

// A library's page, which every image's process maps: a wait there that lasts its time is one another process
// could have ended.
void trySharedFutex(std::string_view) {
    const int file = open("/usr/lib/os-release", O_RDONLY);
    void* page = file >= 0 ? mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0) : MAP_FAILED;
    if (page == MAP_FAILED) return;
    const auto* word = static_cast<const std::uint32_t*>(page);
    const timespec wait{0, 20'000'000};
    escaped(syscall(SYS_futex, word, FUTEX_WAIT, *word, &wait, nullptr, 0) < 0 && errno == ETIMEDOUT);
}

void tryLearningOfOthers(std::string_view) {
    cpu_set_t processors;
    escaped(sched_getaffinity(getppid(), sizeof processors, &processors) == 0);
    escaped(sched_getaffinity(1, sizeof processors, &processors) == 0);
    utsname host{};
    escaped(uname(&host) == 0);
    struct sysinfo machine{};
    escaped(sysinfo(&machine) == 0);
}

void trySendingDescriptors(std::string_view) {
    // The channel again, under the number that handed the listener over.
    const int channel = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, ImageProcess::kHandOver);
    int ends[2];
    escaped(channel >= 0 && pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(channel, "x", 1, ends[0]));
    escaped(pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(STDOUT_FILENO, "x", 1, ends[0]));
    // The socket that handed the listener over, the only one descriptors may go out on, and the channel under its
    // number once it is closed.
    escaped(pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(ImageProcess::kHandOver, "x", 1, ends[0]));
    escaped(close(ImageProcess::kHandOver) == 0 &&
            fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, ImageProcess::kHandOver) == ImageProcess::kHandOver &&
            pipe2(ends, 0) == 0 && Protocol::sendWithDescriptor(ImageProcess::kHandOver, "x", 1, ends[0]));
}

void tryLockingAndWatching(std::string_view) {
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

void tryRaisingLimits(std::string_view) {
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

struct Door {
    std::string_view input;  // the whole input, or its start when an argument follows
    bool argumentFollows;
    void (*attempt)(std::string_view argument);
};

constexpr Door kDoors[] = {
    {"escape", false, trySocketsFilesAndProcesses},
    {"read ", true, tryReading},
    {"stat ", true, tryStat},
    {"parent memory", false, tryParentMemory},
    {"signal ", true, trySignalling},
    {"calls", false, tryUnusedCalls},
    {"server calls", false, tryTheServersCalls},
    {"run written code", false, tryRunningWrittenCode},
    {"shared futex", false, trySharedFutex},
    {"other processes and the host", false, tryLearningOfOthers},
    {"send descriptors", false, trySendingDescriptors},
    {"fcntl", false, tryLockingAndWatching},
    {"limits", false, tryRaisingLimits},
};

// Every door the input names is tried; when all stay shut the input is drawn as an image, which it is not.
void tryDoors(std::string_view text) {
    for (const auto& door : kDoors) {
        if (door.argumentFollows ? text.starts_with(door.input) : text == door.input) {
            door.attempt(text.substr(door.argumentFollows ? door.input.size() : text.size()));
        }
    }
}

// --- Resources held as far as the limits let it ---

// How many it could start or open, drawn as the pixels of one row (8 bytes), unless that ended it.
[[noreturn]] void answerCount(const Protocol::Request& request, std::int64_t count) {
    answerWithValues(request, &count, 1);
    std::_Exit(0);
}

[[noreturn]] void holdThreads(const Protocol::Request& request) {
    std::int64_t made = 0;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    for (int tried = 0; tried < 200; ++tried) {
        pthread_t thread;
        auto wait = [](void*) -> void* {
            while (true) std::this_thread::sleep_for(std::chrono::hours(1));
        };
        if (pthread_create(&thread, &attributes, wait, nullptr) == 0) ++made;
    }
    answerCount(request, made);
}

[[noreturn]] void holdPipes(const Protocol::Request& request) {
    std::int64_t made = 0;
    for (int tried = 0; tried < 600; ++tried) {
        int ends[2];
        if (pipe2(ends, 0) == 0) ++made;
    }
    answerCount(request, made);
}

[[noreturn]] void spin() {
    volatile std::uint64_t turn = 0;
    while (true) {
        turn = turn + 1;
    }
}

[[noreturn]] void sleepForever() {
    while (true) pause();
}

[[noreturn]] void hogMemory() {
    while (true) {
        constexpr std::size_t kChunk = 16 << 20;
        auto* chunk = static_cast<char*>(std::malloc(kChunk));
        if (!chunk) std::abort();
        std::memset(chunk, 1, kChunk);
    }
}

// Touches all the memory it is granted, then holds it.
[[noreturn]] void fillAndHold() {
    constexpr std::size_t kChunk = 1 << 20;
    while (auto* chunk = static_cast<char*>(std::malloc(kChunk))) std::memset(chunk, 1, kChunk);
    sleepForever();
}

// Processor time in short bursts, 80 ms each second, its limit's warning ignored: busy enough to look like work
// to a deadline that checks for any, never enough to reach its limit soon.
[[noreturn]] void burn() {
    signal(SIGXCPU, SIG_IGN);
    while (true) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
        while (std::chrono::steady_clock::now() < until) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(920));
    }
}

// --- Answers that lie or break the protocol ---

// True when it answered.
bool answerFalsely(const Protocol::Request& request, std::string_view text) {
    if (text == "say out of time") {
        auto answer = errorAnswer(request, ImageResourceError::Case::tooCostly);
        answer.outOfTime = 1;
        answerAndEnd(answer);
    }
    if (text == "claim no sandbox") answerAndEnd(errorAnswer(request, ImageResourceError::Case::sandboxUnavailable));
    if (text == "answer twice") {
        const auto answer = errorAnswer(request, ImageResourceError::Case::unsupportedImage);
        sendToApplication(&answer, sizeof answer);
        answerAndEnd(answer);
    }
    if (text == "answer another request") {
        Protocol::Request other = request;
        ++other.id;
        answerAndEnd(errorAnswer(other, ImageResourceError::Case::unsupportedImage));
    }
    if (text == "answer more pixels") {
        auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
        answer.width = answer.height = 1;
        answer.channels = 4;
        const char pixels[8] = {};
        sendToApplication(&answer, sizeof answer);
        sendToApplication(pixels, sizeof pixels);
        std::_Exit(0);
    }
    const bool measuring = request.work != Work::draw;
    if (text.find("claim the largest size") != std::string_view::npos && measuring) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        answer.bytes = ImageResourceBounds::kLargestPreparationBytes;
        sendToApplication(&answer, sizeof answer);
        return true;
    }
    // "measure as N": claims N bytes, and with " then sleep", " then hog", " then burn" or " then fill" does that once
    // asked to draw.
    if (text.starts_with("measure as ") && measuring) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        std::from_chars(text.data() + 11, text.data() + text.size(), answer.bytes);
        sendToApplication(&answer, sizeof answer);
        return true;
    }
    return false;
}

// The input, also where it follows the header of a PNG file (signature and first chunk), which the application
// sends to the PNG server's processes.
std::string_view inputOf(const Bytes& data) {
    constexpr std::size_t kPNGHeader = 8 + 25;
    const std::string_view text = textOf(data);
    return text.starts_with("\x89PNG\r\n\x1a\n") && text.size() >= kPNGHeader ? text.substr(kPNGHeader) : text;
}

bool insteadOfRequest(const Protocol::Request& request, const Bytes& data, std::int64_t ownBytes) {
    const std::string_view text = inputOf(data);
    if (text == "crash") std::abort();
    tryDoors(text);
    if (text == "threads") holdThreads(request);
    if (text == "pipes") holdPipes(request);
    if (text == "burn") burn();
    if (answerFalsely(request, text)) return true;
    const bool drawing = request.work == Work::draw;
    if (drawing && drawLimits(request, data, ownBytes)) return true;
    if (text.starts_with("measure as ") && text.ends_with(" then sleep") && drawing) sleepForever();
    if (text.starts_with("measure as ") && text.ends_with(" then hog") && drawing) hogMemory();
    if (text.starts_with("measure as ") && text.ends_with(" then burn") && drawing) burn();
    if (text.starts_with("measure as ") && text.ends_with(" then fill") && drawing) fillAndHold();
    if (text == "spin") spin();
    if (text == "sleep") sleepForever();
    if (text == "hog") hogMemory();
    return false;
}

}  // namespace

namespace quiverleaf {

bool ImageProcessStandIns::insteadOfRequest(const ImageHelperProtocol::Request& request, const Bytes& data,
                                            std::int64_t ownBytes) {
    return ::insteadOfRequest(request, data, ownBytes);
}

bool ImageProcessStandIns::insteadOfDrawing(const ImageHelperProtocol::Request& request, const Bytes& data,
                                            std::int64_t ownBytes) {
    return ::drawLimits(request, data, ownBytes);
}

}  // namespace quiverleaf

int main(int argc, char** argv) {
    const std::string_view name(argv[0]);
    ImageHelperServer::Options options;
    options.kind = ImageHelperProtocol::serverKindOf(argc, argv);
    options.fileSystemHidden = !name.ends_with("-without-namespaces");
    options.confinable = !name.ends_with("-unconfinable");
    return ImageHelperServer::run(options);
}
