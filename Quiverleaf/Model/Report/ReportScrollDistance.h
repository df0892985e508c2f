// How far one scroll event moves the report list.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quiverleaf {

// A mouse wheel reports notches; touchpads (and every device on Wayland) report distances in pixels.
enum class ScrollDeltaUnit { wheelNotches, pixels };

// A notch moves as far as a scrolled window moves per notch for a viewport of that height; a pixel delta is
// already the distance the fingers moved, so it is taken as it is.
inline double reportScrollDistance(double delta, ScrollDeltaUnit unit, double viewportHeight) {
    if (unit == ScrollDeltaUnit::pixels) return delta;
    return delta * std::pow(std::max(viewportHeight, 1.0), 2.0 / 3.0);
}

// The sideways part of a scroll event that a sideways scroller inside the report takes; none when the event is
// the report's. Shift turns a plain wheel sideways; a stroke mostly up or down belongs to the report, whatever
// sideways drift a touchpad gives it.
inline std::optional<double> sidewaysScrollDelta(double dx, double dy, bool shifted) {
    if (shifted && dx == 0) std::swap(dx, dy);
    if (std::abs(dx) <= std::abs(dy)) return std::nullopt;
    return dx;
}

} // namespace quiverleaf
