// How far one scroll event moves the report list.
#pragma once

#include <algorithm>
#include <cmath>

namespace quiverleaf {

// A mouse wheel reports notches; touchpads (and every device on Wayland) report distances in pixels.
enum class ScrollDeltaUnit { wheelNotches, pixels };

// A notch moves as far as a scrolled window moves per notch for a viewport of that height; a pixel delta is
// already the distance the fingers moved, so it is taken as it is.
inline double reportScrollDistance(double delta, ScrollDeltaUnit unit, double viewportHeight) {
    if (unit == ScrollDeltaUnit::pixels) return delta;
    return delta * std::pow(std::max(viewportHeight, 1.0), 2.0 / 3.0);
}

} // namespace quiverleaf
