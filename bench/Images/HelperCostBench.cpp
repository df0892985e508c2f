// What the image helper costs and how fairly its queue treats cheap images:
// - small images to thumbnails through the preparation queue, in this process and through the helper: real PNGs
//   (icons of the system, 2-40 KB, at most 256 pixels), small JPEG photos and small SVG icons; the processor time
//   of this process and of the helper's server and its images' processes together, per image, and its ratio to
//   one fork and exit of an empty child;
// - twelve small thumbnails alone, and beside two taken-over helpers that claim the largest size and sleep;
// - the camera photos of the tests drawn as thumbnails, alone and beside a busy loop on each processor;
// - what the start and end of an empty program cost here, the least any process per image pays.
// Run under a display: xvfb-run -a build/bench/QuiverleafImageBench --benchmark_filter=Helper
// With QUIVERLEAF_BENCH_COMPARED_IMAGE_HELPER set to another build's helper, the small PNGs' rounds alternate
// between the two.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sched.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/SamplePhotos.h"

namespace HelperCostBench {

using namespace quiverleaf;
using Clock = std::chrono::steady_clock;

// The system's own icons: PNG files of 2 to 40 KB whose longer side is at most 256 pixels.
std::vector<Bytes> systemIcons() {
    std::vector<Bytes> icons;
    std::error_code error;
    for (const auto* folder : {"/usr/share/icons", "/usr/share/pixmaps", "/usr/share"}) {
        for (auto entry = std::filesystem::recursive_directory_iterator(
                 folder, std::filesystem::directory_options::skip_permission_denied, error);
             entry != std::filesystem::recursive_directory_iterator() && icons.size() < 500; entry.increment(error)) {
            if (error) break;
            if (!entry->is_regular_file(error) || entry->path().extension() != ".png") continue;
            const auto size = entry->file_size(error);
            if (error || size < 2048 || size > 40 * 1024) continue;
            std::ifstream file(entry->path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), {});
            if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) continue;
            auto side = [&](int at) {
                std::uint32_t value = 0;
                for (int offset = 0; offset < 4; ++offset) {
                    value = (value << 8) | static_cast<unsigned char>(bytes[at + offset]);
                }
                return value;
            };
            if (std::max(side(16), side(20)) > 256) continue;
            icons.emplace_back(bytes.begin(), bytes.end());
        }
        if (icons.size() >= 100) break;
    }
    return icons;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

enum class SmallFormat { png, jpeg, svg };

const char* nameOf(SmallFormat format) {
    switch (format) {
        case SmallFormat::png: return "PNGs";
        case SmallFormat::jpeg: return "JPEGs";
        case SmallFormat::svg: return "SVGs";
    }
    return "";
}

const char* typeOf(SmallFormat format) {
    switch (format) {
        case SmallFormat::png: return "image/png";
        case SmallFormat::jpeg: return "image/jpeg";
        case SmallFormat::svg: return "image/svg+xml";
    }
    return "";
}

// Icons of a page's kind: a few shapes, a gradient and a path, 24 pixels drawn at their own size.
std::vector<Bytes> smallSVGIcons() {
    std::vector<Bytes> icons;
    for (int index = 0; index < 100; ++index) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", index * 37 % 256, 128, 255 - index * 11 % 256);
        const std::string hue = colour;
        icons.push_back(bytesOf(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
            R"(<defs><linearGradient id="g"><stop offset="0" stop-color=")" + hue +
            R"("/><stop offset="1" stop-color="#fff"/></linearGradient></defs>)"
            R"svg(<rect x="2" y="2" width="20" height="20" rx="4" fill="url(#g)"/>)svg"
            R"(<path d="M6 12l4 4 8-8" fill="none" stroke="#222" stroke-width="2"/>)"
            R"(<circle cx=")" + std::to_string(6 + index % 12) + R"(" cy="6" r="2" fill="#c33"/></svg>)"));
    }
    return icons;
}

// Small photos of 120 to 220 pixels, as a page's thumbnails are.
std::vector<Bytes> smallJPEGs() {
    std::vector<Bytes> photos;
    for (int index = 0; index < 20; ++index) {
        photos.push_back(bytesOf(testing::samplePicture("jpeg", 120 + index * 5, 90, index / 20.0)));
    }
    return photos;
}

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// What the helper's servers used: their own processor time, that of the images' processes they reaped, and the
// page faults of both (each one copies or maps a page: on a virtual machine with shadow page tables they cost
// much of what an image's process costs).
struct HelperUsage {
    double serverMs = 0;
    double imagesMs = 0;
    double pageFaults = 0;
};

HelperUsage helperUsage() {
    HelperUsage usage;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        for (std::string pid; children >> pid;) {
            std::ifstream stat("/proc/" + pid + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(text.substr(close + 2));
            std::string skipped;
            for (int field = 0; field < 7; ++field) fields >> skipped;
            // minflt, cminflt, majflt, cmajflt, utime, stime, cutime, cstime
            long long values[8] = {};
            for (auto& value : values) fields >> value;
            usage.pageFaults += static_cast<double>(values[0] + values[1]);
            usage.serverMs += static_cast<double>(values[4] + values[5]) * 1000.0 / ticks;
            usage.imagesMs += static_cast<double>(values[6] + values[7]) * 1000.0 / ticks;
        }
    }
    return usage;
}

// This process's own processor time, in milliseconds.
double ownProcessorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000.0;
}

// Processor time of this process (unless only the helpers' is asked for), its reaped children and the helper's
// servers (with the images' processes they reaped), in milliseconds.
double processorMilliseconds(bool helpersOnly = false) {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto helpers = helperUsage();
    return (helpersOnly ? 0.0 : ownProcessorMilliseconds()) + (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000.0 +
           helpers.serverMs + helpers.imagesMs;
}

double childrenMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000.0;
}

// The processor time of one fork and exit of an empty child from a small shell, per child, in milliseconds: as
// little as a process per image can cost.
double forkFromSmallProcess(int children) {
    char shell[] = "/bin/sh";
    char command[] = "-c";
    std::string script;
    char* arguments[] = {shell, command, nullptr, nullptr};
    char* environment[] = {nullptr};
    auto shellMilliseconds = [&](const std::string& text) {
        script = text;
        arguments[2] = script.data();
        const double before = childrenMilliseconds();
        pid_t shellProcess = -1;
        if (posix_spawn(&shellProcess, shell, nullptr, nullptr, arguments, environment) == 0) {
            waitpid(shellProcess, nullptr, 0);
        }
        return childrenMilliseconds() - before;
    };
    const std::string count = std::to_string(children);
    // The shell's own loop, measured with no child, is taken off.
    const double empty = shellMilliseconds("i=0; while [ $i -lt " + count + " ]; do :; i=$((i+1)); done");
    const double loop = shellMilliseconds("i=0; while [ $i -lt " + count + " ]; do ( : ); i=$((i+1)); done");
    return std::max(0.0, loop - empty) / children;
}

// The same from this process, whose size is near the helper's server's.
double forkFromThisProcess(int children) {
    const double before = childrenMilliseconds() + ownProcessorMilliseconds();
    for (int child = 0; child < children; ++child) {
        const pid_t pid = fork();
        if (pid == 0) _exit(0);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    return (childrenMilliseconds() + ownProcessorMilliseconds() - before) / children;
}

// Twelve small PNG thumbnails of different sizes.
std::vector<std::shared_ptr<const Bytes>> twelveSmallPictures() {
    std::vector<std::shared_ptr<const Bytes>> pictures;
    for (int index = 0; index < 12; ++index) {
        pictures.push_back(std::make_shared<const Bytes>(
            bytesOf(testing::samplePicture("png", 120 + index, 80, index / 12.0))));
    }
    return pictures;
}

void pumpUntil(const std::function<bool()>& done) {
    const auto giveUp = Clock::now() + std::chrono::minutes(5);
    while (!done() && Clock::now() < giveUp) g_main_context_iteration(nullptr, TRUE);
}

// What one program's rounds cost, summed.
struct RoundCosts {
    double processor = 0;
    double own = 0;
    HelperUsage helpers;
    int rounds = 0;
};

// Set to another build's helper program, the rounds through the helper alternate between it and this build's, so
// that both are measured under the same load.
constexpr const char* kComparedHelperVariable = "QUIVERLEAF_BENCH_COMPARED_IMAGE_HELPER";

void printCosts(const char* kind, const char* label, int images, bool throughHelper, const RoundCosts& costs,
                double floor) {
    const double perRound = costs.processor / costs.rounds;
    const double perImage = 1.0 / costs.rounds / images;
    std::printf("%d small %s %s%s: %.0f ms of processor time, %.2f ms per image (this process %.2f, the helper's "
                "server %.2f, the images' processes %.2f), %.0f page faults of the helpers per image; %.1f times the "
                "fork floor\n",
                images, kind, throughHelper ? "through the helper" : "in this process", label, perRound, perRound / images,
                costs.own * perImage, costs.helpers.serverMs * perImage, costs.helpers.imagesMs * perImage,
                costs.helpers.pageFaults * perImage, perRound / images / std::max(0.001, floor));
}

// Arguments: the number of images, 0 to decode in this process (as before the helper) or 1 through it, and the
// format (0 PNG, 1 JPEG, 2 SVG).
void BM_HelperCostOfSmallImages(benchmark::State& state) {
    const auto format = static_cast<SmallFormat>(state.range(2));
    const auto icons = format == SmallFormat::png    ? systemIcons()
                       : format == SmallFormat::jpeg ? smallJPEGs()
                                                     : smallSVGIcons();
    if (icons.empty()) return state.SkipWithError("no small PNG icons on this system");
    const char* type = typeOf(format);
    const int images = static_cast<int>(state.range(0));
    const bool throughHelper = state.range(1) == 1;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices services{pool};
    auto& queue = services.preparation();
    int failures = 0;
    const char* named = std::getenv("QUIVERLEAF_IMAGE_HELPER");
    const std::string ownHelper = named ? named : "";
    const char* compared = throughHelper ? std::getenv(kComparedHelperVariable) : nullptr;
    std::vector<std::string> programs = {ownHelper};
    if (compared && *compared) programs.emplace_back(compared);
    // Each server starts with the first image, once per application: not counted.
    for (const auto& program : programs) {
        setenv("QUIVERLEAF_IMAGE_HELPER", program.c_str(), 1);
        if (throughHelper) ImageResourceDecoder::prepare(icons.front(), type, 512);
    }
    std::vector<RoundCosts> costs(programs.size());
    // Measured after each round, side by side with it: the machine's load moves from one round to the next.
    double floorMilliseconds = 0;
    auto round = [&](RoundCosts& into) {
        const double before = processorMilliseconds();
        const double ownBefore = ownProcessorMilliseconds();
        const auto helpersBefore = helperUsage();
        int answered = 0;
        std::vector<ImagePreparationQueue::Ticket> tickets;
        for (int index = 0; index < images; ++index) {
            auto data = std::make_shared<const Bytes>(icons[static_cast<std::size_t>(index) % icons.size()]);
            auto done = [&](ImagePreparationQueue::Outcome<Bitmap> outcome) {
                ++answered;
                if (outcome.index() != 0) ++failures;
            };
            if (throughHelper) {
                tickets.push_back(ImageResourceDecoder::image(queue, data, type, 512, done));
            } else {
                tickets.push_back(queue.run<Bitmap>(
                    [data, type] { return ImageDecoding::preparationBytesInProcess(*data, type, 512); },
                    [data, type] { return ImageDecoding::prepareInProcess(*data, type, 512); }, done));
            }
        }
        pumpUntil([&] { return answered == images; });
        // The last processes are reaped by their server a moment after their answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        into.processor += processorMilliseconds() - before;
        into.own += ownProcessorMilliseconds() - ownBefore;
        const auto helpersAfter = helperUsage();
        into.helpers.serverMs += helpersAfter.serverMs - helpersBefore.serverMs;
        into.helpers.imagesMs += helpersAfter.imagesMs - helpersBefore.imagesMs;
        into.helpers.pageFaults += helpersAfter.pageFaults - helpersBefore.pageFaults;
        ++into.rounds;
    };
    for (auto _ : state) {
        for (std::size_t index = 0; index < programs.size(); ++index) {
            setenv("QUIVERLEAF_IMAGE_HELPER", programs[index].c_str(), 1);
            round(costs[index]);
        }
        floorMilliseconds += forkFromSmallProcess(images);
    }
    setenv("QUIVERLEAF_IMAGE_HELPER", ownHelper.c_str(), 1);
    if (failures > 0) state.SkipWithError("an image was not prepared");
    const double floor = floorMilliseconds / static_cast<double>(state.iterations());
    const double perRound = costs[0].processor / costs[0].rounds;
    state.counters["processorMs"] = perRound;
    state.counters["processorMsPerImage"] = perRound / images;
    state.counters["distinctIcons"] = static_cast<double>(icons.size());
    state.counters["helperPageFaultsPerImage"] = costs[0].helpers.pageFaults / costs[0].rounds / images;
    state.counters["forkFloorMs"] = floor;
    state.counters["timesForkFloor"] = perRound / images / std::max(0.001, floor);
    printCosts(nameOf(format), "", images, throughHelper, costs[0], floor);
    if (costs.size() > 1) printCosts(nameOf(format), ", the compared helper", images, throughHelper, costs[1], floor);
    std::printf("  beside it, one fork and exit of an empty child: %.2f ms from a small shell, %.2f ms from this "
                "process\n",
                floor, forkFromThisProcess(images));
}
BENCHMARK(BM_HelperCostOfSmallImages)
    ->ArgNames({"images", "helper", "format"})
    ->Args({100, 0, 0})
    ->Args({100, 1, 0})
    ->Args({500, 0, 0})
    ->Args({500, 1, 0})
    ->Args({100, 0, 1})
    ->Args({100, 1, 1})
    ->Args({100, 0, 2})
    ->Args({100, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The least a fresh process per image costs here, whatever it does: the start and end of an empty program,
// started without copying this process (a fork would copy this large process's page tables). Compare the
// processor time per process with the figure per image decoded in one process above.
void BM_HelperProcessFloor(benchmark::State& state) {
    constexpr int kProcesses = 100;
    char program[] = "/bin/true";
    char* arguments[] = {program, nullptr};
    char* environment[] = {nullptr};
    double processor = 0;
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_CHILDREN, &before);
        const double ownBefore = ownProcessorMilliseconds();
        for (int process = 0; process < kProcesses; ++process) {
            pid_t child = -1;
            if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment) == 0) waitpid(child, nullptr, 0);
        }
        rusage after{};
        getrusage(RUSAGE_CHILDREN, &after);
        processor += ownProcessorMilliseconds() - ownBefore +
                     (seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                      seconds(before.ru_stime)) * 1000.0;
    }
    const double perProcess = processor / static_cast<double>(state.iterations()) / kProcesses;
    state.counters["processorMsPerProcess"] = perProcess;
    std::printf("an empty program started and ended: %.2f ms of processor time each\n", perProcess);
}
BENCHMARK(BM_HelperProcessFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: the taken-over helpers beside the twelve small thumbnails, and the MiB each claims (0: the largest
// size an image may have, which runs alone among the costly ones; 64: two fit the budget and hold two slots).
// Reports when the last small one was drawn.
void BM_HelperSmallThumbnailsBesideLyingHelpers(benchmark::State& state) {
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, 1);
    const int liars = static_cast<int>(state.range(0));
    const std::int64_t claim =
        state.range(1) == 0 ? ImageResourceDecoder::kLargestPreparationBytes : state.range(1) << 20;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices services{pool};
    auto& queue = services.preparation();
    const auto liar = std::make_shared<const Bytes>(bytesOf("measure as " + std::to_string(claim) + " then sleep"));
    const auto pictures = twelveSmallPictures();
    ImageResourceDecoder::prepare(*pictures.front(), "image/png", 512);  // the server's start
    double milliseconds = 0;
    int failures = 0;
    for (auto _ : state) {
        std::vector<ImagePreparationQueue::Ticket> tickets;
        for (int index = 0; index < liars; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, liar, "image/png", 512, [](auto) {}));
        }
        int answered = 0;
        const auto start = Clock::now();
        for (const auto& picture : pictures) {
            tickets.push_back(ImageResourceDecoder::image(queue, picture, "image/png", 512, [&](auto outcome) {
                ++answered;
                if (outcome.index() != 0) ++failures;
            }));
        }
        pumpUntil([&] { return answered == 12; });
        milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        for (auto& ticket : tickets) ticket.cancel();
        pumpUntil([&] { return queue.active() == 0 && queue.costlyActive() == 0; });
    }
    unsetenv("QUIVERLEAF_IMAGE_HELPER");
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 1);
    if (failures > 0) state.SkipWithError("a small thumbnail was not drawn");
    state.counters["twelveDrawnMs"] = milliseconds / static_cast<double>(state.iterations());
    std::printf("12 small thumbnails beside %d lying helpers claiming %lld MiB: all drawn after %.0f ms\n", liars,
                static_cast<long long>(claim >> 20), milliseconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HelperSmallThumbnailsBesideLyingHelpers)
    ->ArgNames({"liars", "claimMiB"})
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({2, 64})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The resident memory of the helper's images' processes together, in MiB.
double imagesResidentMiB() {
    double kib = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (std::string server; children >> server;) {
            std::ifstream images("/proc/" + server + "/task/" + server + "/children");
            for (std::string image; images >> image;) {
                std::ifstream status("/proc/" + image + "/status");
                for (std::string line; std::getline(status, line);) {
                    if (line.starts_with("VmRSS:")) kib += std::atof(line.c_str() + 6);
                }
            }
        }
    }
    return kib / 1024;
}

// Taken-over helpers claim the largest size an image may have and then touch all the memory they are granted and
// hold it, beside three cheap thumbnails and a real 6000 x 4000 PNG: the most the images' processes held at once,
// and when the PNG was drawn. Argument: the liars.
void BM_HelperMemoryBesideALiar(benchmark::State& state) {
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, 1);
    ImageServices services{std::make_shared<WorkerPool>()};
    auto& queue = services.preparation();
    const auto liar = std::make_shared<const Bytes>(
        bytesOf("measure as " + std::to_string(ImageResourceDecoder::kLargestPreparationBytes) + " then fill"));
    const int liars = static_cast<int>(state.range(0));
    const auto photo = std::make_shared<const Bytes>(bytesOf(testing::samplePicture("png", 6000, 4000)));
    std::vector<std::shared_ptr<const Bytes>> thumbnails;
    for (int index = 0; index < 3; ++index) {
        thumbnails.push_back(std::make_shared<const Bytes>(bytesOf(testing::samplePicture("png", 200 + index, 150))));
    }
    ImageResourceDecoder::prepare(*thumbnails.front(), "image/png", 512);  // the server's start
    double peak = 0;
    double photoMs = 0;
    bool photoDrawn = true;
    for (auto _ : state) {
        std::vector<ImagePreparationQueue::Ticket> tickets;
        int answered = 0;
        const auto start = Clock::now();
        std::optional<Clock::time_point> photoDone;
        for (int index = 0; index < liars; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, liar, "image/tiff", 512, [&](auto) { ++answered; }));
        }
        for (const auto& thumbnail : thumbnails) {
            tickets.push_back(ImageResourceDecoder::image(queue, thumbnail, "image/png", 512, [&](auto) { ++answered; }));
        }
        tickets.push_back(ImageResourceDecoder::image(queue, photo, "image/png", 512, [&](auto outcome) {
            ++answered;
            photoDone = Clock::now();
            photoDrawn = photoDrawn && outcome.index() == 0;
        }));
        const auto giveUp = Clock::now() + std::chrono::seconds(120);
        // The liars are watched for a while after the PNG, as they fill what they were granted.
        while ((!photoDone || Clock::now() - start < std::chrono::seconds(15)) && Clock::now() < giveUp) {
            g_main_context_iteration(nullptr, FALSE);
            peak = std::max(peak, imagesResidentMiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (photoDone) photoMs += std::chrono::duration<double, std::milli>(*photoDone - start).count();
        for (auto& ticket : tickets) ticket.cancel();
        pumpUntil([&] { return queue.active() == 0 && queue.costlyActive() == 0; });
    }
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 1);
    state.counters["peakResidentMiB"] = peak;
    state.counters["photoMs"] = photoMs / static_cast<double>(state.iterations());
    std::printf("beside %d liars that claim the largest size and touch what they get: the images' processes held "
                "at most %.0f MiB (budget %lld MiB); the 6000 x 4000 PNG %s after %.0f ms\n",
                liars, peak, static_cast<long long>(ImagePreparationQueue::kMemoryBudgetBytes >> 20), photoDrawn ? "drawn" : "refused", photoMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HelperMemoryBesideALiar)->ArgName("liars")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twelve small thumbnails beside image processes that hold their slots or lanes, each acting inside the image's own
// process (the tests' build of the helper): when the last small one was drawn. Argument: the row of kHostileRows.
struct HostileRow {
    const char* name;
    int count;
    const char* type;
    std::string bytes;
    const char* thumbnails;  // their format
};

std::vector<HostileRow> hostileRows() {
    // A PNG file's signature and header, drawn at its own size: the PNG server's processes get it.
    const std::string pngHeader = testing::samplePicture("png", 16, 16).substr(0, 8 + 25);
    return {
        {"alone", 0, "", "", "png"},
        {"4 SVGs that burn 80 ms a second while drawn", 4, "image/svg+xml", "burn", "png"},
        {"8 SVGs that sleep while drawn", 8, "image/svg+xml", "sleep", "png"},
        {"8 PNGs that sleep while drawn (PNG server)", 8, "image/png", pngHeader + "sleep", "png"},
        {"alone, TIFF thumbnails", 0, "", "", "tiff"},
        {"8 TIFFs that sleep while measured, TIFF thumbnails", 8, "image/tiff", "sleep", "tiff"},
        {"4 TIFFs that burn while measured, TIFF thumbnails", 4, "image/tiff", "burn", "tiff"},
    };
}

void BM_HelperSmallThumbnailsBesideHostileImages(benchmark::State& state) {
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, 1);
    const auto row = hostileRows().at(static_cast<std::size_t>(state.range(0)));
    ImageServices services{std::make_shared<WorkerPool>()};
    auto& queue = services.preparation();
    const auto hostile = std::make_shared<const Bytes>(bytesOf(row.bytes));
    std::vector<std::shared_ptr<const Bytes>> pictures;
    for (int index = 0; index < 12; ++index) {
        pictures.push_back(std::make_shared<const Bytes>(
            bytesOf(testing::samplePicture(row.thumbnails, 120 + index, 80, index / 12.0))));
    }
    // The servers' start.
    ImageResourceDecoder::prepare(*pictures.front(), "image/png", 512);
    ImageResourceDecoder::prepare(bytesOf(testing::kSampleSVG), "image/svg+xml", 512);
    double milliseconds = 0;
    int failures = 0;
    for (auto _ : state) {
        std::vector<ImagePreparationQueue::Ticket> tickets;
        for (int index = 0; index < row.count; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, hostile, row.type, 512, [](auto) {}));
        }
        int answered = 0;
        const auto start = Clock::now();
        for (const auto& picture : pictures) {
            tickets.push_back(ImageResourceDecoder::image(queue, picture, "image/png", 512, [&](auto outcome) {
                ++answered;
                if (outcome.index() != 0) ++failures;
            }));
        }
        pumpUntil([&] { return answered == 12; });
        milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        for (auto& ticket : tickets) ticket.cancel();
        pumpUntil([&] { return queue.active() == 0 && queue.measuring() == 0; });
    }
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 1);
    if (failures > 0) state.SkipWithError("a small thumbnail was not drawn");
    state.counters["twelveDrawnMs"] = milliseconds / static_cast<double>(state.iterations());
    std::printf("12 small thumbnails beside %s: all drawn after %.0f ms\n", row.name,
                milliseconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HelperSmallThumbnailsBesideHostileImages)
    ->ArgName("row")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Two images claim the largest size and burn 80 ms of processor a second while drawn, holding both costly lanes; a
// real 24-megapixel PNG handed 3 s later: how long after it was handed it was drawn.
void BM_HelperPhotoAfterTwoLaneHolders(benchmark::State& state) {
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, 1);
    ImageServices services{std::make_shared<WorkerPool>()};
    auto& queue = services.preparation();
    const auto holder = std::make_shared<const Bytes>(
        bytesOf("measure as " + std::to_string(ImageResourceDecoder::kLargestPreparationBytes) + " then burn"));
    const auto photo = std::make_shared<const Bytes>(bytesOf(testing::samplePicture("png", 6000, 4000)));
    ImageResourceDecoder::prepare(bytesOf(testing::samplePicture("png", 30, 20)), "image/png", 512);
    double milliseconds = 0;
    bool drawn = true;
    for (auto _ : state) {
        std::vector<ImagePreparationQueue::Ticket> tickets;
        for (int index = 0; index < 2; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, holder, "image/tiff", 512, [](auto) {}));
        }
        const auto handAt = Clock::now() + std::chrono::seconds(3);
        pumpUntil([&] { return Clock::now() >= handAt; });
        std::optional<Clock::time_point> done;
        const auto handed = Clock::now();
        tickets.push_back(ImageResourceDecoder::image(queue, photo, "image/png", 512, [&](auto outcome) {
            done = Clock::now();
            drawn = drawn && outcome.index() == 0;
        }));
        pumpUntil([&] { return done.has_value(); });
        if (done) milliseconds += std::chrono::duration<double, std::milli>(*done - handed).count();
        for (auto& ticket : tickets) ticket.cancel();
        pumpUntil([&] { return queue.active() == 0 && queue.costlyActive() == 0; });
    }
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 1);
    state.counters["photoMs"] = milliseconds / static_cast<double>(state.iterations());
    std::printf("a 24-megapixel PNG handed 3 s after two lane holders: %s %.0f ms after it was handed\n",
                drawn ? "drawn" : "refused", milliseconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HelperPhotoAfterTwoLaneHolders)->Unit(benchmark::kMillisecond)->Iterations(2);

// Argument: 1 with a busy loop on each processor beside the drawings.
void BM_HelperCameraPhotosToThumbnails(benchmark::State& state) {
    const auto photos = testing::cameraPhotos();
    const bool busy = state.range(0) == 1;
    std::vector<std::jthread> loops;
    cpu_set_t allowed;
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 2;
    for (int index = 0; busy && index < processors; ++index) {
        loops.emplace_back([](std::stop_token stop) {
            while (!stop.stop_requested()) {
            }
        });
    }
    ImageResourceDecoder::prepare(bytesOf(testing::samplePicture("png", 30, 20)), "image/png", 512);
    int failures = 0;
    for (auto _ : state) {
        for (const auto& photo : photos) {
            const auto start = Clock::now();
            const double before = processorMilliseconds(true);
            bool drawn = true;
            try {
                ImageResourceDecoder::prepare(photo.data, photo.type, 512);
            } catch (const std::exception&) {
                drawn = false;
                ++failures;
            }
            // The helper's processor time is counted once its server reaped the process.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::printf("%-30s%s: %s in %.0f ms, %.0f ms of the helper's processor time\n", photo.name,
                        busy ? " beside busy loops" : "", drawn ? "drawn" : "refused",
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                        processorMilliseconds(true) - before);
        }
    }
    state.counters["refused"] = failures;
}
BENCHMARK(BM_HelperCameraPhotosToThumbnails)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace HelperCostBench
