// The image helper, started by the application once for raster images and once for SVG (see ServerKind). It never
// reads an outside byte itself: it loads the decoders of its kind, hides the file system where the system lets it,
// confines its reading, builds the filters and loads its own, greets the application and then serves it
// (ForkServer), each image in a fresh process of its own that ends with it.
#pragma once

#include "Quiverleaf/ImageHelper/ImageProcess.h"

namespace quiverleaf::ImageHelperServer {

// How the tests' build of the helper differs from the program users run, which takes the defaults.
struct Options {
    // The images its processes draw, whose libraries it loads.
    ImageHelperProtocol::ServerKind kind = ImageHelperProtocol::ServerKind::raster;
    // As on a system without user namespaces.
    bool fileSystemHidden = true;
    // As on a kernel that cannot confine the processes.
    bool confinable = true;
};

// The whole life of the helper, its control socket on input and output; the program's exit status.
int run(const Options& options);

}  // namespace quiverleaf::ImageHelperServer
