// What an image's process is granted, as the memory budget counts it: never more than the budget, whatever the
// image claims, and what a claim nobody can check is granted leaves room for a thumbnail.
#include "Quiverleaf/Model/Images/ImageHelperLimits.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"

namespace quiverleaf {
namespace {

constexpr std::int64_t kBudget = ImagePreparationQueue::kMemoryBudgetBytes;

TEST(ImageHelperLimitsTest, NoProcessIsGrantedMoreThanTheBudgetWhateverItsImageClaims) {
    for (const int bound : {1, 512, 4096}) {
        for (const std::int64_t claim : {std::int64_t{0}, ImageHelperLimits::largestUncheckedMeasurement(),
                                         ImageResourceBounds::kLargestPreparationBytes}) {
            SCOPED_TRACE(std::to_string(bound) + " pixels, a claim of " + std::to_string(claim));
            const auto limits = ImageHelperLimits::forImage(bound, claim);
            EXPECT_LE(limits.grantedBytes, kBudget);
            EXPECT_EQ(ImageHelperLimits::leaseFor(bound, claim), (ImagePreparationQueue::Lease{claim, limits.grantedBytes}));
            // The address space set is the grant, unless a sanitizer's shadow memory needs it unlimited.
            EXPECT_TRUE(limits.addressSpaceBytes == limits.grantedBytes || limits.addressSpaceBytes == 0);
        }
    }
}

TEST(ImageHelperLimitsTest, TheLargestUncheckedClaimLeavesRoomForACheapThumbnailButNotForAnotherSuchClaim) {
    const auto liar = ImageHelperLimits::forImage(512, ImageHelperLimits::largestUncheckedMeasurement());
    const auto cheap = ImageHelperLimits::forImage(512, ImagePreparationQueue::kCheapBytes);
    EXPECT_LE(liar.grantedBytes + cheap.grantedBytes, kBudget);
    EXPECT_GT(2 * liar.grantedBytes, kBudget);
}

// A thumbnail's measurements all run at once, each in a process that can go on to draw a picture filling the
// bound; at the viewer's bound, where four such processes would not fit, a measurement gets only what reading a
// header takes, less than any drawing.
TEST(ImageHelperLimitsTest, EveryMeasuringLaneMeasuresWithinTheBudget) {
    const std::int64_t leastDrawing = ImageHelperLimits::forBound(1).grantedBytes;
    const struct {
        int bound;
        bool measuringProcessDraws;
    } rows[] = {{1, true}, {512, true}, {4096, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bound);
        const auto measuring = ImageHelperLimits::forMeasuring(row.bound);
        EXPECT_LE(measuring.grantedBytes * ImagePreparationQueue::kMeasuringLanes, kBudget);
        const auto filled = ImageHelperLimits::leaseFor(
            row.bound, RasterHeader::preparationBytes("tiff", row.bound, row.bound, row.bound));
        EXPECT_EQ(ImagePreparationQueue::measuringProcessDraws(filled, measuring.grantedBytes),
                  row.measuringProcessDraws);
        if (!row.measuringProcessDraws) {
            EXPECT_LT(measuring.grantedBytes, leastDrawing);
        }
    }
}

TEST(ImagePreparationQueueAllowanceTest, TheTimeAnImageIsLentGrowsWithTheBytesItDeclares) {
    constexpr auto kBaseAllowance = ImagePreparationQueue::kBaseAllowance;
    EXPECT_EQ(ImagePreparationQueue::allowanceFor(0), kBaseAllowance);
    EXPECT_EQ(ImagePreparationQueue::allowanceFor(-1), kBaseAllowance);
    EXPECT_EQ(ImagePreparationQueue::allowanceFor(ImagePreparationQueue::kBytesPerAllowanceSecond * 3),
              kBaseAllowance + std::chrono::seconds(3));
}

}  // namespace
}  // namespace quiverleaf
