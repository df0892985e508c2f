/*
 * Answers the server's decoding calls through PNGDecoding, once the data's size and type have been
 * checked and the bound clamped.
 */
#include <algorithm>

#include "Quiverleaf/ImageHelper/PNGDecoding.h"
#include "Quiverleaf/ImageHelper/ProcessDecoding.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

namespace {

// The file's bytes and bound as the decoding checks them; only PNG files come to this program's processes.
std::string_view checkedBytes(const Bytes& data, std::string_view mimeType) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    // Only the SVG type is refused by name; any other goes on to libpng, which judges the bytes
    // themselves.
    if (mimeType == ImageResourceBounds::kSVGType) throw ImageResourceError::unsupportedImage();
    // The view borrows the data, which must outlive the decoding.
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// A bound of 0 or -5 becomes 1, so the decoding always gets a positive one.
int checkedBound(int maxPixelSize) { return std::clamp(maxPixelSize, 1, ImageResourceBounds::kLargestPixelBound); }

}  // namespace

void ProcessDecoding::warmUp(ImageHelperProtocol::ServerKind) { PNGDecoding::warmUp(); }

std::int64_t ProcessDecoding::preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    return PNGDecoding::preparationBytes(checkedBytes(data, mimeType), checkedBound(maxPixelSize));
}

DecodedPicture ProcessDecoding::picture(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    return PNGDecoding::decode(checkedBytes(data, mimeType), checkedBound(maxPixelSize));
}

}  // namespace quiverleaf
