/*
 * Turns a key press into a row index by arithmetic on indices and heights, without touching the
 * list. A caller can pass the row from keyMoveTarget, with the direction from movesForward, to
 * readingStopNear, which shifts it to a row that may hold the focus. sectionMoveTarget works
 * separately, scanning for section starts. The functions keep no state between calls.
 */
#include "Quiverleaf/Model/Report/ReportKeyMoves.h"

#include <algorithm>

namespace quiverleaf {

std::optional<std::size_t> keyMoveTarget(ReportNavigationKey key, const ListExtents& heights,
                                         std::optional<std::size_t> focusedRow, double scrollY, double viewHeight) {
    const std::size_t count = heights.count();
    if (count == 0) return std::nullopt;
    // The empty check must come first: value_or evaluates itemAt even when a row has the focus,
    // and count - 1 below would wrap at zero.
    const std::size_t current = focusedRow.value_or(heights.itemAt(scrollY));
    const bool onRow = focusedRow.has_value();
    switch (key) {
    case ReportNavigationKey::home: return 0;
    case ReportNavigationKey::end: return count - 1;
    case ReportNavigationKey::up: return onRow && current > 0 ? current - 1 : current;
    case ReportNavigationKey::down: return onRow ? std::min(current + 1, count - 1) : current;
    case ReportNavigationKey::pageUp: return heights.itemAt(std::max(0.0, heights.start(current) - viewHeight));
    case ReportNavigationKey::pageDown: {
        // Capped one unit short of the total, and never below 0, so paging past the end still asks
        // for a position within the content.
        const auto below =
            heights.itemAt(std::min(heights.start(current) + viewHeight, std::max(0.0, heights.total() - 1)));
        // A row taller than the view would keep the focus where it is: the page goes on to the next row at least.
        return onRow ? std::max(below, std::min(current + 1, count - 1)) : below;
    }
    default: return std::nullopt;
    }
}

std::size_t readingStopNear(std::size_t target, bool forward, std::size_t count,
                            const std::function<bool(std::size_t)>& isStop) {
    // A target beyond the rows comes back unchanged, and isStop is not called with it.
    if (target >= count || isStop(target)) return target;
    if (forward) {
        for (std::size_t row = target + 1; row < count; ++row) {
            if (isStop(row)) return row;
        }
        // The test precedes the decrement, so the unsigned index runs from target - 1 to 0 without
        // wrapping; for target 0 the body is skipped.
        for (std::size_t row = target; row-- > 0;) {
            if (isStop(row)) return row;
        }
        return target;
    }
    for (std::size_t row = target; row-- > 0;) {
        if (isStop(row)) return row;
    }
    for (std::size_t row = target + 1; row < count; ++row) {
        if (isStop(row)) return row;
    }
    return target;
}

bool movesForward(ReportNavigationKey key) {
    // Home counts as forward because it lands on row 0, where a stop can only lie further down;
    // End looks backward for the same reason.
    return key == ReportNavigationKey::down || key == ReportNavigationKey::pageDown || key == ReportNavigationKey::home;
}

std::optional<std::size_t> sectionMoveTarget(std::size_t row, bool forward, std::size_t count,
                                             const std::function<bool(std::size_t)>& startsSection) {
    if (forward) {
        for (std::size_t next = row + 1; next < count; ++next) {
            if (startsSection(next)) return next;
        }
        return std::nullopt;
    }
    // From inside a section, back to its own start first.
    for (std::size_t next = std::min(row, count); next > 0; --next) {
        // next stands one above the row tested, which leaves out the starting row. With sections
        // starting at 2 and 5, row 4 tests 3, then 2, and row 5 tests 4, 3, 2: both go to 2.
        if (startsSection(next - 1)) return next - 1;
    }
    return std::nullopt;
}

} // namespace quiverleaf
