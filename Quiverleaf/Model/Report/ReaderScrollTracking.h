#pragma once

namespace quiverleaf {

// A rectangle in the viewport's coordinates: y = 0 is the top of the visible area, y grows downward.
struct ViewportRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minY() const { return y; }
    double maxY() const { return y + height; }
    bool operator==(const ViewportRect&) const = default;
};

// Whether the target of a report navigation has come to rest, from plain geometry.
namespace ReaderScrollTracking {

// How far, in points, a top edge may sit from the viewport's top and still count as aligned, and how far a
// bottom edge may overhang the viewport's bottom.
inline constexpr double kSettleTolerance = 2;

// Settled when the frame's top is at the viewport's top, or, when the report cannot scroll any further
// (allowsFullyVisible), when the whole frame is in view.
bool isSettled(const ViewportRect& frame, double viewportHeight, bool allowsFullyVisible);

} // namespace ReaderScrollTracking

} // namespace quiverleaf
