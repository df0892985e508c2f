// The image helper's own work: untrusted bytes to a bitmap of bounded size, raster formats of the allow-list
// through gdk-pixbuf with their size checked before any pixel is decoded, SVG only after the passive
// validator, drawn by librsvg. Only the helper runs it, inside its sandbox; the application never links it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Platform/Images/Bitmap.h"

namespace quiverleaf::ImageDecoding {

// The raster formats that may be decoded, by gdk-pixbuf's format name.
bool isAllowedRasterFormat(std::string_view formatName);
// Width and height of the primary picture of a HEIF or AVIF file as it will be decoded; nothing when the
// file's structure cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> declaredHEIFSize(std::string_view bytes);

// Loads what a server's processes of that kind need, so that a process forked afterwards finds it loaded: the
// common raster formats' loaders, or the SVG renderer and its fonts by drawing a built-in picture. No outside byte
// is read.
void warmUp(ImageHelperProtocol::ServerKind kind);

// What ImageResourceDecoder::prepare() asks of the helper: the bitmap, or ImageResourceError tooLarge,
// unsupportedImage, unsafeSVG, or tooCostly when an allocation fails under the helper's limit.
Bitmap prepareInProcess(const Bytes& data, std::string_view mimeType, int maxPixelSize);
// What ImageResourceDecoder::preparationBytes() asks of the helper: read from the declared size.
std::int64_t preparationBytesInProcess(const Bytes& data, std::string_view mimeType, int maxPixelSize);

}  // namespace quiverleaf::ImageDecoding
