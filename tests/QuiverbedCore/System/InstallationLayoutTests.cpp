/*
 * Creates small directory trees on disk and checks which path the lookup returns for
 * share/app/data when it is given the path of a program in that tree. Each table row gets its own
 * temporary tree, which lives for one pass of the loop. Together the rows fix an order: the prefix
 * above the program's bin folder is tried first, then the nearest folder further up that holds a
 * CMakeCache.txt, and nothing beyond that.
 */
#include "QuiverbedCore/System/InstallationLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quiverbed::InstallationLayout::find;

// A throwaway folder holding the given files (empty ones), removed at the end of the test.
class Tree {
public:
    explicit Tree(const std::vector<std::string>& files) {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "quiverbed-layout-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("could not make a temporary directory");
        root_ = pattern;
        for (const auto& file : files) {
            // Rows list files only, so their folders are made here; folders left by an earlier
            // entry are accepted.
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file).put('\n');
        }
    }
    ~Tree() {
        // With an error code remove_all reports a failed removal instead of throwing, which would
        // end the program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

TEST(InstallationLayoutTest, FindsFilesUnderThePrefixOrTheBuildTreeTheProgramLiesIn) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* program;
        const char* expected;  // relative to the tree; none for nothing found
    } cases[] = {
        {"installed", {"prefix/bin/app", "prefix/share/app/data"}, "prefix/bin/app", "prefix/share/app/data"},
        {"installed, the file missing", {"prefix/bin/app"}, "prefix/bin/app", nullptr},
        {"only the prefix is looked in, not the folders above it",
         {"usr/local/bin/app", "usr/share/app/data", "share/app/data"}, "usr/local/bin/app", nullptr},
        {"build tree, the program one folder down", {"build/CMakeCache.txt", "build/tools/app", "build/share/app/data"},
         "build/tools/app", "build/share/app/data"},
        {"build tree, the program two folders down",
         {"build/CMakeCache.txt", "build/tests/Quiverleaf/app", "build/share/app/data"}, "build/tests/Quiverleaf/app",
         "build/share/app/data"},
        {"build tree without the file", {"build/CMakeCache.txt", "build/tests/Quiverleaf/app"},
         "build/tests/Quiverleaf/app", nullptr},
        {"the nearest build tree only",
         {"outer/CMakeCache.txt", "outer/share/app/data", "outer/inner/CMakeCache.txt", "outer/inner/a/b/app"},
         "outer/inner/a/b/app", nullptr},
        {"a prefix inside a build tree comes first",
         {"build/CMakeCache.txt", "build/share/app/data", "build/stage/bin/app", "build/stage/share/app/data"},
         "build/stage/bin/app", "build/stage/share/app/data"},
        {"a prefix inside a build tree without the file: the build tree's",
         {"build/CMakeCache.txt", "build/share/app/data", "build/stage/bin/app"}, "build/stage/bin/app",
         "build/share/app/data"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Built inside the loop so that a CMakeCache.txt from one row cannot steer the lookup of
        // the next.
        const Tree tree(entry.files);
        const auto found = find(tree.root() / entry.program, fs::path("share") / "app" / "data");
        if (entry.expected) {
            EXPECT_EQ(found, tree.root() / entry.expected);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

}  // namespace
