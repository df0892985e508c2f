#include "Quiverleaf/Platform/Images/ImageHelperConnection.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace ImageHelperConnectionTests {

using ImageHelperProtocol::ServerKind;
using quiverbed::testing::waitUntil;

// Far longer than a lock or a look-up takes on a loaded machine, and shorter than the waits for a server's greeting
// (60 s) and its answer (30 s), which a thread that had to wait for the other thread would sit out.
constexpr std::chrono::seconds kPromptly{10};

// A stand-in for the helper's server, a shell script in a folder of its own: it greets as the server does (or never
// does), takes the first request for a process and never answers it, until the test ends it. Started again, it
// ends at once, so that the asker's second try fails at once too.
class SilentServer {
public:
    explicit SilentServer(bool greets) : folder_("quiverleaf-silent-server") {
        const auto folder = folder_.path().string();
        if (greets) {
            // The greeting as the server sends it: its magic number, confined, the file system not hidden.
            const ImageHelperProtocol::Hello hello{ImageHelperProtocol::kHelloMagic, 1, 0};
            std::ofstream(folder + "/hello", std::ios::binary)
                .write(reinterpret_cast<const char*>(&hello), sizeof hello);
        }
        std::ofstream script(program());
        script << "#!/bin/sh\ncd '" << folder << "' || exit 1\n[ -e started ] && exit 0\n: > started\necho $$ > pid\n";
        if (greets) script << "/bin/cat hello\n/bin/dd bs=64 count=1 of=request 2>/dev/null\n";
        script << "exec /bin/sleep 120\n";
        script.close();
        chmod(program().c_str(), 0755);
    }
    ~SilentServer() { end(); }

    std::string program() const { return (folder_.path() / "server").string(); }
    bool started() const { return pid() > 0; }
    // The request for a process came, with its socket.
    bool asked() const { return std::filesystem::exists(folder_.path() / "request"); }
    // Its asker's wait ends as when a server dies.
    void end() const {
        if (pid() > 0) kill(pid(), SIGKILL);
    }

private:
    pid_t pid() const {
        pid_t pid = 0;
        std::ifstream(folder_.path() / "pid") >> pid;
        return pid;
    }

    testing::TemporaryDirectory folder_;
};

std::string realProgram() { return QUIVERLEAF_IMAGE_HELPER_PROGRAM; }

// One thread waits for a server that does not greet; another gets a process of a running server meanwhile.
TEST(ImageHelperConnectionTest, AServerSlowToStartHoldsUpNoOtherServersAskers) {
    ASSERT_TRUE(ImageHelperConnection::startProcess(realProgram(), ServerKind::raster)) << "the helper's server starts";
    SilentServer silent(false);
    auto waiting = std::async(std::launch::async,
                              [&] { return ImageHelperConnection::startProcess(silent.program(), ServerKind::raster); });
    ASSERT_TRUE(waitUntil([&] { return silent.started(); }));
    auto other = std::async(std::launch::async,
                            [] { return ImageHelperConnection::startProcess(realProgram(), ServerKind::raster); });
    const bool prompt = other.wait_for(kPromptly) == std::future_status::ready;
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    silent.end();
    EXPECT_TRUE(prompt) << "the other server's asker waited for this one's start";
    EXPECT_FALSE(waiting.get());
    auto process = other.get();
    ASSERT_TRUE(process);
    ImageHelperConnection::end(*process);
}

// One thread waits for a process that its server never starts; another asks the same server meanwhile.
TEST(ImageHelperConnectionTest, AWaitForAProcessHoldsNoLockOtherAskersNeed) {
    SilentServer silent(true);
    auto waiting = std::async(std::launch::async,
                              [&] { return ImageHelperConnection::startProcess(silent.program(), ServerKind::raster); });
    ASSERT_TRUE(waitUntil([&] { return silent.asked(); }));
    auto other = std::async(std::launch::async,
                            [&] { return ImageHelperConnection::hidesFileSystem(silent.program()); });
    const bool prompt = other.wait_for(kPromptly) == std::future_status::ready;
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    silent.end();
    EXPECT_TRUE(prompt) << "an asker of the server waited while another waited for its answer";
    EXPECT_FALSE(other.get());
    EXPECT_FALSE(waiting.get());
}

// Askers at once take the answers of their own turns: each gets a process of its own, which its channel reaches.
TEST(ImageHelperConnectionTest, AskersAtOnceEachGetAProcessOfTheirOwn) {
    constexpr int kAskers = 12;
    std::vector<std::future<std::optional<ImageHelperConnection::Process>>> asking;
    for (int asker = 0; asker < kAskers; ++asker) {
        asking.push_back(std::async(std::launch::async, [] {
            return ImageHelperConnection::startProcess(realProgram(), ServerKind::raster);
        }));
    }
    std::set<pid_t> processes;
    for (auto& answer : asking) {
        ASSERT_EQ(answer.wait_for(kPromptly), std::future_status::ready);
        auto process = answer.get();
        ASSERT_TRUE(process);
        EXPECT_TRUE(processes.insert(process->pid).second) << "two askers were given one process";
        EXPECT_EQ(syscall(SYS_pidfd_send_signal, process->descriptor, 0, nullptr, 0), 0) << "its descriptor is its own";
        ImageHelperConnection::end(*process);
    }
}

// A server gone while several wait for their turns: every one of them is answered, none waits on.
TEST(ImageHelperConnectionTest, AServerGoneAnswersEveryAskerWaitingForItsTurn) {
    SilentServer silent(true);
    std::vector<std::future<std::optional<ImageHelperConnection::Process>>> asking;
    for (int asker = 0; asker < 3; ++asker) {
        asking.push_back(std::async(std::launch::async, [&] {
            return ImageHelperConnection::startProcess(silent.program(), ServerKind::raster);
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return silent.asked(); }));
    silent.end();
    for (auto& answer : asking) {
        ASSERT_EQ(answer.wait_for(kPromptly), std::future_status::ready) << "an asker still waits for its turn";
        EXPECT_FALSE(answer.get());
    }
}

}  // namespace ImageHelperConnectionTests
}  // namespace quiverleaf
