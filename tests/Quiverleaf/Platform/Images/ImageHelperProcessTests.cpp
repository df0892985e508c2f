// The image helper's processes: one fresh process for each image, its limits, its end, what its server maps.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Quiverleaf/Platform/Images/ImageHelperTestSupport.h"

namespace quiverleaf {
namespace ImageHelperProcessTests {

using namespace ImageHelperTests;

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
    for (const auto& limits : {thumbnail, viewer, ImageHelperLimits::forMeasuring(512)}) {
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

TEST(ImageHelperProcessTest, AStopKillsTheHelperAtOnce) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] { return draw(bytesOf("spin"), "image/png", 4096, stop.get_token()); });
    ASSERT_TRUE(waitUntil([] { return busyHelpers() == 1; }));
    stop.request_stop();
    // The spinning helper would run for its ten seconds of processor time; the stop ends it well before.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(running.get().cancelled);
    EXPECT_EQ(busyHelpers(), 0);
}

// A server whose control input fails (here it is no socket at all) ends, as when the application is gone, rather
// than finding it ready again and again.
TEST(ImageHelperProcessTest, AServerWhoseControlInputFailsEnds) {
    int control[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, control[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* arguments[] = {const_cast<char*>(QUIVERLEAF_IMAGE_HELPER_PROGRAM), nullptr};
    char* environment[] = {nullptr};
    pid_t server = -1;
    const int spawned = posix_spawn(&server, QUIVERLEAF_IMAGE_HELPER_PROGRAM, &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    close(control[1]);
    ASSERT_EQ(spawned, 0);
    ImageHelperProtocol::Hello hello;
    EXPECT_EQ(recv(control[0], &hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
    const bool ended = waitUntil([&] { return waitpid(server, nullptr, WNOHANG) == server; });
    if (!ended) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    close(control[0]);
    EXPECT_TRUE(ended);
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
    ASSERT_TRUE(waitUntil([&] { return busyHelpers() == helpers; }));
    auto processors = processorsOfBusyHelpers();
    stop.request_stop();
    for (auto& one : running) one.get();
    ASSERT_EQ(static_cast<int>(processors.size()), helpers);
    std::sort(processors.begin(), processors.end());
    EXPECT_EQ(std::unique(processors.begin(), processors.end()) - processors.begin(), helpers);
    for (const auto& processor : processors) EXPECT_EQ(processor.find_first_of(",-"), std::string::npos) << processor;
}

// The servers of the program users run (raster images are served by the program beside it), not those of the
// tests' build that earlier tests left running, by the kind they serve.
std::multimap<ImageHelperProtocol::ServerKind, std::string> usersServers() {
    using ImageHelperProtocol::ServerKind;
    std::multimap<ServerKind, std::string> servers;
    const std::string folder = std::filesystem::path(ImageHelperProcess::programPath()).parent_path().string();
    for (const auto& server : childrenOf(std::to_string(getpid()))) {
        if (!isHelper(server)) continue;
        gchar* program = g_file_read_link(("/proc/" + server + "/exe").c_str(), nullptr);
        const bool users = program && std::filesystem::path(program).parent_path().string() == folder;
        g_free(program);
        if (!users) continue;
        gchar* arguments = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(("/proc/" + server + "/cmdline").c_str(), &arguments, &length, nullptr)) continue;
        const std::string_view command(arguments, length);
        auto kind = ServerKind::raster;
        for (const auto other : {ServerKind::svg, ServerKind::png}) {
            if (command.find(ImageHelperProtocol::serverArgument(other)) != std::string_view::npos) kind = other;
        }
        g_free(arguments);
        servers.emplace(kind, server);
    }
    return servers;
}

// Each image's process starts as a copy of its server: whatever the server maps, every image copies and tears
// down again. Decoding needs no network, TLS or directory library; a raster picture needs none of the SVG
// renderer's text and vector libraries, nor the codecs of TIFF and HEIF, which their images' processes load; a PNG
// file at its own size needs no GLib or loader library.
TEST(ImageHelperProcessTest, EachServerMapsOnlyTheLibrariesOfItsImages) {
    using ImageHelperProtocol::ServerKind;
    ASSERT_TRUE(drawMeasured(bytesOf(testing::samplePicture("png", 30, 20)), "image/png", 16).bitmap);
    ASSERT_TRUE(drawMeasured(bytesOf(testing::samplePicture("png", 30, 20)), "image/png", 64).bitmap);
    ASSERT_TRUE(drawMeasured(bytesOf(svgDocument("<rect width=\"9\" height=\"9\"/>", 10)), "image/svg+xml", 16).bitmap);
    std::map<ServerKind, std::string> maps;
    for (const auto& [kind, server] : usersServers()) {
        gchar* text = nullptr;
        if (g_file_get_contents(("/proc/" + server + "/maps").c_str(), &text, nullptr, nullptr)) maps[kind] += text;
        g_free(text);
    }
    for (const auto kind : {ServerKind::raster, ServerKind::svg, ServerKind::png}) {
        ASSERT_FALSE(maps[kind].empty()) << "no server of " << ImageHelperProtocol::serverArgument(kind);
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
        // The SVG validator's XML, text and address libraries.
        {ServerKind::svg, "libexpat", true},      {ServerKind::raster, "libexpat", false},
        {ServerKind::raster, "libicuuc", false},  {ServerKind::raster, "liburiparser", false},
        // Used to build the filters at the start only.
        {ServerKind::raster, "libseccomp", false}, {ServerKind::svg, "libseccomp", false},
        {ServerKind::png, "libseccomp", false},
        {ServerKind::png, "libglib", false},       {ServerKind::png, "libgobject", false},
        {ServerKind::png, "libgio", false},        {ServerKind::png, "libgdk_pixbuf", false},
        {ServerKind::png, "libmount", false},      {ServerKind::png, "libheif", false},
    };
    for (const auto kind : {ServerKind::raster, ServerKind::svg, ServerKind::png}) {
        for (const char* library : {"libcurl", "libssl", "libcrypto", "libgnutls", "libgssapi", "libldap", "libnghttp2",
                                    "libssh2", "libsigc"}) {
            rows.push_back({kind, library, false});
        }
    }
    for (const auto& row : rows) {
        const auto& mapped = maps[row.kind];
        EXPECT_EQ(mapped.find(row.library) != std::string::npos, row.mapped)
            << row.library << " in the server of " << ImageHelperProtocol::serverArgument(row.kind);
    }
}

// A mapping of a process, as its smaps file tells it.
struct Mapping {
    std::string permissions;
    std::string inode;
    std::string path;
    std::int64_t hugeKiB = 0;
};

std::vector<Mapping> mappingsOf(const std::string& pid) {
    std::vector<Mapping> mappings;
    std::ifstream smaps("/proc/" + pid + "/smaps");
    auto kib = [](const std::string& line) { return std::atoll(line.c_str() + line.find(':') + 1); };
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        if (fields >> range >> permissions >> offset >> device >> inode && range.find('-') != std::string::npos) {
            fields >> path;
            mappings.push_back({permissions, inode, path});
        } else if (mappings.empty()) {
            continue;
        } else if (line.starts_with("AnonHugePages:")) {
            mappings.back().hugeKiB = kib(line);
        }
    }
    return mappings;
}

// Each SVG process starts as a copy of its server. The renderer's code, a few MiB, comes with it on huge pages
// rather than faulted in again from its file. Where the system lends no huge pages, it stays where it was.
TEST(ImageHelperProcessTest, AnSVGProcessFindsTheRenderersCodeOnHugePages) {
    gchar* enabled = nullptr;
    g_file_get_contents("/sys/kernel/mm/transparent_hugepage/enabled", &enabled, nullptr, nullptr);
    const bool lent = enabled && std::string_view(enabled).find("[never]") == std::string_view::npos;
    g_free(enabled);
    if (!lent) GTEST_SKIP() << "the system lends no huge pages";
    ASSERT_TRUE(drawMeasured(bytesOf(svgDocument("<rect width=\"9\" height=\"9\"/>", 10)), "image/svg+xml", 16).bitmap);
    const auto servers = usersServers();
    const auto [first, last] = servers.equal_range(ImageHelperProtocol::ServerKind::svg);
    ASSERT_NE(first, last) << "no SVG server";
    // Code on huge pages, copied from no file.
    auto moved = [](const Mapping& mapping) {
        return mapping.permissions == "r-xp" && mapping.inode == "0" && mapping.path.empty() && mapping.hugeKiB >= 2048;
    };
    for (auto server = first; server != last; ++server) {
        const auto mappings = mappingsOf(server->second);
        EXPECT_TRUE(std::any_of(mappings.begin(), mappings.end(), moved)) << "in the SVG server " << server->second;
    }
}

// Which server's processes draw an image: SVG's, PNG's for a PNG file that needs no scaling (what its libpng
// decoding draws alike) or whose rows come in order (which it reduces as it reads them), the raster server's for
// the rest, whatever type the response named.
TEST(ImageHelperProcessTest, EachImageGoesToTheServerThatDrawsItAlike) {
    using ImageHelperProtocol::ServerKind;
    const Bytes png = bytesOf(testing::samplePicture("png", 30, 20));
    const Bytes jpeg = bytesOf(testing::samplePicture("jpeg", 30, 20));
    // An icon whose entry is that PNG file.
    std::string icon("\0\0\1\0\1\0\x1e\x14\0\0\1\0\x20\0", 14);
    const auto pngSize = static_cast<std::uint32_t>(png.size());
    for (int shift = 0; shift < 32; shift += 8) icon.push_back(static_cast<char>(pngSize >> shift));
    icon += std::string("\x16\0\0\0", 4);
    icon.append(png.begin(), png.end());
    // Its header says its rows come in seven passes; only the header is read here.
    Bytes interlaced = png;
    interlaced[28] = 1;
    struct Row {
        const char* name;
        Bytes data;
        std::string_view type;
        int bound;
        ServerKind kind;
    };
    const std::vector<Row> rows = {
        {"PNG at its size", png, "image/png", 64, ServerKind::png},
        {"PNG at exactly the bound", png, "image/png", 30, ServerKind::png},
        {"PNG named otherwise", png, "image/jpeg", 64, ServerKind::png},
        {"PNG to scale", png, "image/png", 29, ServerKind::png},
        {"interlaced PNG at its size", interlaced, "image/png", 30, ServerKind::png},
        {"interlaced PNG to scale", interlaced, "image/png", 29, ServerKind::raster},
        {"PNG cut in its header", Bytes(png.begin(), png.begin() + 20), "image/png", 64, ServerKind::raster},
        {"JPEG", jpeg, "image/jpeg", 64, ServerKind::raster},
        {"JPEG named PNG", jpeg, "image/png", 64, ServerKind::raster},
        {"icon of a PNG entry", bytesOf(icon), "image/x-icon", 64, ServerKind::raster},
        {"not an image", bytesOf("sleep"), "image/png", 64, ServerKind::raster},
        {"SVG", bytesOf(svgDocument("<rect width=\"9\" height=\"9\"/>", 10)), "image/svg+xml", 64, ServerKind::svg},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ImageHelperProcess::serverKindFor(row.data, row.type, row.bound), row.kind) << row.name;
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
        EXPECT_TRUE(waitUntil([] { return busyHelpers() == 0; }));
        EXPECT_TRUE(work.empty());  // nothing is drawn
    }
}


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


}  // namespace ImageHelperProcessTests
}  // namespace quiverleaf
