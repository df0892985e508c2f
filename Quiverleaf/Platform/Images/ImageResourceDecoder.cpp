#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

#include <algorithm>

#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

namespace quiverleaf {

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
    const auto bytes = preparationBytes(data, mimeType, maxPixelSize, stop);
    return ImageHelperProcess::prepare(data, mimeType, maxPixelSize, bytes, std::move(stop));
}

ImagePreparationQueue::Ticket ImageResourceDecoder::image(
    ImagePreparationQueue& queue, std::shared_ptr<const Bytes> data, std::string mimeType, int maxPixelSize,
    std::function<void(ImagePreparationQueue::Outcome<Bitmap>)> done) {
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    // The queue measures before it prepares, on its own thread, and prepares only after a measurement.
    auto measured = std::make_shared<std::int64_t>(0);
    return queue.run<Bitmap>(
        [data, mimeType, bound, measured](std::stop_token stop) {
            return *measured = preparationBytes(*data, mimeType, bound, std::move(stop));
        },
        [data, mimeType, bound, measured](std::stop_token stop) {
            return ImageHelperProcess::prepare(*data, mimeType, bound, *measured, std::move(stop));
        },
        std::move(done));
}

}  // namespace quiverleaf
