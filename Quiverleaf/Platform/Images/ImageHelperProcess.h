// Untrusted images are decoded and drawn in a helper program of ours, never in the application: a crash, a
// runaway drawing or a memory bomb ends the helper, not the window. The program runs as a server that forks a
// fresh process for each image, which serves that image and ends, so nothing one image did to its helper reaches
// another image; raster and SVG images have servers of their own, each loading only its images' libraries, which
// every process it forks copies. Its limits on address space and processor time
// scale with what the image needs; a generous wall-clock deadline ends a helper that stalls. A raster image is
// measured and drawn by one helper when the drawing needs no more than the measurement had: the application
// lowers that helper's hard limits to the drawing's, which nothing in the helper can raise again.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Quiverleaf/Model/Images/ImageHelperLimits.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Platform/Images/Bitmap.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf {

namespace ImageHelperProcess {

inline constexpr std::string_view kProgramName = "quiverleaf-image-helper";
// Its folder under the installation's libexec folder (and the build tree's).
inline constexpr std::string_view kProgramFolder = "quiverleaf";
// Names the helper program for tests, benchmarks and tools that do not run beside it.
inline constexpr std::string_view kProgramVariable = "QUIVERLEAF_IMAGE_HELPER";

// tooCostly, because the helper ran out of time: its processor-time limit, or its deadline while it got no
// processor. On a busy machine it may draw the image later.
class OutOfTime : public ImageResourceError {
public:
    OutOfTime(std::chrono::milliseconds processorUsed, std::chrono::milliseconds processorLimit)
        : ImageResourceError(Case::tooCostly), processorUsed(processorUsed), processorLimit(processorLimit) {}

    // What the attempt cost: all of its limit when the helper says it ran out of it.
    std::chrono::milliseconds processorUsed;
    std::chrono::milliseconds processorLimit;
};

// The most a helper's measurement that the application cannot check against the image's bytes may say: a
// drawing granted that much, with its start's margin and a thumbnail's surfaces, stays within the preparation
// queue's memory budget.
std::int64_t largestUncheckedMeasurement();

// The server whose processes draw these bytes within the bound: SVG's, PNG's for a PNG file that needs no
// scaling or is read row by row, or the raster server.
ImageHelperProtocol::ServerKind serverKindFor(const Bytes& data, std::string_view mimeType, int bound);

// Whether the helper's processes see a file system of their own (the system allows user namespaces).
bool hidesFileSystem();

// The environment variable when set and not empty, else libexec/quiverleaf/quiverleaf-image-helper of the running
// program's installation or build tree; when it is in neither, where the installation would have it.
std::string programPath();

// On any thread. The bitmap the helper drew, or its error (tooLarge, unsupportedImage, unsafeSVG;
// sandboxUnavailable when its server cannot confine it); tooCostly when it crashed, hit a limit or answered out
// of turn, OutOfTime when it ran out of time;
// a quiverbed::CancellationError once a stop is requested, which kills the helper at once. preparationBytes:
// what measure() or preparationBytes() said.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::int64_t preparationBytes,
               std::stop_token stop = {});

// On any thread: preparationBytes() of a raster image, its header read by a helper, at most
// largestUncheckedMeasurement(). Throws as prepare() does.
std::int64_t measure(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop = {});

// A helper of ours, ended with its last owner.
struct OwnedHelper;

// A raster image measured by a helper that keeps it and waits to draw it, and no other image.
struct Measurement {
    std::int64_t preparationBytes = 0;
    std::shared_ptr<OwnedHelper> helper;
    // What its decoder holds at most at once, where less than its pixels (RasterHeader::heldBytes()): the memory
    // its process is granted follows it, its time still its pixels.
    std::optional<std::int64_t> heldBytes;
};

// As measure(), keeping the helper for prepare() below.
Measurement measureToDraw(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop = {});

// As prepare() above, of the image, type and bound measured: drawn by the helper that measured it, its limits
// lowered first to what the drawing may cost; by a fresh helper when those would be higher than the
// measurement's, or cannot be set.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, Measurement measured,
               std::stop_token stop = {});

}  // namespace ImageHelperProcess

}  // namespace quiverleaf
