#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quiverleaf {
namespace AtomicFileWriterTests {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

TEST(AtomicFileWriter, WritesANewFileWithTheUsersPermissions) {
    testing::TemporaryDirectory folder("quiverleaf-atomic");
    const auto file = folder.path() / "Quiverleaf.md";
    const std::string data("# Title\n\0binary too\n", 20);
    writeFileAtomically(file, data);
    EXPECT_EQ(contents(file), data);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(file).permissions()), 0666 & ~mask);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"Quiverleaf.md"});
}

TEST(AtomicFileWriter, ReplacesAnExistingFileWhole) {
    testing::TemporaryDirectory folder("quiverleaf-atomic");
    const auto file = folder.path() / "Quiverleaf.json";
    std::ofstream(file) << std::string(10000, 'x');
    // A reader that had the old file open keeps reading the old file, never a mix of both.
    std::ifstream early(file);
    writeFileAtomically(file, "{}");
    EXPECT_EQ(contents(file), "{}");
    std::stringstream old;
    old << early.rdbuf();
    EXPECT_EQ(old.str(), std::string(10000, 'x'));
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"Quiverleaf.json"});
}

// The mask belongs to the whole process: a file that another thread creates while a save runs gets the
// permissions the mask gives it, never those of a mask cleared for a moment.
TEST(AtomicFileWriter, LeavesTheProcessMaskAloneForOtherThreads) {
    testing::TemporaryDirectory folder("quiverleaf-atomic");
    const mode_t previous = ::umask(022);
    std::atomic<bool> saving = true;
    std::atomic<int> widened = 0;
    std::thread other([&] {
        const auto file = (folder.path() / "other").string();
        while (saving) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            struct stat attributes {};
            if (::fstat(fd, &attributes) == 0 && (attributes.st_mode & 0777) != 0644) ++widened;
            ::close(fd);
            ::unlink(file.c_str());
        }
    });
    for (int i = 0; i < 500; ++i) writeFileAtomically(folder.path() / "Quiverleaf.md", "# Title\n");
    saving = false;
    other.join();
    ::umask(previous);
    EXPECT_EQ(widened.load(), 0);
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder.path() / "Quiverleaf.md").permissions()), 0644u);
}

// Permissions do not stop root, so the unwritable places are ones that cannot be written by anyone: a folder that
// does not exist and a target that is a folder. The read-only folder counts only for other users.
TEST(AtomicFileWriter, AFailedWriteThrowsAndLeavesEverythingAsItWas) {
    testing::TemporaryDirectory folder("quiverleaf-atomic");
    const auto kept = folder.path() / "kept";
    fs::create_directory(kept);
    std::ofstream(kept / "Quiverleaf.md") << "old";
    fs::create_directory(folder.path() / "Quiverleaf.md");

    const struct {
        const char* name;
        fs::path target;
        bool needsPermissions;
    } cases[] = {
        {"missing folder", folder.path() / "missing" / "Quiverleaf.md", false},
        {"target is a folder", folder.path() / "Quiverleaf.md", false},
        {"read-only folder", kept / "Quiverleaf.md", true},
    };
    for (const auto& c : cases) {
        if (c.needsPermissions && ::geteuid() == 0) continue;
        fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(writeFileAtomically(c.target, "new"), std::system_error) << c.name;
        fs::permissions(kept, fs::perms::owner_all);
        // No temporary file is left beside any of the targets.
        EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"Quiverleaf.md", "kept"})) << c.name;
        EXPECT_EQ(names(kept), std::vector<std::string>{"Quiverleaf.md"}) << c.name;
    }
    EXPECT_EQ(contents(kept / "Quiverleaf.md"), "old");
    EXPECT_TRUE(fs::is_directory(folder.path() / "Quiverleaf.md"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "Quiverleaf.md"));
}

TEST(AtomicFileWriter, WritesDataMadeAsItIsWrittenOrNothingWhenItsMakingFails) {
    testing::TemporaryDirectory folder("quiverleaf-atomic");
    const auto file = folder.path() / "Quiverleaf.json";
    std::ofstream(file) << "old";
    writeFileAtomically(file, [](const FilePartWriter& write) {
        for (int part = 0; part < 3; ++part) write(std::string(100000, static_cast<char>('a' + part)));
        write("");
    });
    EXPECT_EQ(contents(file), std::string(100000, 'a') + std::string(100000, 'b') + std::string(100000, 'c'));

    // A failure halfway leaves the old file and no part of the new one.
    std::ofstream(file) << "old";
    EXPECT_THROW(writeFileAtomically(file,
                                     [](const FilePartWriter& write) {
                                         write("new start");
                                         throw std::length_error("made wrongly");
                                     }),
                 std::length_error);
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"Quiverleaf.json"});
}

}  // namespace AtomicFileWriterTests
} // namespace quiverleaf
