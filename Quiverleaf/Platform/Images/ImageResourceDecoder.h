// Untrusted image bytes to a bitmap of bounded size: raster formats of the allow-list through gdk-pixbuf,
// with their size checked before any pixel is decoded; SVG only after the passive validator, drawn by
// librsvg. The decoding and drawing run in the image helper, a process of their own with limits on time and
// memory; the wait for it runs in the preparation queue, never on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

// Non-premultiplied RGB(A), 8 bits per sample.
using Bitmap = std::shared_ptr<GdkPixbuf>;

namespace ImageResourceDecoder {

inline constexpr int kMaximumSourceSide = 32'768;
inline constexpr std::int64_t kMaximumSourceArea = 100'000'000;
inline constexpr int kLargestPixelBound = 4096;
// The most preparationBytes() says of any image it accepts.
inline constexpr std::int64_t kLargestPreparationBytes =
    (2 * kMaximumSourceArea + std::int64_t{kLargestPixelBound} * kLargestPixelBound) * 4;

// The raster formats that may be decoded, by gdk-pixbuf's format name.
bool isAllowedRasterFormat(std::string_view formatName);
// The PNG file stored as the largest entry of an icon, when that entry is one.
std::optional<std::string_view> pngEntryOfIcon(std::string_view bytes);
// Width and height of the primary picture of a HEIF or AVIF file as it will be decoded; nothing when the
// file's structure cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> declaredHEIFSize(std::string_view bytes);

// On any thread. Only the exact type "image/svg+xml" takes the SVG path; any other type takes the raster
// path, where the bytes decide. The longer side of the result is at most the bound (clamped to 1...4096);
// an SVG is drawn with its longer side exactly at the bound. Throws ImageResourceError tooLarge,
// unsupportedImage or unsafeSVG, or tooCostly when the helper crashed, hit a limit or missed its deadline.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize);
// As above; a stop request kills the helper at once and throws quiverbed::CancellationError.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop);

// The helper's own work, in the calling process: what prepare() asks the helper to do. Never call it on
// untrusted bytes outside the helper.
Bitmap prepareInProcess(const Bytes& data, std::string_view mimeType, int maxPixelSize);

// On any thread: the bytes prepare() will allocate at most for its pixels, read from the declared size
// without decoding (a raster image's header is read by a helper, which a stop request kills). Throws what
// prepare() throws for a size or format it refuses.
std::int64_t preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                              std::stop_token stop = {});
// The helper's own reading of the declared size; never call it on untrusted bytes outside the helper.
std::int64_t preparationBytesInProcess(const Bytes& data, std::string_view mimeType, int maxPixelSize);

// On the queue's thread: preparationBytes() and then prepare() in the queue, the preparation admitted once
// its bytes fit in the queue's memory budget; answered there with the bitmap or the error, or a
// quiverbed::CancellationError once the ticket is cancelled, which also kills a running helper.
ImagePreparationQueue::Ticket image(ImagePreparationQueue& queue, std::shared_ptr<const Bytes> data,
                                    std::string mimeType, int maxPixelSize,
                                    std::function<void(ImagePreparationQueue::Outcome<Bitmap>)> done);

}  // namespace ImageResourceDecoder

}  // namespace quiverleaf
