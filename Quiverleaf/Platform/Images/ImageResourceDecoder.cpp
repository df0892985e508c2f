#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

#include <algorithm>

#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

namespace quiverleaf {

// Named, not anonymous: a unity build puts the other files of the library beside it.
namespace image_resource_decoder {

// An SVG's bytes follow from the bound; a raster image is measured by the helper that is to draw it.
ImageHelperProcess::Measurement measurement(const Bytes& data, std::string_view mimeType, int bound,
                                            std::stop_token stop) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    if (mimeType == ImageResourceDecoder::kSVGType) return {ImageResourceDecoder::svgPreparationBytes(bound), nullptr};
    return ImageHelperProcess::measureToDraw(data, mimeType, bound, std::move(stop));
}

}  // namespace image_resource_decoder

std::int64_t ImageResourceDecoder::preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                                    std::stop_token stop) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    const std::int64_t bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    if (mimeType == kSVGType) return svgPreparationBytes(static_cast<int>(bound));
    return ImageHelperProcess::measure(data, mimeType, static_cast<int>(bound), std::move(stop));
}

Bitmap ImageResourceDecoder::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    return prepare(data, mimeType, maxPixelSize, std::stop_token());
}

// Measured first, so that the helper's limits fit what the image needs.
Bitmap ImageResourceDecoder::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                     std::stop_token stop) {
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    auto measured = image_resource_decoder::measurement(data, mimeType, bound, stop);
    return ImageHelperProcess::prepare(data, mimeType, bound, std::move(measured), std::move(stop));
}

ImagePreparationQueue::Ticket ImageResourceDecoder::image(
    ImagePreparationQueue& queue, std::shared_ptr<const Bytes> data, std::string mimeType, int maxPixelSize,
    std::function<void(ImagePreparationQueue::Outcome<Bitmap>)> done) {
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    // The queue measures before it prepares, on its own thread, and prepares only after a measurement. The
    // helper that measured a cheap image waits meanwhile; it ends with the job when the queue drops a cancelled
    // one. A preparation that ran out of time is tried again once the machine is quiet.
    auto measured = std::make_shared<ImageHelperProcess::Measurement>();
    return queue.run<Bitmap>(
        [data, mimeType, bound, measured](std::stop_token stop) {
            try {
                *measured = image_resource_decoder::measurement(*data, mimeType, bound, std::move(stop));
            } catch (const ImageHelperProcess::OutOfTime&) {
                throw ImagePreparationQueue::RetryWhenQuiet(std::current_exception());
            }
            // A costly image waits in its lane, and its helper does not wait with it: a fresh one draws it.
            if (measured->preparationBytes > ImagePreparationQueue::kCheapBytes) measured->helper.reset();
            return measured->preparationBytes;
        },
        [data, mimeType, bound, measured](std::stop_token stop) {
            try {
                return ImageHelperProcess::prepare(*data, mimeType, bound, std::move(*measured), std::move(stop));
            } catch (const ImageHelperProcess::OutOfTime&) {
                throw ImagePreparationQueue::RetryWhenQuiet(std::current_exception());
            }
        },
        std::move(done));
}

}  // namespace quiverleaf
