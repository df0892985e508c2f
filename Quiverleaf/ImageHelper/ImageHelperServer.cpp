#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "Quiverleaf/ImageHelper/CodeOnHugePages.h"
#include "Quiverleaf/ImageHelper/ForkServer.h"
#include "Quiverleaf/ImageHelper/LibraryPagesAtFork.h"
#include "Quiverleaf/ImageHelper/ProcessDecoding.h"
#include "Quiverleaf/ImageHelper/ServerSandbox.h"

namespace quiverleaf {

namespace {

// Forks are made once the server is alone: a fork copies only the thread that calls it, so a lock another thread
// held (a library that set up its fonts in a thread of its own) would stay held in every image's process.
// /proc/self/task links its "." and ".." and one folder per thread.
constexpr nlink_t kLinksOfOneThread = 3;
// Given up after a second: a thread that never ends must not keep every image from being drawn; its process then
// risks a lock held, and ends at its deadline.
constexpr int kAloneChecks = 200;
constexpr std::chrono::milliseconds kAloneCheckInterval{5};

bool waitUntilSingleThreaded() {
    for (int check = 0; check < kAloneChecks; ++check) {
        struct stat status{};
        if (stat("/proc/self/task", &status) == 0 && status.st_nlink <= kLinksOfOneThread) return true;
        std::this_thread::sleep_for(kAloneCheckInterval);
    }
    return false;
}

// The allocator set for a heap that every image's process shares with the server until it writes to it.
void tuneAllocatorForForking() {
    // One arena: each extra one would reserve 64 MiB of the address space an image's limit counts.
    mallopt(M_ARENA_MAX, 1);
    // No fast bins: an image's first larger allocation would merge their chunks, writing, and so copying, pages
    // all over the heap it shares with the server.
    mallopt(M_MXFAST, 0);
}

// Where the heap's top chunk, from which an allocation no free chunk fits is cut, begins.
const char* topOfHeap() { return static_cast<const char*>(sbrk(0)) - mallinfo2().keepcost; }

// The C library keeps freed chunks of up to this many bytes asked in a cache of its own, one list for each size
// class of 16 bytes; an allocation of that class takes from it first, writing the cache's counts at the start of
// the heap and the chunk's page.
constexpr std::size_t kCachedChunks = 1032;

// The free chunks that fit `size` taken for good, until one is cut from the top of the heap. That one is given
// back unless the cache would keep it.
bool takeFreeChunksOf(std::size_t size) {
    while (true) {
        void* taken = malloc(size);
        if (!taken) return false;
        if (static_cast<const char*>(taken) >= topOfHeap() - size - 64) {
            if (size > kCachedChunks) free(taken);
            return true;
        }
    }
}

// Every free chunk of the heap taken for good, so that an image's process allocates from the top of the heap, in
// pages of its own next to each other, rather than from free chunks spread over the pages it shares with the
// server (each page it writes there is a fault and a copy). They stay the server's, resident already. From sizes
// below the threshold of mapped allocations, which freeing a mapped one would raise, and every class the cache
// keeps.
void takeFreeChunks() {
    constexpr std::size_t kLargest = 64 * 1024;
    constexpr std::size_t kClass = 16;
    for (std::size_t size = kLargest; size > kCachedChunks; size = size * 7 / 8) {
        if (!takeFreeChunksOf(size)) return;
    }
    for (std::size_t size = kCachedChunks; size >= kClass / 2; size -= kClass) {
        if (!takeFreeChunksOf(size)) return;
    }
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

}  // namespace

int ImageHelperServer::run(const Options& options) {
    // Nothing the application had open reaches the images' code.
    close_range(3, ~0U, 0);
    ImageProcess::ServerStart start;
    start.server = getpid();
    start.placesImages = options.kind != ImageHelperProtocol::ServerKind::png;
    signal(SIGPIPE, SIG_IGN);
    tuneAllocatorForForking();
    // A crash leaves no core file behind, and nothing is written to a file. A write refused fails rather than
    // ending the server: the font library writes its cache when the system's is out of date.
    signal(SIGXFSZ, SIG_IGN);
    ImageProcess::fixLimit(RLIMIT_CORE, 0);
    ImageProcess::fixLimit(RLIMIT_FSIZE, 0);
    ProcessDecoding::warmUp(options.kind);
    // Alone, no thread runs the code that moves.
    if (waitUntilSingleThreaded()) CodeOnHugePages::move();
    // What the warm-up mapped of the renderer's dozens of libraries comes with each SVG process. A PNG or raster
    // process runs little of its libraries.
    if (options.kind == ImageHelperProtocol::ServerKind::svg) LibraryPagesAtFork::handOn();
    start.baseline = mappedBytes();
    ImageHelperProtocol::Hello hello;
    hello.hidden = options.fileSystemHidden && ServerSandbox::hideFileSystem();
    start.filters = SyscallFilters::build(ImageProcess::kHandOver);
    // The server's own filter last: it allows no more than serving needs.
    start.confined = ServerSandbox::dropCapabilities() && ServerSandbox::confineReading() && start.filters.built() &&
                     options.confinable && start.filters.confineServer();
    hello.confined = start.confined;
    if (!ImageHelperProtocol::sendWithDescriptor(STDOUT_FILENO, &hello, sizeof hello, -1)) return 0;
    // What the start left free is merged and given back once, and what stays free is taken, before the first image
    // shares the heap.
    malloc_trim(0);
    takeFreeChunks();
    ForkServer::serve(start);
    return 0;
}

}  // namespace quiverleaf
