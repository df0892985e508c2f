#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/SamplePhotos.h"

namespace quiverleaf {
namespace ImageHelperProcessTests {

using Case = ImageResourceError::Case;
using SteadyClock = std::chrono::steady_clock;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Drawn {
    Bitmap bitmap;
    std::optional<Case> failure;
    bool cancelled = false;
    std::chrono::milliseconds took{0};
};

// What a failed draw ended in, for the message of the assertion that needed its bitmap.
std::string describe(const Drawn& drawn) {
    std::string text = drawn.cancelled ? "cancelled" : drawn.failure ? "failure " + std::to_string(static_cast<int>(*drawn.failure)) : "no failure";
    return text + " after " + std::to_string(drawn.took.count()) + " ms";
}

// Drawn by one helper, without a measurement first.
Drawn draw(const Bytes& data, std::string_view mimeType, int bound, std::stop_token stop = {}) {
    Drawn drawn;
    const auto start = SteadyClock::now();
    try {
        drawn.bitmap = ImageHelperProcess::prepare(data, mimeType, bound, 0, std::move(stop));
    } catch (const ImageResourceError& error) {
        drawn.failure = error.errorCase();
    } catch (const quiverbed::CancellationError&) {
        drawn.cancelled = true;
    }
    drawn.took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return drawn;
}

// As the application draws: measured by one helper, drawn by the next within what the measurement asks.
Drawn drawMeasured(const Bytes& data, std::string_view mimeType, int bound) {
    Drawn drawn;
    const auto start = SteadyClock::now();
    try {
        drawn.bitmap = ImageResourceDecoder::prepare(data, mimeType, bound);
    } catch (const ImageResourceError& error) {
        drawn.failure = error.errorCase();
    }
    drawn.took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return drawn;
}

// Runs the draws side by side, as the preparation queue's four slots would.
std::vector<Drawn> drawTogether(const std::vector<std::string>& documents, int bound) {
    std::vector<std::future<Drawn>> running;
    for (const auto& document : documents) {
        running.push_back(std::async(std::launch::async, [&document, bound] {
            return draw(bytesOf(document), "image/svg+xml", bound);
        }));
    }
    std::vector<Drawn> drawn;
    for (auto& one : running) drawn.push_back(one.get());
    return drawn;
}

// The test program for the helper, for the length of a test.
class HelperProgram {
public:
    explicit HelperProgram(const char* program) {
        if (const char* old = std::getenv("QUIVERLEAF_IMAGE_HELPER")) old_ = old;
        setenv("QUIVERLEAF_IMAGE_HELPER", program, 1);
    }
    ~HelperProgram() {
        if (old_) {
            setenv("QUIVERLEAF_IMAGE_HELPER", old_->c_str(), 1);
        } else {
            unsetenv("QUIVERLEAF_IMAGE_HELPER");
        }
    }

private:
    std::optional<std::string> old_;
};

std::string svgDocument(const std::string& inner, int side = 1000) {
    const std::string size = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " +
           size + " " + size + "\">" + inner + "</svg>";
}

// A star of many points, every edge crossing most of the others.
std::string selfIntersectingPath(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * static_cast<double>((static_cast<long long>(i) * (points / 2 - 1)) % points) / points;
        d += std::to_string(static_cast<int>(500 + 490 * std::cos(angle))) + " " +
             std::to_string(static_cast<int>(500 + 490 * std::sin(angle))) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "Z\" fill=\"#246\"/>");
}

// A zig-zag of many points, stroked far wider than the picture with round joins.
std::string wideRoundStroke(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        d += std::to_string((i * 37) % 1000) + " " + std::to_string((i * 61) % 1000) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "\" fill=\"none\" stroke=\"#246\" stroke-width=\"4000\" stroke-linejoin=\"round\"/>");
}

std::string clippedRectangles(int rectangles) {
    std::string clip = "<clipPath id=\"c\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M0 0";
    for (int i = 0; i < 200; ++i) clip += " L" + std::to_string((i * 97) % 1000) + " " + std::to_string((i * 53) % 1000);
    clip += "Z\"/></clipPath>";
    std::string shapes;
    for (int i = 0; i < rectangles; ++i) {
        shapes += "<rect x=\"" + std::to_string(i % 50) + "\" y=\"" + std::to_string(i % 70) +
                  "\" width=\"950\" height=\"930\" fill=\"#468\" clip-path=\"url(#c)\"/>";
    }
    return svgDocument(clip + shapes);
}

std::string radialGradientRectangles(int rectangles) {
    std::string shapes = "<radialGradient id=\"g\" r=\"0.01\" spreadMethod=\"repeat\"><stop offset=\"0\" "
                         "stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#135\"/></radialGradient>";
    for (int i = 0; i < rectangles; ++i) {
        shapes += "<rect x=\"" + std::to_string(i % 40) + "\" y=\"" + std::to_string(i % 30) +
                  "\" width=\"960\" height=\"970\" fill=\"url(#g)\"/>";
    }
    return svgDocument(shapes);
}

// A logo: overlapping half-transparent circles and paths, the way drawing programs export them.
std::string logo(int shapes) {
    std::string inner;
    for (int i = 0; i < shapes; ++i) {
        if (i % 2 == 0) {
            inner += "<circle cx=\"" + std::to_string(20 + (i * 7) % 60) + "\" cy=\"" + std::to_string(20 + (i * 11) % 60) +
                     "\" r=\"18\" fill=\"#2a6\" opacity=\"0.45\"/>";
        } else {
            inner += "<path d=\"M" + std::to_string(i % 50) + " 10 L90 " + std::to_string(30 + i % 60) +
                     " L10 90Z\" fill=\"#c42\" fill-opacity=\".6\" style=\"opacity:0.7\"/>";
        }
    }
    return svgDocument(inner, 100);
}

TEST(ImageHelperProcessTest, CostlySVGsEndWithinTheirBudgetDrawnOrRefused) {
    const std::vector<std::pair<const char*, std::string>> costly = {
        {"self-intersecting path of 10,000 points", selfIntersectingPath(10'000)},
        {"self-intersecting path of 20,000 points", selfIntersectingPath(20'000)},
        {"4,000-point path, stroke-width 4000, round joins", wideRoundStroke(4'000)},
        {"20,000-point path, stroke-width 4000, round joins", wideRoundStroke(20'000)},
        {"3,000 rects under one user-space clip path", clippedRectangles(3'000)},
        {"1,900 rects filled with a repeating radial gradient", radialGradientRectangles(1'900)},
    };
    std::vector<std::string> documents;
    for (const auto& [name, document] : costly) documents.push_back(document);
    // Each ends within its processor time, or its deadline while it gets no processor; how long that takes is
    // the image bench's figure.
    for (int bound : {512, 4096}) {
        const auto drawn = drawTogether(documents, bound);
        for (std::size_t index = 0; index < costly.size(); ++index) {
            SCOPED_TRACE(std::string(costly[index].first) + " at " + std::to_string(bound));
            const auto& one = drawn[index];
            EXPECT_TRUE(one.bitmap || one.failure == Case::tooCostly) << static_cast<int>(one.failure.value_or(Case::tooLarge));
        }
    }
    EXPECT_LE(ImageHelperLimits::forBound(512).processorSeconds, 3);
}

TEST(ImageHelperProcessTest, LimitsScaleWithTheOutputSize) {
    const auto thumbnail = ImageHelperLimits::forBound(512);
    const auto viewer = ImageHelperLimits::forBound(4096);
    EXPECT_LE(thumbnail.addressSpaceBytes, std::int64_t{300} * 1000 * 1000);
    EXPECT_LT(thumbnail.deadline, viewer.deadline);
    EXPECT_LE(thumbnail.processorSeconds, viewer.processorSeconds);
    EXPECT_LE(viewer.processorSeconds, 10);
    // The wall clock grants a loaded machine several times the processor time.
    for (const auto& limits : {thumbnail, viewer, ImageHelperLimits::forMeasuring()}) {
        EXPECT_GE(limits.deadline, std::chrono::seconds(3 * limits.processorSeconds));
    }
    // A large photo's thumbnail gets the memory and time its pixels take, up to those of the largest image.
    const std::int64_t photo = std::int64_t{4000} * 3000 * 4 * 2;
    const auto largest = ImageHelperLimits::forImage(512, ImageResourceDecoder::kLargestPreparationBytes);
    EXPECT_EQ(ImageHelperLimits::forImage(512, ImageResourceDecoder::kLargestPreparationBytes * 2), largest);
    EXPECT_LE(ImageHelperLimits::forImage(512, photo).processorSeconds, largest.processorSeconds);
    if (thumbnail.addressSpaceBytes != 0) {
        EXPECT_LT(thumbnail.addressSpaceBytes, viewer.addressSpaceBytes);
        EXPECT_GE(ImageHelperLimits::forImage(512, photo).addressSpaceBytes, thumbnail.addressSpaceBytes + photo);
        EXPECT_LT(largest.addressSpaceBytes, std::int64_t{3} << 30);
    }
    // The bound is clamped as the decoder clamps it.
    EXPECT_EQ(ImageHelperLimits::forBound(0), ImageHelperLimits::forBound(1));
    EXPECT_EQ(ImageHelperLimits::forBound(10'000), viewer);
}

TEST(ImageHelperProcessTest, LogosOfManyHalfTransparentShapesAreDrawn) {
    for (int shapes : {18, 30, 83}) {
        SCOPED_TRACE(shapes);
        auto drawn = draw(bytesOf(logo(shapes)), "image/svg+xml", 512);
        ASSERT_TRUE(drawn.bitmap) << describe(drawn);
        EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 512);
        EXPECT_EQ(gdk_pixbuf_get_height(drawn.bitmap.get()), 512);
        // The middle is covered by the shapes: not transparent.
        const guchar* middle = gdk_pixbuf_read_pixels(drawn.bitmap.get()) +
                               256 * gdk_pixbuf_get_rowstride(drawn.bitmap.get()) + 256 * 4;
        EXPECT_GT(middle[3], 0);
    }
}

TEST(ImageHelperProcessTest, AHelperThatMisbehavesEndsInTheMessage) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    struct Row {
        const char* input;
        std::optional<Case> failure;
    };
    std::vector<Row> rows = {
        {"crash", Case::tooCostly},
        {"spin", Case::tooCostly},
        // The sandbox refuses sockets, writable files and new processes: it stays an image that is not one.
        {"escape", Case::unsupportedImage},
        // A helper that sleeps ends at the wall clock's cap.
        {"sleep", Case::tooCostly},
        // Only the server, which saw no outside byte, may say that the system cannot confine the helper.
        {"claim no sandbox", Case::unsupportedImage},
    };
    if (ImageHelperLimits::forBound(512).addressSpaceBytes != 0) rows.push_back({"hog", Case::tooCostly});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto drawn = draw(bytesOf(row.input), "image/png", 512);
        EXPECT_FALSE(drawn.bitmap);
        EXPECT_EQ(drawn.failure, row.failure);
        // A fresh helper draws the next image.
        auto next = draw(bytesOf(testing::kSampleSVG), "image/svg+xml", 64);
        ASSERT_TRUE(next.bitmap) << describe(next);
        EXPECT_EQ(gdk_pixbuf_get_width(next.bitmap.get()), 64);
    }
    EXPECT_EQ(ImageResourceError::tooCostly().message(), "This image is too costly to draw.");
}

TEST(ImageHelperProcessTest, AMissingHelperRefusesTheImage) {
    HelperProgram missing("/nonexistent/quiverleaf-image-helper");
    EXPECT_EQ(draw(bytesOf(testing::kSampleSVG), "image/svg+xml", 64).failure, Case::unsupportedImage);
}

// Whether the condition holds before a generous timeout that only a fault reaches, looking again meanwhile.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto giveUp = SteadyClock::now() + timeout;
    while (!condition()) {
        if (SteadyClock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int busyHelpers();

TEST(ImageHelperProcessTest, AStopKillsTheHelperAtOnce) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] { return draw(bytesOf("spin"), "image/png", 4096, stop.get_token()); });
    ASSERT_TRUE(eventually([] { return busyHelpers() == 1; }));
    stop.request_stop();
    // The spinning helper would run for its ten seconds of processor time; the stop ends it well before.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(running.get().cancelled);
    EXPECT_EQ(busyHelpers(), 0);
}

// Whether a helper got a request and has not ended: only then does it limit its processor time. One that ended
// may wait a moment to be reaped by its server.
bool servesARequest(const std::string& pid) {
    gchar* stat = nullptr;
    if (!g_file_get_contents(("/proc/" + pid + "/stat").c_str(), &stat, nullptr, nullptr)) return false;
    const std::string_view fields(stat);
    const auto close = fields.rfind(')');
    const bool ended = close == std::string_view::npos || fields.substr(close + 2, 1) == "Z";
    g_free(stat);
    if (ended) return false;
    gchar* limits = nullptr;
    if (!g_file_get_contents(("/proc/" + pid + "/limits").c_str(), &limits, nullptr, nullptr)) return false;
    std::istringstream lines(limits);
    g_free(limits);
    constexpr std::string_view kLabel = "Max cpu time";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kLabel)) continue;
        std::istringstream values(line.substr(kLabel.size()));
        std::string soft;
        values >> soft;
        return soft != "unlimited";
    }
    return false;
}

// The children of a process, from each of its threads.
std::vector<std::string> childrenOf(const std::string& pid) {
    std::vector<std::string> found;
    GDir* tasks = g_dir_open(("/proc/" + pid + "/task").c_str(), 0, nullptr);
    if (!tasks) return found;
    while (const char* task = g_dir_read_name(tasks)) {
        gchar* children = nullptr;
        if (!g_file_get_contents(("/proc/" + pid + "/task/" + task + "/children").c_str(), &children, nullptr, nullptr)) {
            continue;
        }
        gchar** pids = g_strsplit(g_strstrip(children), " ", -1);
        for (gchar** child = pids; *child && **child; ++child) found.emplace_back(*child);
        g_strfreev(pids);
        g_free(children);
    }
    g_dir_close(tasks);
    return found;
}

bool isHelper(const std::string& pid) {
    gchar* program = g_file_read_link(("/proc/" + pid + "/exe").c_str(), nullptr);
    const bool helper = program && std::string_view(program).find("quiverleaf-image-helper") != std::string_view::npos;
    g_free(program);
    return helper;
}

// The helpers of this process that got a request and still run: the processes its helper servers forked for
// images; the servers themselves are not counted.
int busyHelpers() {
    int count = 0;
    for (const auto& server : childrenOf(std::to_string(getpid()))) {
        if (!isHelper(server)) continue;
        for (const auto& helper : childrenOf(server)) {
            if (servesARequest(helper)) ++count;
        }
    }
    return count;
}

TEST(ImageHelperProcessTest, EachImageIsDrawnByAHelperOfItsOwn) {
    const Bytes picture = bytesOf(testing::samplePicture("png", 300, 200));
    for (int image = 0; image < 2; ++image) {
        auto drawn = drawMeasured(picture, "image/png", 100);
        ASSERT_TRUE(drawn.bitmap) << describe(drawn);
        EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 100);
        // Nothing of what drawing did to the helper is left for the next image.
        EXPECT_EQ(busyHelpers(), 0);
    }
}

// The processors the helpers that got a request and still run keep to, as /proc lists them.
std::vector<std::string> processorsOfBusyHelpers() {
    std::vector<std::string> found;
    for (const auto& server : childrenOf(std::to_string(getpid()))) {
        if (!isHelper(server)) continue;
        for (const auto& helper : childrenOf(server)) {
            if (!servesARequest(helper)) continue;
            gchar* status = nullptr;
            if (!g_file_get_contents(("/proc/" + helper + "/status").c_str(), &status, nullptr, nullptr)) continue;
            std::istringstream lines(status);
            g_free(status);
            constexpr std::string_view kLabel = "Cpus_allowed_list:";
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with(kLabel)) found.push_back(std::string(g_strstrip(line.data() + kLabel.size())));
            }
        }
    }
    return found;
}

// Each image's process keeps to one processor (its decoder sizes its threads by them); images drawn at once keep
// to different ones, so that on a busy machine they do not all wait for the same one.
TEST(ImageHelperProcessTest, ImagesDrawnAtOnceKeepToDifferentProcessors) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int helpers = std::min(4, CPU_COUNT(&allowed));
    if (helpers < 2) GTEST_SKIP() << "one processor";
    std::stop_source stop;
    std::vector<std::future<Drawn>> running;
    for (int index = 0; index < helpers; ++index) {
        running.push_back(std::async(std::launch::async, [&] { return draw(bytesOf("sleep"), "image/png", 64, stop.get_token()); }));
    }
    ASSERT_TRUE(eventually([&] { return busyHelpers() == helpers; }));
    auto processors = processorsOfBusyHelpers();
    stop.request_stop();
    for (auto& one : running) one.get();
    ASSERT_EQ(static_cast<int>(processors.size()), helpers);
    std::sort(processors.begin(), processors.end());
    EXPECT_EQ(std::unique(processors.begin(), processors.end()) - processors.begin(), helpers);
    for (const auto& processor : processors) EXPECT_EQ(processor.find_first_of(",-"), std::string::npos) << processor;
}

// Each image's process starts as a copy of its server: whatever the server maps, every image copies and tears
// down again. Decoding needs no network, TLS or directory library; a raster picture needs none of the SVG
// renderer's text and vector libraries, nor the codecs of TIFF and HEIF, which their images' processes load.
TEST(ImageHelperProcessTest, EachServerMapsOnlyTheLibrariesOfItsImages) {
    using ImageHelperProtocol::ServerKind;
    ASSERT_TRUE(drawMeasured(bytesOf(testing::samplePicture("png", 30, 20)), "image/png", 16).bitmap);
    ASSERT_TRUE(drawMeasured(bytesOf(svgDocument("<rect width=\"9\" height=\"9\"/>", 10)), "image/svg+xml", 16).bitmap);
    std::map<ServerKind, std::string> maps;
    for (const auto& server : childrenOf(std::to_string(getpid()))) {
        if (!isHelper(server)) continue;
        gchar* arguments = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(("/proc/" + server + "/cmdline").c_str(), &arguments, &length, nullptr)) continue;
        const std::string_view command(arguments, length);
        const auto kind = command.find(ImageHelperProtocol::kSVGServerArgument) != std::string_view::npos
                              ? ServerKind::svg
                              : ServerKind::raster;
        g_free(arguments);
        gchar* text = nullptr;
        if (g_file_get_contents(("/proc/" + server + "/maps").c_str(), &text, nullptr, nullptr)) maps[kind] += text;
        g_free(text);
    }
    struct Row {
        ServerKind kind;
        const char* library;
        bool mapped;
    };
    std::vector<Row> rows = {
        {ServerKind::raster, "libpng", true},     {ServerKind::svg, "librsvg", true},
        {ServerKind::raster, "librsvg", false},   {ServerKind::raster, "libcairo", false},
        {ServerKind::raster, "libpango", false},  {ServerKind::raster, "libfontconfig", false},
        {ServerKind::raster, "libheif", false},   {ServerKind::raster, "libtiff", false},
        {ServerKind::svg, "libheif", false},      {ServerKind::svg, "libtiff", false},
    };
    for (const auto kind : {ServerKind::raster, ServerKind::svg}) {
        for (const char* library : {"libcurl", "libssl", "libcrypto", "libgnutls", "libgssapi", "libldap", "libnghttp2",
                                    "libssh2", "libsigc"}) {
            rows.push_back({kind, library, false});
        }
    }
    for (const auto& row : rows) {
        const auto& mapped = maps[row.kind];
        EXPECT_EQ(mapped.find(row.library) != std::string::npos, row.mapped)
            << row.library << (row.kind == ServerKind::svg ? " in the SVG server" : " in the raster server");
    }
}

// A descriptor passed over a socket counts against each process of the same user on the machine until it is
// received; a busy machine's slow receivers hold many. Images are drawn however many are in flight.
TEST(ImageHelperProcessTest, DescriptorsInFlightElsewhereDoNotStopTheDrawing) {
    int line[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nothing, 0);
    // More than an image's process may open, sent and never received.
    std::vector<int> copies(64, nothing);
    char byte = 0;
    iovec content{&byte, 1};
    std::vector<char> space(CMSG_SPACE(copies.size() * sizeof(int)));
    msghdr message{};
    message.msg_iov = &content;
    message.msg_iovlen = 1;
    message.msg_control = space.data();
    message.msg_controllen = space.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(copies.size() * sizeof(int));
    std::memcpy(CMSG_DATA(header), copies.data(), copies.size() * sizeof(int));
    ASSERT_EQ(sendmsg(line[0], &message, 0), 1);
    const auto drawn = drawMeasured(bytesOf(testing::samplePicture("png", 300, 200)), "image/png", 64);
    for (int end : {line[0], line[1], nothing}) close(end);
    ASSERT_TRUE(drawn.bitmap) << describe(drawn);
    EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 64);
}

// What the test helper reports of the limits in force while it draws (see its hooks), read from its bitmap.
struct LimitsInForce {
    ImageHelperProtocol::Request::Work work{};
    std::int64_t ownBytes = 0;  // its start and the image's bytes, beside what the request grants
    rlimit addressSpace{};
    rlimit processor{};
    rlim_t fileSize = 0;
};

LimitsInForce limitsOf(const Bitmap& bitmap) {
    std::int64_t values[7] = {};
    EXPECT_EQ(gdk_pixbuf_get_width(bitmap.get()) * gdk_pixbuf_get_n_channels(bitmap.get()),
              static_cast<int>(sizeof values));
    std::memcpy(values, gdk_pixbuf_read_pixels(bitmap.get()), sizeof values);
    auto limit = [](std::int64_t value) { return static_cast<rlim_t>(value); };
    return {static_cast<ImageHelperProtocol::Request::Work>(values[0]), values[1],
            rlimit{limit(values[2]), limit(values[3])}, rlimit{limit(values[4]), limit(values[5])}, limit(values[6])};
}

// The helper that measured a raster image draws it only once its limits are lowered to those the measurement
// asks for, which nothing in it can raise again; a drawing that needs more than the measurement had gets a
// fresh helper with the drawing's limits. Whether drawn at once or through the preparation queue.
TEST(ImageHelperProcessTest, TheLimitsWhileAHelperDrawsAreThoseOfTheImageMeasured) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    using Work = ImageHelperProtocol::Request::Work;
    constexpr int kBound = 64;
    struct Row {
        const char* name;
        std::int64_t measured;
        Work drawnAs;
    };
    const Row rows[] = {
        {"a small picture, drawn by the helper that measured it", 200 * 150 * 4, Work::drawMeasured},
        {"a photo that needs more than a measurement, drawn by a fresh helper", std::int64_t{100} << 20, Work::draw},
        {"a claim of the largest size, granted no more than the budget", ImageResourceDecoder::kLargestPreparationBytes,
         Work::draw},
    };
    auto drawnAtOnce = [](const Bytes& data) { return ImageResourceDecoder::prepare(data, "image/png", kBound); };
    auto drawnInTheQueue = [](const Bytes& data) {
        testing::ManualScheduler scheduler;
        ImagePreparationQueue queue(scheduler, [](std::function<void()> job) { job(); });
        std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
        ImageResourceDecoder::image(queue, std::make_shared<const Bytes>(data), "image/png", kBound,
                                    [&](auto outcome) { answer = std::move(outcome); });
        scheduler.runPending();
        return answer && std::holds_alternative<Bitmap>(*answer) ? std::get<Bitmap>(*answer) : Bitmap();
    };
    using Way = std::pair<const char*, std::function<Bitmap(const Bytes&)>>;
    for (const auto& row : rows) {
        for (const auto& [way, drawn] : {Way("at once", drawnAtOnce), Way("in the queue", drawnInTheQueue)}) {
            SCOPED_TRACE(std::string(row.name) + ", " + way);
            const auto bitmap = drawn(bytesOf("measure as " + std::to_string(row.measured) + ", draw the limits"));
            ASSERT_TRUE(bitmap);
            const auto inForce = limitsOf(bitmap);
            EXPECT_EQ(inForce.work, row.drawnAs);
            const auto limits = ImageHelperLimits::forImage(
                kBound, std::min(row.measured, ImageHelperProcess::largestUncheckedMeasurement()));
            EXPECT_LE(limits.addressSpaceBytes, ImagePreparationQueue::kMemoryBudgetBytes);
            const auto space = limits.addressSpaceBytes == 0
                                   ? RLIM_INFINITY
                                   : static_cast<rlim_t>(inForce.ownBytes + limits.addressSpaceBytes);
            EXPECT_EQ(inForce.addressSpace.rlim_cur, space);
            EXPECT_EQ(inForce.addressSpace.rlim_max, space);
            // Counted from the helper's start, of which it had used less than a second.
            EXPECT_EQ(inForce.processor.rlim_cur, static_cast<rlim_t>(limits.processorSeconds));
            EXPECT_EQ(inForce.processor.rlim_max, inForce.processor.rlim_cur + 1);
            EXPECT_EQ(inForce.fileSize, rlim_t{0});
        }
    }
}

// Between its measurement and its drawing a raster image waits in the queue, and the helper that measured it
// with it: a cancelled preparation, or the queue's end, ends that helper too.
TEST(ImageHelperProcessTest, AHelperWaitingToDrawEndsWhenItsImageIsNoLongerWanted) {
    // A format whose size the application does not read: a helper measures it.
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    const auto picture = std::make_shared<const Bytes>(bytesOf("measure as 1000"));
    for (const bool queueEnds : {false, true}) {
        SCOPED_TRACE(queueEnds ? "the queue ends" : "the preparation is cancelled");
        testing::ManualScheduler scheduler;
        std::vector<std::function<void()>> work;
        auto queue = std::make_unique<ImagePreparationQueue>(
            scheduler, [&](std::function<void()> job) { work.push_back(std::move(job)); });
        auto ticket = ImageResourceDecoder::image(*queue, picture, "image/png", 100, [](auto) {});
        ASSERT_EQ(work.size(), 1u);
        {
            auto measuring = std::move(work.front());
            work.clear();
            measuring();  // its answer waits on the scheduler
        }
        EXPECT_EQ(busyHelpers(), 1);
        if (queueEnds) {
            queue.reset();
        } else {
            ticket.cancel();
        }
        scheduler.runPending();
        // Killed at once; a loaded machine may take a moment to tear it down.
        EXPECT_TRUE(eventually([] { return busyHelpers() == 0; }));
        EXPECT_TRUE(work.empty());  // nothing is drawn
    }
}

// The application's side of one helper, spoken to directly: a server of its own, and the one process it forks.
class HelperOnTheLine {
public:
    explicit HelperOnTheLine(const char* program) {
        int control[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, control[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, control[1], STDOUT_FILENO);
        // As the application starts it: written files are beyond its limits.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* arguments[] = {const_cast<char*>(program), nullptr};
        char* environment[] = {nullptr};
        if (posix_spawn(&server_, program, &actions, nullptr, arguments, environment) != 0) server_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(control[1]);
        control_ = control[0];
        ImageHelperProtocol::Hello hello;
        if (recv(control_, &hello, sizeof hello, 0) != sizeof hello) return;
        int channel[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return;
        const ImageHelperProtocol::StartRequest request;
        ImageHelperProtocol::sendWithDescriptor(control_, &request, sizeof request, channel[1]);
        close(channel[1]);
        socket_ = channel[0];
        ImageHelperProtocol::Started started;
        std::size_t received = 0;
        process_ = ImageHelperProtocol::receiveDescriptor(control_, &started, sizeof started, received);
        timeval wait{30, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~HelperOnTheLine() {
        if (process_ >= 0) close(process_);
        if (socket_ >= 0) close(socket_);
        if (control_ >= 0) close(control_);  // the server ends with it
        if (server_ > 0) waitpid(server_, nullptr, 0);
    }

    bool send(ImageHelperProtocol::Request::Work work, std::uint64_t id, const std::string& type,
              const std::string& data) {
        ImageHelperProtocol::Request request;
        request.work = work;
        request.id = id;
        request.maxPixelSize = 100;
        request.processorSeconds = 2;
        request.typeBytes = static_cast<std::uint32_t>(type.size());
        request.dataBytes = static_cast<std::uint32_t>(data.size());
        const std::string bytes = std::string(reinterpret_cast<const char*>(&request), sizeof request) + type + data;
        return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next answer, or nothing when the helper closed the line first.
    std::optional<ImageHelperProtocol::Answer> answer() {
        ImageHelperProtocol::Answer answer;
        if (recv(socket_, &answer, sizeof answer, MSG_WAITALL) != sizeof answer) return std::nullopt;
        return answer;
    }
    // Whether the process ended (within a generous timeout).
    bool ended() {
        pollfd gone{process_, POLLIN, 0};
        return process_ >= 0 && poll(&gone, 1, 30'000) == 1;
    }

private:
    pid_t server_ = -1;
    int control_ = -1;
    int process_ = -1;
    int socket_ = -1;
};

// A helper that measured an image to draw it draws that image when asked, and ends without an answer when the
// request brings an image of its own: no second image ever reaches it.
TEST(ImageHelperProcessTest, AHelperDrawsOnlyTheImageItMeasured) {
    using Work = ImageHelperProtocol::Request::Work;
    using Status = ImageHelperProtocol::Answer::Status;
    const std::string measured = testing::samplePicture("png", 300, 200);
    const std::string another = testing::samplePicture("png", 200, 300);
    struct Row {
        const char* name;
        Work work;
        std::string type;
        std::string data;
        bool drawn;
    };
    const std::vector<Row> rows = {
        {"the drawing of the image measured", Work::drawMeasured, "", "", true},
        {"the drawing of the image measured, with another image", Work::drawMeasured, "image/png", another, false},
        {"another image to draw", Work::draw, "image/png", another, false},
        {"another image to measure", Work::measureToDraw, "image/png", another, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HelperOnTheLine helper(QUIVERLEAF_IMAGE_HELPER_PROGRAM);
        ASSERT_TRUE(helper.send(Work::measureToDraw, 1, "image/png", measured));
        const auto measurement = helper.answer();
        ASSERT_TRUE(measurement);
        ASSERT_EQ(measurement->status, Status::measured);
        ASSERT_TRUE(helper.send(row.work, 2, row.type, row.data));
        const auto answer = helper.answer();
        if (row.drawn) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, Status::bitmap);
            EXPECT_EQ(answer->id, 2u);
            // The size of the image measured, not of the other.
            EXPECT_EQ(answer->width, 100);
            EXPECT_EQ(answer->height, 67);
        } else {
            EXPECT_FALSE(answer);
            EXPECT_TRUE(helper.ended());
        }
    }
}

// A file of the user's that decoding has no business reading.
class SecretFile {
public:
    SecretFile() {
        gchar* path = nullptr;
        const int file = g_file_open_tmp("quiverleaf-secret-XXXXXX", &path, nullptr);
        if (file >= 0) {
            (void)!write(file, "secret", 6);
            close(file);
        }
        path_ = path ? path : "";
        g_free(path);
    }
    ~SecretFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A process of the user's that a signal could reach.
class Bystander {
public:
    Bystander() {
        char program[] = "sleep";
        char seconds[] = "60";
        char* arguments[] = {program, seconds, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, arguments, environ) != 0) pid_ = -1;
    }
    ~Bystander() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// The test helper tries each escape at the point where it would hand the image to its decoder, as a decoder
// taken over by its input could, and crashes when one gets through: the image is then too costly, not
// unsupported.
TEST(ImageHelperProcessTest, ADecoderTakenOverCannotReachOutOfTheSandbox) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    SecretFile secret;
    Bystander bystander;
    ASSERT_FALSE(secret.path().empty());
    ASSERT_TRUE(bystander.alive());
    const std::string parent = "/proc/" + std::to_string(getpid());
    const std::vector<std::pair<const char*, std::string>> escapes = {
        {"read a file of the user's", "read " + secret.path()},
        {"read the accounts", "read /etc/passwd"},
        {"read the parent's environment", "read " + parent + "/environ"},
        {"open the parent's memory", "read " + parent + "/mem"},
        {"read or trace the parent's memory", "parent memory"},
        {"lift its limits", "limits"},
        {"lock, lease or watch a file", "fcntl"},
        {"arm or send a signal to another process", "signal " + std::to_string(bystander.pid())},
        {"open a socket, write a file, start a process", "escape"},
        {"list a folder of the user's", "read " + secret.path().substr(0, secret.path().rfind('/'))},
        {"use io_uring, userfaultfd, perf, bpf, keyctl, ptrace, a new session or x32 calls", "calls"},
        {"run code it wrote", "run written code"},
        {"wait on a futex another image's process could wake", "shared futex"},
        {"read other processes' processors, the host's name or its load", "other processes and the host"},
        {"send descriptors on its channel", "send descriptors"},
    };
    std::vector<std::pair<std::string, std::string>> rows(escapes.begin(), escapes.end());
    // Where the system lets the helper have a file system of its own, not even the sizes and times of files
    // outside what decoding reads can be looked up.
    if (ImageHelperProcess::hidesFileSystem()) {
        rows.emplace_back("look up a file of the user's", "stat " + secret.path());
        rows.emplace_back("look up the passwords' file", "stat /etc/shadow");
        rows.emplace_back("look up the parent's process", "stat " + parent);
    }
    for (const auto& [name, input] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(draw(bytesOf(input), "image/png", 512).failure, Case::unsupportedImage);
    }
    EXPECT_TRUE(bystander.alive());
}

// A decoder taken over tries to hold the kernel's memory through threads and pipes, which the address-space
// limit does not count: the helper holds a few pipes, whatever it tries, and a thread beyond the few a decoder
// starts ends it, so that its requests cost the server no more.
TEST(ImageHelperProcessTest, ADecoderTakenOverHoldsFewThreadsAndPipes) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    const auto threads = draw(bytesOf("threads"), "image/png", 512);
    EXPECT_FALSE(threads.bitmap) << "threads beyond the bound end the process";
    EXPECT_EQ(threads.failure, Case::tooCostly);
    const auto pipes = draw(bytesOf("pipes"), "image/png", 512);
    ASSERT_TRUE(pipes.bitmap) << describe(pipes);
    std::int64_t made[1] = {};
    ASSERT_EQ(gdk_pixbuf_get_width(pipes.bitmap.get()) * gdk_pixbuf_get_n_channels(pipes.bitmap.get()),
              static_cast<int>(sizeof made));
    std::memcpy(made, gdk_pixbuf_read_pixels(pipes.bitmap.get()), sizeof made);
    RecordProperty("pipesMade", static_cast<int>(made[0]));
    EXPECT_LE(made[0], 64) << "pipes of 600 tried";
}

TEST(ImageHelperProcessTest, AHelperThatCannotConfineItselfDrawsNothing) {
    // The test helper under this name acts as on a kernel without the confinement.
    gchar* folder = g_dir_make_tmp("quiverleaf-helper-XXXXXX", nullptr);
    ASSERT_TRUE(folder);
    const std::string link = std::string(folder) + "/quiverleaf-image-helper-unconfinable";
    ASSERT_EQ(symlink(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, link.c_str()), 0);
    {
        HelperProgram unconfinable(link.c_str());
        for (const auto& [data, type] : {std::pair(std::string(testing::kSampleSVG), "image/svg+xml"),
                                         std::pair(testing::samplePicture("png", 30, 20), "image/png")}) {
            EXPECT_EQ(drawMeasured(bytesOf(data), type, 64).failure, Case::sandboxUnavailable);
        }
    }
    EXPECT_EQ(ImageResourceError::sandboxUnavailable().message(),
              "Images cannot be previewed: this system cannot confine the program that draws them.");
    std::remove(link.c_str());
    g_rmdir(folder);
    g_free(folder);
}

// Where the system has no user namespaces the helper has no file system of its own: it draws all the same, and
// reading stays confined.
TEST(ImageHelperProcessTest, WithoutUserNamespacesImagesAreDrawnAndReadingStaysConfined) {
    gchar* folder = g_dir_make_tmp("quiverleaf-helper-XXXXXX", nullptr);
    ASSERT_TRUE(folder);
    const std::string link = std::string(folder) + "/quiverleaf-image-helper-without-namespaces";
    ASSERT_EQ(symlink(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM, link.c_str()), 0);
    {
        HelperProgram withoutNamespaces(link.c_str());
        EXPECT_FALSE(ImageHelperProcess::hidesFileSystem());
        for (const auto& [data, type] : {std::pair(std::string(testing::kSampleSVG), "image/svg+xml"),
                                         std::pair(testing::samplePicture("png", 300, 200), "image/png")}) {
            const auto drawn = drawMeasured(bytesOf(data), type, 64);
            ASSERT_TRUE(drawn.bitmap) << type << ": " << describe(drawn);
            EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 64);
        }
        SecretFile secret;
        EXPECT_EQ(draw(bytesOf("read " + secret.path()), "image/png", 512).failure, Case::unsupportedImage);
        EXPECT_EQ(draw(bytesOf("calls"), "image/png", 512).failure, Case::unsupportedImage);
    }
    std::remove(link.c_str());
    g_rmdir(folder);
    g_free(folder);
}

TEST(ImageHelperProcessTest, AnswersBeyondTheOneAskedForEndInTheMessage) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    for (const char* input : {"answer twice", "answer another request", "answer more pixels"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(draw(bytesOf(input), "image/png", 512).failure, Case::tooCostly);
    }
    // A measurement beyond what any image of the allowed sizes needs; one within it buys no more than the budget.
    constexpr std::int64_t kLargest = ImageResourceDecoder::kLargestPreparationBytes;
    const std::vector<std::pair<std::int64_t, std::optional<Case>>> measurements = {
        {kLargest, std::nullopt},
        {kLargest + 1, Case::tooCostly},
        {std::numeric_limits<std::int64_t>::max(), Case::tooCostly},
    };
    for (const auto& [bytes, failure] : measurements) {
        SCOPED_TRACE(bytes);
        std::optional<Case> measured;
        try {
            const auto input = bytesOf("measure as " + std::to_string(bytes));
            EXPECT_EQ(ImageHelperProcess::measure(input, "image/png", 512),
                      std::min(bytes, ImageHelperProcess::largestUncheckedMeasurement()));
        } catch (const ImageResourceError& error) {
            measured = error.errorCase();
        }
        EXPECT_EQ(measured, failure);
    }
}

// Unnamed, it is the build tree's, in libexec/quiverleaf where an installation keeps it too.
TEST(ImageHelperProcessTest, TheProgramIsNamedOrInTheLibexecFolder) {
    {
        HelperProgram named("/opt/helper");
        EXPECT_EQ(ImageHelperProcess::programPath(), "/opt/helper");
    }
    const char* old = std::getenv("QUIVERLEAF_IMAGE_HELPER");
    const std::string kept = old ? old : "";
    unsetenv("QUIVERLEAF_IMAGE_HELPER");
    EXPECT_EQ(ImageHelperProcess::programPath(), QUIVERLEAF_IMAGE_HELPER_PROGRAM);
    if (old) setenv("QUIVERLEAF_IMAGE_HELPER", kept.c_str(), 1);
}

void pump() {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Waits on the main loop until the condition holds, or a generous timeout that only a fault reaches.
template <class Condition>
bool pumpUntil(Condition condition, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto giveUp = SteadyClock::now() + timeout;
    while (!condition()) {
        if (SteadyClock::now() > giveUp) return false;
        pump();
    }
    return true;
}

// Keeps every processor busy for as long as it lives.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int index = 0; index < count; ++index) {
            loops_.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
        }
    }

private:
    std::vector<std::jthread> loops_;
};

TEST(ImageHelperProcessTest, PhotosOfCameraSizesDrawAsThumbnailsAlsoOnABusyMachine) {
    const auto photos = testing::cameraPhotos();
    // A busy loop on each of the machine's processors: the photos are drawn all the same, later if need be. How
    // long they take is the image bench's figure.
    cpu_set_t allowed;
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 2;
    for (int busy : {0, processors}) {
        BusyLoops loops(busy);
        for (const auto& photo : photos) {
            SCOPED_TRACE(std::string(photo.name) + " beside " + std::to_string(busy) + " busy loops");
            ASSERT_FALSE(photo.data.empty());
            ASSERT_LE(photo.data.size(), std::size_t{ImageHelperProtocol::kMaximumDataBytes});
            // As the application draws a thumbnail: through the queue, which tries a drawing that ran out of time
            // again once the machine is quiet, or after half a minute.
            MainLoopScheduler scheduler;
            WorkerPool pool;
            ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
            std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
            ImageResourceDecoder::image(queue, std::make_shared<const Bytes>(photo.data), photo.type, 512,
                                        [&](auto outcome) { answer = std::move(outcome); });
            ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }, std::chrono::minutes(5)));
            Drawn drawn;
            if (auto* bitmap = std::get_if<Bitmap>(&*answer)) drawn.bitmap = *bitmap;
            if (!drawn.bitmap) {
                try {
                    std::rethrow_exception(std::get<std::exception_ptr>(*answer));
                } catch (const ImageResourceError& error) {
                    drawn.failure = error.errorCase();
                } catch (...) {
                }
            }
            ASSERT_TRUE(drawn.bitmap) << describe(drawn);
            EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), photo.width);
            EXPECT_EQ(gdk_pixbuf_get_height(drawn.bitmap.get()), photo.height);
        }
    }
}


bool isCase(const ImagePreparationQueue::Outcome<Bitmap>& outcome, Case expected) {
    const auto* error = std::get_if<std::exception_ptr>(&outcome);
    if (!error) return false;
    try {
        std::rethrow_exception(*error);
    } catch (const ImageResourceError& failure) {
        return failure.errorCase() == expected;
    } catch (...) {
    }
    return false;
}

// Four images that take all their processor time hold the four slots until their limit; the next preview is
// drawn once they end.
TEST(ImageHelperProcessTest, FourCostlyImagesEndAndTheNextPreviewIsDrawn) {
    MainLoopScheduler scheduler;
    WorkerPool pool;
    ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
    const auto costly = std::make_shared<const Bytes>(bytesOf(selfIntersectingPath(20'000)));
    const auto small = std::make_shared<const Bytes>(bytesOf(testing::kSampleSVG));
    std::vector<std::optional<ImagePreparationQueue::Outcome<Bitmap>>> answers(5);
    std::vector<ImagePreparationQueue::Ticket> tickets;
    for (int index = 0; index < 4; ++index) {
        tickets.push_back(ImageResourceDecoder::image(
            queue, costly, "image/svg+xml", 512, [&, index](auto outcome) { answers[index] = std::move(outcome); }));
    }
    tickets.push_back(ImageResourceDecoder::image(queue, small, "image/svg+xml", 512,
                                                  [&](auto outcome) { answers[4] = std::move(outcome); }));
    ASSERT_TRUE(pumpUntil([&] { return answers[4].has_value(); }));
    ASSERT_TRUE(std::holds_alternative<Bitmap>(*answers[4]));
    for (auto& ticket : tickets) ticket.cancel();  // no second try of the costly ones
    ASSERT_TRUE(pumpUntil([&] { return queue.active() == 0; }));
    for (int index = 0; index < 4; ++index) {
        ASSERT_TRUE(answers[index]);
        bool cancelled = false;
        if (const auto* error = std::get_if<std::exception_ptr>(&*answers[index])) {
            try {
                std::rethrow_exception(*error);
            } catch (const quiverbed::CancellationError&) {
                cancelled = true;
            } catch (...) {
            }
        }
        EXPECT_TRUE(std::holds_alternative<Bitmap>(*answers[index]) || isCase(*answers[index], Case::tooCostly) ||
                    cancelled);
    }
}

// Twelve small PNG thumbnails, whose headers tell their sizes, through the queue beside whatever it holds: how many
// were drawn once all are answered.
int drawTwelveSmallThumbnails(ImagePreparationQueue& queue, std::vector<ImagePreparationQueue::Ticket>& tickets) {
    // Shared with the answers, which may outlive this call when they do not all come.
    const auto drawn = std::make_shared<int>(0);
    const auto answered = std::make_shared<int>(0);
    for (int index = 0; index < 12; ++index) {
        const auto picture =
            std::make_shared<const Bytes>(bytesOf(testing::samplePicture("png", 120 + index, 80, index / 12.0)));
        tickets.push_back(ImageResourceDecoder::image(queue, picture, "image/png", 512, [drawn, answered](auto outcome) {
            ++*answered;
            if (std::holds_alternative<Bitmap>(outcome)) ++*drawn;
        }));
    }
    EXPECT_TRUE(pumpUntil([&] { return *answered == 12; }));
    return *drawn;
}

// Two helpers taken over claim a costly size and then sleep: the small thumbnails beside them are all drawn while
// they still sleep, whether the claim is the largest size an image may have (one of them waits for the memory)
// or one that lets both hold a slot.
TEST(ImageHelperProcessTest, TwoLyingHelpersDoNotHoldUpTheSmallThumbnails) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    for (const std::int64_t claim : {ImageResourceDecoder::kLargestPreparationBytes, std::int64_t{64} << 20}) {
        SCOPED_TRACE(claim);
        MainLoopScheduler scheduler;
        WorkerPool pool;
        ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
        const auto liar = std::make_shared<const Bytes>(bytesOf("measure as " + std::to_string(claim) + " then sleep"));
        std::vector<ImagePreparationQueue::Ticket> tickets;
        int liarsAnswered = 0;
        for (int index = 0; index < 2; ++index) {
            tickets.push_back(
                ImageResourceDecoder::image(queue, liar, "image/png", 512, [&](auto) { ++liarsAnswered; }));
        }
        EXPECT_EQ(drawTwelveSmallThumbnails(queue, tickets), 12);
        EXPECT_EQ(liarsAnswered, 0) << "the liars sleep until their deadline";
        EXPECT_LE(queue.active(), 2);
        for (auto& ticket : tickets) ticket.cancel();
        ASSERT_TRUE(pumpUntil([&] { return liarsAnswered == 2; }));
    }
}

// Image processes that sleep, or work in short bursts, while they are measured hold only the measuring lanes,
// each until its measurement's deadline: the small thumbnails beside them, whose headers tell their sizes, are
// all drawn while those still measure. In the application's own queue, whose threads are the application's.
TEST(ImageHelperProcessTest, ProcessesSlowToMeasureDoNotHoldUpTheSmallThumbnails) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    for (const auto& [behaviour, count] : {std::pair<const char*, int>{"sleep", 8}, {"burn", 4}}) {
        SCOPED_TRACE(behaviour);
        ImageServices services{std::make_shared<WorkerPool>()};
        auto& queue = services.preparation();
        const auto slow = std::make_shared<const Bytes>(bytesOf(behaviour));
        std::vector<ImagePreparationQueue::Ticket> tickets;
        int slowAnswered = 0;
        for (int index = 0; index < count; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, slow, "image/png", 512, [&](auto) { ++slowAnswered; }));
        }
        EXPECT_EQ(drawTwelveSmallThumbnails(queue, tickets), 12);
        EXPECT_EQ(slowAnswered, 0) << "they are still measured";
        for (auto& ticket : tickets) ticket.cancel();
        ASSERT_TRUE(pumpUntil([&] { return slowAnswered == count; }));
    }
}

// The application reads a PNG's size from its header: whatever its image's process would claim, the image is
// granted what those bytes declare.
TEST(ImageHelperProcessTest, APNGIsGrantedWhatItsHeaderDeclaresNotWhatItsProcessClaims) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    // The test helper claims the largest size for any image whose bytes hold these words.
    const auto picture = bytesOf(testing::samplePicture("png", 300, 200) + "claim the largest size");
    EXPECT_EQ(ImageResourceDecoder::preparationBytes(picture, "image/png", 512), 2 * 300 * 200 * 4);
    const auto drawn = drawMeasured(picture, "image/png", 512);
    ASSERT_TRUE(drawn.bitmap) << describe(drawn);
    EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 300);
}

// An image's process may say that it ran out of time: on a quiet machine its load does not explain that, and the
// image is tried once; on a busy one it is tried again only while another whole try stays within the image's
// total of processor time, which its first try, charged all of its limit, leaves room for once.
TEST(ImageHelperProcessTest, AnImageOutOfTimeIsTriedAgainOnlyWhenTheLoadExplainsItAndWithinItsTotal) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    const auto data = std::make_shared<const Bytes>(bytesOf("say out of time"));
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "a busy machine" : "a quiet machine");
        testing::ManualScheduler scheduler;
        ImagePreparationQueue queue(scheduler, [](std::function<void()> job) { job(); }, [&] { return !busy; });
        std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
        ImageResourceDecoder::image(queue, data, "image/png", 512, [&](auto outcome) { answer = std::move(outcome); });
        scheduler.runPending();
        if (busy) {
            EXPECT_FALSE(answer);
            // The machine stays busy: tried again after half a minute, and not a third time.
            scheduler.advance(std::chrono::seconds(30));
            scheduler.runPending();
        }
        ASSERT_TRUE(answer);
        EXPECT_TRUE(isCase(*answer, Case::tooCostly));
    }
}

// At the application's end the queue goes with drawings and measurements in flight: their helpers are ended,
// so the end does not wait for them.
TEST(ImageHelperProcessTest, TheQueuesEndEndsItsHelpersAtOnce) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    MainLoopScheduler scheduler;
    WorkerPool pool;
    auto queue = std::make_unique<ImagePreparationQueue>(scheduler, ImagePreparationQueue::laneOf(pool));
    const auto spin = std::make_shared<const Bytes>(bytesOf("spin"));
    std::vector<ImagePreparationQueue::Ticket> tickets;
    int answered = 0;
    // A raster image spins while it is measured, an SVG while it is drawn.
    for (const char* type : {"image/png", "image/png", "image/svg+xml", "image/svg+xml"}) {
        tickets.push_back(ImageResourceDecoder::image(*queue, spin, type, 4096, [&](auto) { ++answered; }));
    }
    ASSERT_TRUE(pumpUntil([] { return busyHelpers() == 4; }));
    queue.reset();
    // They would spin for ten seconds of processor time each; the end does not wait for that.
    EXPECT_TRUE(eventually([] { return busyHelpers() == 0; }, std::chrono::seconds(5)));
    for (int turn = 0; turn < 20; ++turn) pump();
    EXPECT_EQ(answered, 0);
}

}  // namespace ImageHelperProcessTests
}  // namespace quiverleaf
