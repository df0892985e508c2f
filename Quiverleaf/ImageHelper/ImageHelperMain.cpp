// The image helper program users run, in libexec/quiverleaf: the server, with no stand-ins (NoStandIns.cpp). A server of raster
// images becomes the raster server's program beside it, and a server of PNG files the PNG server's; both map
// fewer libraries. Where that program is missing, this one serves those images itself.
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

namespace {

namespace Protocol = quiverleaf::ImageHelperProtocol;

// The program beside this one that serves images of that kind; none for SVG.
const char* programOf(Protocol::ServerKind kind) {
    switch (kind) {
        case Protocol::ServerKind::raster: return "quiverleaf-image-helper-raster";
        case Protocol::ServerKind::png: return "quiverleaf-image-helper-png";
        case Protocol::ServerKind::svg: break;
    }
    return nullptr;
}

// Returns only when there is no such program or it could not be started.
void becomeServerOf(Protocol::ServerKind kind, char** argv) {
    const char* name = programOf(kind);
    if (!name) return;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self)) return;
    const auto program = std::filesystem::path(std::string(self, static_cast<std::size_t>(length))).parent_path() / name;
    execv(program.c_str(), argv);
}

}  // namespace

int main(int argc, char** argv) {
    quiverleaf::ImageHelperServer::Options options;
    options.kind = Protocol::serverKindOf(argc, argv);
    becomeServerOf(options.kind, argv);
    return quiverleaf::ImageHelperServer::run(options);
}
