#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

#include <algorithm>

#include "Quiverleaf/Model/Images/RasterHeader.h"
#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

namespace quiverleaf {

// Named, not anonymous: a unity build puts the other files of the library beside it.
namespace image_resource_decoder {

// What drawing allocates, and holds at most at once, when it is read here: an SVG's follows from the bound, a
// raster image's from the size its header declares. Nothing for the formats whose size only their loader reads
// (HEIF, AVIF, TIFF): a helper measures those.
std::optional<ImageHelperProcess::Measurement> readHere(const Bytes& data, std::string_view mimeType, int bound) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    if (mimeType == ImageResourceDecoder::kSVGType) {
        return ImageHelperProcess::Measurement{ImageResourceDecoder::svgPreparationBytes(bound), nullptr, std::nullopt};
    }
    const auto declared =
        RasterHeader::declaredSize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!declared) return std::nullopt;
    if (!RasterHeader::sizeAllowed(declared->width, declared->height)) throw ImageResourceError::unsupportedImage();
    return ImageHelperProcess::Measurement{RasterHeader::preparationBytes(*declared, bound), nullptr,
                                           RasterHeader::heldBytes(*declared, bound)};
}

// Read here when it can be; else measured by the helper that is to draw it.
ImageHelperProcess::Measurement measurement(const Bytes& data, std::string_view mimeType, int bound,
                                            std::stop_token stop) {
    if (auto known = readHere(data, mimeType, bound)) return std::move(*known);
    return ImageHelperProcess::measureToDraw(data, mimeType, bound, std::move(stop));
}

// The processor time an image's attempts used together, across the queue's tries: an attempt that ran out of
// time is tried again only while another whole attempt stays within the image's total.
class ProcessorSpent {
public:
    [[noreturn]] void ranOutOfTime(const ImageHelperProcess::OutOfTime& error) {
        spent_ += error.processorUsed;
        if (spent_ + error.processorLimit > kAttemptsPerImage * error.processorLimit) throw error;
        throw ImagePreparationQueue::RetryWhenQuiet(std::make_exception_ptr(error));
    }

private:
    static constexpr int kAttemptsPerImage = 2;
    // Written by one attempt at a time, each on a worker the queue starts after the last one's answer.
    std::chrono::milliseconds spent_{0};
};

}  // namespace image_resource_decoder

std::int64_t ImageResourceDecoder::preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize,
                                                    std::stop_token stop) {
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    if (const auto known = image_resource_decoder::readHere(data, mimeType, bound)) return known->preparationBytes;
    return ImageHelperProcess::measure(data, mimeType, bound, std::move(stop));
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
    using namespace image_resource_decoder;
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    auto spent = std::make_shared<ProcessorSpent>();
    auto measured = std::make_shared<ImageHelperProcess::Measurement>();
    auto prepare = [data, mimeType, bound, measured, spent](std::stop_token stop) {
        try {
            return ImageHelperProcess::prepare(*data, mimeType, bound, std::move(*measured), std::move(stop));
        } catch (const ImageHelperProcess::OutOfTime& error) {
            spent->ranOutOfTime(error);
        }
    };
    // The header is read here, at once: an image whose bytes tell its size waits for nothing but its slot, and
    // only one process, the one that draws it, ever reads it.
    std::optional<ImageHelperProcess::Measurement> known;
    std::exception_ptr refused;
    try {
        known = readHere(*data, mimeType, bound);
    } catch (...) {
        refused = std::current_exception();
    }
    if (known) {
        // Its process is granted what its lease counts.
        *measured = *known;
        return queue.run<Bitmap>(ImageHelperLimits::leaseFor(bound, known->preparationBytes, known->heldBytes),
                                 std::move(prepare), std::move(done));
    }
    // The others are measured by a helper in a measuring lane, which then waits to draw a cheap image; a costly
    // image waits in its lane, and its helper does not wait with it: a fresh one draws it.
    const std::int64_t measuringMemory = ImageHelperLimits::forMeasuring(bound).grantedBytes;
    return queue.run<Bitmap>(
        measuringMemory,
        [data, mimeType, bound, measured, spent, refused,
         measuringMemory](std::stop_token stop) -> ImagePreparationQueue::Lease {
            if (refused) std::rethrow_exception(refused);
            try {
                *measured = ImageHelperProcess::measureToDraw(*data, mimeType, bound, std::move(stop));
            } catch (const ImageHelperProcess::OutOfTime& error) {
                spent->ranOutOfTime(error);
            }
            const auto lease = ImageHelperLimits::leaseFor(bound, measured->preparationBytes);
            if (!ImagePreparationQueue::measuringProcessDraws(lease, measuringMemory)) measured->helper.reset();
            return lease;
        },
        std::move(prepare), std::move(done));
}

}  // namespace quiverleaf
