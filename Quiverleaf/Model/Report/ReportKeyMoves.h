// Where the report's keys move the focus, worked out from row indices and row heights alone: the list then brings
// the row into view and gives it the focus.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Model/Foundation/ListExtents.h"

namespace quiverleaf {

// The row a key moves the focus to, from the focused row or, with none, from the row at the top of the view: Up
// and Down then take that row itself, and Page Up and Page Down move a view's height from its top (Page Down past
// the focused row at least). None without rows, or for a key that moves between rows not at all.
std::optional<std::size_t> keyMoveTarget(ReportNavigationKey key, const ListExtents& heights,
                                         std::optional<std::size_t> focusedRow, double scrollY, double viewHeight);

// Where the keys come to in place of a target row that is no stop: the nearest stop on the key's way (forward for
// Down, Page Down and Home), else the nearest the other way; the target itself when no row is a stop.
std::size_t readingStopNear(std::size_t target, bool forward, std::size_t count,
                            const std::function<bool(std::size_t)>& isStop);
// Whether a key that moves between rows moves forward through them.
bool movesForward(ReportNavigationKey key);

// The section the keys between sections move to from the row: forward, the next section's start; back, the start
// of the row's own section, or of the one before when the row starts its section. None when no section lies that
// way.
std::optional<std::size_t> sectionMoveTarget(std::size_t row, bool forward, std::size_t count,
                                             const std::function<bool(std::size_t)>& startsSection);

} // namespace quiverleaf
