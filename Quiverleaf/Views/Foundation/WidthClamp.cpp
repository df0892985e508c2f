#include "Quiverleaf/Views/Foundation/WidthClamp.h"

#include <algorithm>

namespace quiverleaf {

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
        const int width = forSize < 0 ? childWidth(maximumWidth_) : childWidth(forSize);
        child_.measure(orientation, width, minimum, natural, minimumBaseline, naturalBaseline);
    }
    minimumBaseline = naturalBaseline = -1;
}

void WidthClamp::size_allocate_vfunc(int width, int height, int) {
    const int childWidth = this->childWidth(width);
    const int column = std::max(childWidth, std::min(width, maximumWidth_));
    // The start is the child's leading edge: the right for a right-to-left child.
    const bool fromTheRight = child_.get_direction() == Gtk::TextDirection::RTL;
    const int columnX = placement_ == Gtk::Align::START ? (fromTheRight ? std::max(0, width - column) : 0)
                                                        : std::max(0, (width - column) / 2);
    const int x = columnX + (fromTheRight ? column - childWidth : 0);
    Gtk::Allocation allocation(x, 0, childWidth, height);
    child_.size_allocate(allocation, -1);
}

} // namespace quiverleaf
