#pragma once

#include "Quiverleaf/Model/Report/ReportListGeometry.h"

namespace quiverleaf {

// Whether the target of a report navigation has come to rest, from plain geometry.
namespace ReaderScrollTracking {

// How far, in points, a top edge may sit from the viewport's top and still count as aligned, and how far a
// bottom edge may overhang the viewport's bottom.
inline constexpr double kSettleTolerance = 2;

// Settled when the frame's top is at the viewport's top, or, when the report cannot scroll any further
// (allowsFullyVisible), when the whole frame is in view. The frame is in the viewport's coordinates: y = 0 is the
// top of the visible area.
bool isSettled(const ListRect& frame, double viewportHeight, bool allowsFullyVisible);

} // namespace ReaderScrollTracking

} // namespace quiverleaf
