// The image helper program users run, in libexec/quiverleaf: the server with no test hooks. A server of raster
// images becomes the raster server's program beside it, which maps fewer libraries; where that is missing, this
// program serves them itself.
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

namespace {

constexpr const char* kRasterServerProgram = "quiverleaf-image-helper-raster";

// Returns only when the raster server's program could not be started.
void becomeRasterServer(char** argv) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self)) return;
    const auto program = std::filesystem::path(std::string(self, static_cast<std::size_t>(length))).parent_path() /
                         kRasterServerProgram;
    execv(program.c_str(), argv);
}

}  // namespace

int main(int argc, char** argv) {
    quiverleaf::ImageHelperServer::Options options;
    options.kind = quiverleaf::ImageHelperProtocol::serverKindOf(argc, argv);
    if (options.kind == quiverleaf::ImageHelperProtocol::ServerKind::raster) becomeRasterServer(argv);
    return quiverleaf::ImageHelperServer::run(options);
}
