// What the image helper's server and its images' processes ask of the decoding their program links: the
// gdk-pixbuf and SVG decoding (ImageDecoding) in the programs of raster and SVG images, libpng alone
// (PNGDecoding) in the program of PNG files, whose images' processes then copy no GLib or loader library.
#pragma once

#include <cstdint>
#include <string_view>

#include "Quiverleaf/ImageHelper/DecodedPicture.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf::ProcessDecoding {

// In the server before it forks: what a server of that kind needs loaded and set up once.
void warmUp(ImageHelperProtocol::ServerKind kind);

// As ImageResourceDecoder::preparationBytes() and prepare() ask; ImageResourceError thrown.
std::int64_t preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize);
DecodedPicture picture(const Bytes& data, std::string_view mimeType, int maxPixelSize);

}  // namespace quiverleaf::ProcessDecoding
