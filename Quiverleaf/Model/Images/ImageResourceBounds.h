// The bounds an untrusted image is held to, alike in the application, its header reading, the SVG check and the
// image helper: the largest source it may declare, the largest drawing asked of it, and the most its preparation
// may allocate.
#pragma once

#include <cstdint>
#include <string_view>

namespace quiverleaf::ImageResourceBounds {

inline constexpr int kMaximumSourceSide = 32'768;
inline constexpr std::int64_t kMaximumSourceArea = 100'000'000;
inline constexpr int kLargestPixelBound = 4096;
inline constexpr std::string_view kSVGType = "image/svg+xml";
// An SVG's pixels: the helper's drawing surface and bitmap, and the bitmap it hands over. What drawing costs
// beyond them is bounded by the helper's own limits.
constexpr std::int64_t svgPreparationBytes(int bound) { return std::int64_t{3} * bound * bound * 4; }
// The most preparationBytes() says of any image it accepts.
inline constexpr std::int64_t kLargestPreparationBytes =
    (2 * kMaximumSourceArea + std::int64_t{kLargestPixelBound} * kLargestPixelBound) * 4;

}  // namespace quiverleaf::ImageResourceBounds
