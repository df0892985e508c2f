/*
 * Judges rest from one frame and the viewport's height alone, turning away degenerate geometry
 * before it compares any edge.
 */
#include "Quiverleaf/Model/Report/ReaderScrollTracking.h"

#include <cmath>

namespace quiverleaf::ReaderScrollTracking {

bool isSettled(const ListRect& frame, double viewportHeight, bool allowsFullyVisible) {
    const double top = frame.minY();
    const double bottom = frame.maxY();
    // Written as a negation so that a NaN height fails too; `height <= 0` would let it pass.
    if (!std::isfinite(top) || !std::isfinite(bottom) || !(frame.height > 0)) return false;
    if (!std::isfinite(viewportHeight) || !(viewportHeight > 0)) return false;
    if (std::abs(top) <= kSettleTolerance) return true;
    return allowsFullyVisible && top >= 0 && bottom <= viewportHeight + kSettleTolerance;
}

} // namespace quiverleaf::ReaderScrollTracking
