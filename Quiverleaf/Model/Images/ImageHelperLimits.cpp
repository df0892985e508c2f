#include "Quiverleaf/Model/Images/ImageHelperLimits.h"

#include <algorithm>
#include <cmath>

#include "QuiverbedCore/System/AddressSanitizer.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"

namespace quiverleaf {

// Named, not anonymous: a unity build puts the other files of the library beside it.
namespace image_helper_limits {

// What a helper maps beyond its start while it draws: the loader of the format, the codec libraries and their
// threads, fonts. Its own start (110 to 140 MiB of libraries) is measured by the helper itself.
constexpr std::int64_t kLoadedAddressSpace = std::int64_t{96} << 20;
// Output-sized surfaces a drawing may hold at once: the target, the bitmap and the layers of opacity, masks
// and filters stacked on each other.
constexpr std::int64_t kSurfacesPerImage = 16;
constexpr std::int64_t kBytesPerPixel = 4;
// Beside the pixels the decoder says it allocates, its working buffers (colour planes, rows, reference
// pictures) take as much again.
constexpr std::int64_t kDecodingCopies = 2;
// What reading a header maps, with no pixel decoded: the format's loader and its codec libraries (HEIF's, the
// largest, take 28 MiB), and the loader's buffers.
constexpr std::int64_t kMeasuringAddressSpace = std::int64_t{48} << 20;
constexpr int kBaseProcessorSeconds = 2;
constexpr int kLargestExtraProcessorSeconds = 8;
// A second more for each such share of pixels decoded (2 megapixels in 4 bytes each): a 12-megapixel photo takes
// a second on a quiet machine, several on a busy one, whose processors do less for each second counted.
constexpr std::int64_t kPreparationBytesPerProcessorSecond = std::int64_t{32} << 20;
// The wall clock grants each processor second three, and the start of a helper, before it gives up.
constexpr int kWallSecondsPerProcessorSecond = 3;
constexpr std::chrono::milliseconds kStartDeadline{2000};
constexpr int kLargestBound = ImageResourceBounds::kLargestPixelBound;
constexpr int kThumbnailBound = 512;

constexpr bool kSanitized = quiverbed::kBuiltWithAddressSanitizer;

constexpr std::int64_t surfaces(std::int64_t bound) { return kSurfacesPerImage * bound * bound * kBytesPerPixel; }

}  // namespace image_helper_limits

ImageHelperLimits ImageHelperLimits::forImage(int maxPixelSize, std::int64_t preparationBytes,
                                              std::optional<std::int64_t> heldBytes) {
    using namespace image_helper_limits;
    const std::int64_t bound = std::clamp(maxPixelSize, 1, kLargestBound);
    const std::int64_t pixels =
        std::clamp<std::int64_t>(preparationBytes, 0, ImageResourceBounds::kLargestPreparationBytes);
    const std::int64_t held = std::clamp<std::int64_t>(heldBytes.value_or(pixels), 0, pixels);
    const double share = static_cast<double>(bound * bound) / (static_cast<double>(kLargestBound) * kLargestBound);
    ImageHelperLimits limits;
    limits.grantedBytes = std::min(kLoadedAddressSpace + surfaces(bound) + kDecodingCopies * held,
                                   ImagePreparationQueue::kMemoryBudgetBytes);
    limits.addressSpaceBytes = kSanitized ? 0 : limits.grantedBytes;
    limits.processorSeconds = kBaseProcessorSeconds +
                              static_cast<int>(std::lround(share * kLargestExtraProcessorSeconds)) +
                              static_cast<int>(pixels / kPreparationBytesPerProcessorSecond);
    limits.deadline = kStartDeadline + std::chrono::seconds(kWallSecondsPerProcessorSecond * limits.processorSeconds);
    return limits;
}

ImageHelperLimits ImageHelperLimits::forMeasuring(int maxPixelSize) {
    using namespace image_helper_limits;
    const int bound = std::clamp(maxPixelSize, 1, kLargestBound);
    // Each measuring lane's share of the budget, where drawing a picture that fills the bound (in a format the
    // helper measures) fits it: the process that measured such a picture draws it too.
    constexpr std::int64_t kShare = ImagePreparationQueue::kMemoryBudgetBytes / ImagePreparationQueue::kMeasuringLanes;
    const auto filled = forImage(bound, RasterHeader::preparationBytes("tiff", bound, bound, bound)).grantedBytes;
    ImageHelperLimits limits;
    limits.grantedBytes = filled <= kShare ? kShare : kMeasuringAddressSpace;
    limits.addressSpaceBytes = kSanitized ? 0 : limits.grantedBytes;
    limits.processorSeconds = kBaseProcessorSeconds;
    limits.deadline = kStartDeadline + std::chrono::seconds(kWallSecondsPerProcessorSecond * limits.processorSeconds);
    limits.extendedWhileWorking = false;
    return limits;
}

ImagePreparationQueue::Lease ImageHelperLimits::leaseFor(int maxPixelSize, std::int64_t preparationBytes,
                                                        std::optional<std::int64_t> heldBytes) {
    return {preparationBytes, forImage(maxPixelSize, preparationBytes, heldBytes).grantedBytes};
}

std::int64_t ImageHelperLimits::largestUncheckedMeasurement() {
    using namespace image_helper_limits;
    constexpr std::int64_t kThumbnail = kLoadedAddressSpace + surfaces(kThumbnailBound);
    constexpr std::int64_t kCheapThumbnail = kThumbnail + kDecodingCopies * ImagePreparationQueue::kCheapBytes;
    return (ImagePreparationQueue::kMemoryBudgetBytes - kCheapThumbnail - kThumbnail) / kDecodingCopies;
}

}  // namespace quiverleaf
