// Untrusted images are decoded and drawn in a helper program of ours, never in the application: a crash, a
// runaway drawing or a memory bomb ends the helper, not the window. Each image gets limits on the helper's
// address space and processor time and a wall-clock deadline, all scaled with the output size; a helper that
// answered well serves the next image, one that failed is killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

namespace quiverleaf {

// What one image may cost its helper.
struct ImageHelperLimits {
    std::int64_t addressSpaceBytes = 0;  // 0: not limited (sanitizer builds, whose shadow memory needs terabytes)
    int processorSeconds = 0;
    std::chrono::milliseconds deadline{0};

    bool operator==(const ImageHelperLimits&) const = default;

    // A thumbnail of 512 pixels is cheap; the viewer's 4,096 pixels get more.
    static ImageHelperLimits forBound(int maxPixelSize);
};

namespace ImageHelperProcess {

inline constexpr std::string_view kProgramName = "quiverleaf-image-helper";
// Its folder under the installation's libexec folder (and the build tree's).
inline constexpr std::string_view kProgramFolder = "quiverleaf";
// Names the helper program for tests, benchmarks and tools that do not run beside it.
inline constexpr std::string_view kProgramVariable = "QUIVERLEAF_IMAGE_HELPER";
// Helpers kept waiting for the next image, and the images one helper draws before a fresh one takes over.
inline constexpr std::size_t kMaximumIdleHelpers = 4;
inline constexpr int kImagesPerHelper = 256;

// The environment variable when set and not empty, else libexec/quiverleaf/quiverleaf-image-helper of the running
// program's installation or build tree; when it is in neither, where the installation would have it.
std::string programPath();

// On any thread. The bitmap the helper drew, or its error (tooLarge, unsupportedImage, unsafeSVG); tooCostly
// when it crashed, hit a limit or missed the deadline; a quiverbed::CancellationError once a stop is
// requested, which kills the helper at once.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop = {});

// On any thread: preparationBytes() of a raster image, its header read by the helper under the same limits.
// Throws as prepare() does.
std::int64_t measure(const Bytes& data, std::string_view mimeType, int maxPixelSize);

// Helpers waiting for an image.
std::size_t idleHelpers();

}  // namespace ImageHelperProcess

}  // namespace quiverleaf
