/*
 * Places one child in a column of limited width, centred or at the leading edge. GTK first asks
 * measure_vfunc for sizes, then hands size_allocate_vfunc the width it settled on, which
 * clampedSpan turns into the child's position and width. childWidth must give the same width as
 * clampedSpan, or the height would be measured for one wrapping and drawn at another.
 */
#include "Quiverleaf/Views/Foundation/WidthClamp.h"

#include <algorithm>

namespace quiverleaf {

// With 1000 available, a column of 600, a child of at most 400 and a minimum of 100, the child is
// 400 wide; centred, it starts at 200, or at 400 from the right. The minimum wins over both
// limits: with 50 available the child is still 100 wide, at x 0.
ClampedSpan clampedSpan(int available, int childMinimum, int maximumWidth, int childMaximumWidth, Gtk::Align placement,
                        bool fromTheRight) {
    const int width = std::max(childMinimum, std::min(available, childMaximumWidth));
    const int column = std::max(width, std::min(available, maximumWidth));
    const int columnX = placement == Gtk::Align::START ? (fromTheRight ? std::max(0, available - column) : 0)
                                                       : std::max(0, (available - column) / 2);
    return {columnX + (fromTheRight ? column - width : 0), width};
}

WidthClamp::WidthClamp(Gtk::Widget& child, int maximumWidth, Gtk::Align placement, int childMaximumWidth)
    : child_(child),
      maximumWidth_(maximumWidth),
      placement_(placement),
      childMaximumWidth_(childMaximumWidth < 0 ? maximumWidth : std::min(childMaximumWidth, maximumWidth)) {
    child_.set_parent(*this);
    // A managed clamp is finalised by GTK before its C++ destructor runs, so the child goes at dispose time.
    signal_destroy().connect([this] { releaseChild(); });
}

WidthClamp::~WidthClamp() { releaseChild(); }

void WidthClamp::releaseChild() {
    // Reached from both the destroy signal and the destructor; the flag lets only the first call
    // unparent the child.
    if (!released_) child_.unparent();
    released_ = true;
}

Gtk::SizeRequestMode WidthClamp::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

int WidthClamp::childWidth(int available) const {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    child_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    return std::max(minimum, std::min(available, childMaximumWidth_));
}

void WidthClamp::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                               int& minimumBaseline, int& naturalBaseline) const {
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        child_.measure(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
        natural = std::max(minimum, std::min(natural, childMaximumWidth_));
    } else {
        // A negative forSize means no width is settled yet, so the height is taken at the child's
        // widest.
        const int width = forSize < 0 ? childWidth(maximumWidth_) : childWidth(forSize);
        child_.measure(orientation, width, minimum, natural, minimumBaseline, naturalBaseline);
    }
    minimumBaseline = naturalBaseline = -1;
}

void WidthClamp::size_allocate_vfunc(int width, int height, int) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    child_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    // The start is the child's leading edge: the right for a right-to-left child.
    const auto span = clampedSpan(width, minimum, maximumWidth_, childMaximumWidth_, placement_,
                                  child_.get_direction() == Gtk::TextDirection::RTL);
    child_.size_allocate(Gtk::Allocation(span.x, 0, span.width, height), -1);
}

} // namespace quiverleaf
