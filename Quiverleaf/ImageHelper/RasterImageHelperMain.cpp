// The raster server's program, which the image helper users run becomes for raster images (see ImageHelperMain):
// it holds no SVG drawing, so that it maps none of the validator's and renderer's libraries, which every raster
// image's process would copy and tear down.
#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

int main() {
    quiverleaf::ImageHelperServer::Options options;
    options.kind = quiverleaf::ImageHelperProtocol::ServerKind::raster;
    return quiverleaf::ImageHelperServer::run(options);
}
