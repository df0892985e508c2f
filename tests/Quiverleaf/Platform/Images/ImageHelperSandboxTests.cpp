// What an image's process cannot do: reach out of its sandbox, draw another image than the one it measured, answer
// beyond what it was asked, or draw at all where it cannot confine itself.
#include "Quiverleaf/Platform/Images/ImageHelperTestSupport.h"

namespace quiverleaf {
namespace ImageHelperSandboxTests {

using namespace ImageHelperTests;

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
        {"outlive the server, open a process, make a socket pair, take a descriptor's number or another processor",
         "server calls"},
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
    // The same behind a PNG file's header, which sends it to the PNG server's processes.
    const std::string pngHeader("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\0\0\0\0", 33);
    for (const auto& [name, input] : rows) {
        for (const std::string& before : {std::string(), pngHeader}) {
            SCOPED_TRACE(std::string(name) + (before.empty() ? "" : ", in a PNG file's process"));
            const Bytes data = bytesOf(before + input);
            if (!before.empty()) {
                ASSERT_EQ(ImageHelperProcess::serverKindFor(data, "image/png", 512), ImageHelperProtocol::ServerKind::png);
            }
            EXPECT_EQ(draw(data, "image/png", 512).failure, Case::unsupportedImage);
        }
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

}  // namespace ImageHelperSandboxTests
}  // namespace quiverleaf
