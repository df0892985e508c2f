// The image helper program users run, in libexec/quiverleaf: the server with no test hooks.
#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

int main(int argc, char** argv) {
    quiverleaf::ImageHelperServer::Options options;
    options.kind = quiverleaf::ImageHelperProtocol::serverKindOf(argc, argv);
    return quiverleaf::ImageHelperServer::run(options);
}
