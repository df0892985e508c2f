// Untrusted image bytes to a bitmap of bounded size, decoded and drawn by the image helper (ImageDecoding), a
// process of its own in a sandbox with limits on time and memory; the wait for it runs in the preparation
// queue, never on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Platform/Images/Bitmap.h"

namespace quiverleaf {

namespace ImageResourceDecoder {

using namespace ImageResourceBounds;

// On any thread. Only the exact type "image/svg+xml" takes the SVG path; any other type takes the raster
// path, where the bytes decide. The longer side of the result is at most the bound (clamped to 1...4096);
// an SVG is drawn with its longer side exactly at the bound. Throws ImageResourceError tooLarge,
// unsupportedImage, unsafeSVG or sandboxUnavailable, or tooCostly when the helper crashed, hit a limit or
// missed its deadline.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize);
// As above; a stop request kills the helper at once and throws quiverbed::CancellationError.
Bitmap prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize, std::stop_token stop);

// On any thread: the bytes prepare() will allocate at most for its pixels, read from the declared size
// without decoding: here for SVG, PNG, JPEG, GIF, WebP, BMP and icons of PNG entries, by a helper (which a stop
// request kills) for the other formats. Throws what prepare() throws for a size or format it refuses.
std::int64_t preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                              std::stop_token stop = {});

// On the queue's thread: preparationBytes() and then prepare() in the queue, the preparation admitted once
// the memory its process is granted fits in the queue's memory budget. The size a header tells is read at once; a helper that measured an
// image waits meanwhile to draw what it measured.
// Answered there with the bitmap or the error, or a quiverbed::CancellationError once the ticket is cancelled,
// which also kills a running or waiting helper.
ImagePreparationQueue::Ticket image(ImagePreparationQueue& queue, std::shared_ptr<const Bytes> data,
                                    std::string mimeType, int maxPixelSize,
                                    std::function<void(ImagePreparationQueue::Outcome<Bitmap>)> done);

}  // namespace ImageResourceDecoder

}  // namespace quiverleaf
