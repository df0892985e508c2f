// What one image's process may cost: hard limits on its address space and processor time that scale with what
// the image needs, and a deadline; and what the preparation queue lends it while it runs (the memory granted to
// its process, the time its pixels justify). Pure arithmetic, the same in the application and its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"

namespace quiverleaf {

struct ImageHelperLimits {
    // Beyond what the helper maps once started and the request's bytes; 0: not limited (sanitizer builds,
    // whose shadow memory needs terabytes).
    std::int64_t addressSpaceBytes = 0;
    // What the preparation queue's memory budget counts for the process: its address space, limited or not.
    std::int64_t grantedBytes = 0;
    int processorSeconds = 0;
    // Wall clock: a loaded machine draws more slowly rather than refusing, a helper that sleeps still ends.
    std::chrono::milliseconds deadline{0};
    // Whether the deadline moves on while the helper keeps working; a measurement, which reads a header, has
    // none of that time.
    bool extendedWhileWorking = true;

    bool operator==(const ImageHelperLimits&) const = default;

    // A drawing whose longer side is at most the bound, of an image whose pixels take preparationBytes: a
    // thumbnail of 512 pixels is cheap, the viewer's 4,096 pixels and large photos get more, and none more
    // than the whole memory budget, whatever the image claims.
    // heldBytes, when given: what its decoder holds at most at once, less than its pixels, which its memory
    // follows; its time still follows its pixels.
    static ImageHelperLimits forImage(int maxPixelSize, std::int64_t preparationBytes,
                                      std::optional<std::int64_t> heldBytes = std::nullopt);
    static ImageHelperLimits forBound(int maxPixelSize) { return forImage(maxPixelSize, 0); }
    // Reading a raster image's declared size, nothing decoded, for a drawing within the bound. Where drawing a
    // picture that fills the bound fits a measuring lane's share of the budget (a thumbnail's), the process gets
    // that share, so that it can go on to draw such a picture itself; else only what reading a header maps, and
    // a fresh process draws.
    static ImageHelperLimits forMeasuring(int maxPixelSize);

    // What the queue lends the drawing of such an image.
    static ImagePreparationQueue::Lease leaseFor(int maxPixelSize, std::int64_t preparationBytes,
                                                std::optional<std::int64_t> heldBytes = std::nullopt);

    // The most a measurement that the application cannot check against the image's bytes may say: such a claim,
    // drawn as a thumbnail, leaves room in the budget for a cheap thumbnail beside it, and two such claims never
    // draw at once.
    static std::int64_t largestUncheckedMeasurement();
};

}  // namespace quiverleaf
