/*
 * Resolves a relative path by probing the disk around the program's location: the install prefix
 * first, then the build tree. The one-argument find() passes what runningProgram() gives to the
 * two-argument one. Nothing is cached, so each call asks the file system again.
 */
#include "QuiverbedCore/System/InstallationLayout.h"

namespace quiverbed::InstallationLayout {
namespace fs = std::filesystem;
namespace {

// What CMake leaves at the top of every build tree.
constexpr const char* kBuildTreeMark = "CMakeCache.txt";

bool present(const fs::path& path) {
    std::error_code error;
    // An error, such as a folder that may not be searched, counts as absent instead of throwing.
    return fs::exists(path, error);
}

// The nearest folder holding the program that is the top of a build tree.
std::optional<fs::path> buildTreeTop(const fs::path& program) {
    for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (present(folder / kBuildTreeMark)) return folder;
        // The root is its own parent, so an absolute path would otherwise loop forever.
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

}  // namespace

fs::path dataFolder() { return QUIVERBED_INSTALL_DATADIR; }

fs::path helperFolder() { return QUIVERBED_INSTALL_LIBEXECDIR; }

std::optional<fs::path> find(const fs::path& program, const fs::path& relative) {
    const fs::path absolute = program.lexically_normal();
    // For /opt/x/bin/tool and share/a this is /opt/x/share/a.
    const fs::path installed = absolute.parent_path().parent_path() / relative;
    if (present(installed)) return installed;
    if (const auto top = buildTreeTop(absolute)) {
        fs::path built = *top / relative;
        if (present(built)) return built;
    }
    return std::nullopt;
}

std::optional<fs::path> runningProgram() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program;
}

std::optional<fs::path> find(const fs::path& relative) {
    const auto program = runningProgram();
    if (!program) return std::nullopt;
    return find(*program, relative);
}

}  // namespace quiverbed::InstallationLayout
