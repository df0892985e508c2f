/*
 * Places two widgets side by side, or one above the other when the width is less than their
 * natural widths plus the gap. Measuring and allocating both take that threshold from wideWidth(),
 * so the height requested for a width belongs to the arrangement used at that width. The children
 * are parented by hand in the constructor and so must be unparented by hand before the widget is
 * finalized.
 */
#include "Quiverleaf/Views/MainWindow/ReaderModeBarLayout.h"

#include <algorithm>

namespace quiverleaf {
namespace {

struct Size {
    int minimum = 0;
    int natural = 0;
};

Size measured(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize = -1) {
    Size size;
    int ignored = 0;
    widget.measure(orientation, forSize, size.minimum, size.natural, ignored, ignored);
    return size;
}

} // namespace

ReaderModeBarLayout::ReaderModeBarLayout(Gtk::Widget& modeGroup, Gtk::Widget& rest)
    : modeGroup_(modeGroup), rest_(rest) {
    modeGroup_.set_parent(*this);
    rest_.set_parent(*this);
    // A managed layout is finalized by GTK before its destructor runs: the children go when it is disposed.
    signal_destroy().connect([this] { releaseChildren(); });
}

ReaderModeBarLayout::~ReaderModeBarLayout() { releaseChildren(); }

void ReaderModeBarLayout::releaseChildren() {
    // The destroy signal and the destructor both come here; the flag turns the second call into a
    // no-op, so no child is unparented twice.
    if (released_) return;
    released_ = true;
    modeGroup_.unparent();
    rest_.unparent();
}

Gtk::SizeRequestMode ReaderModeBarLayout::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// The smallest width that still gives one row: natural widths of 200 and 300 make 514, so 514 is
// one row and 513 is two lines.
int ReaderModeBarLayout::wideWidth() const {
    return measured(modeGroup_, Gtk::Orientation::HORIZONTAL).natural + kRowSpacing +
           measured(rest_, Gtk::Orientation::HORIZONTAL).natural;
}

void ReaderModeBarLayout::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                        int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // The mode group never shrinks; narrower than one row, the rest moves below it.
        minimum = std::max(measured(modeGroup_, orientation).natural, measured(rest_, orientation).minimum);
        natural = wideWidth();
        return;
    }
    const Size mode = measured(modeGroup_, orientation);
    const Size rest = measured(rest_, orientation);
    // A negative size means that no width was given, which counts as one row. With natural heights
    // of 30 and 40, one row asks for 40 and two lines for 80.
    if (forSize < 0 || forSize >= wideWidth()) {
        minimum = std::max(mode.minimum, rest.minimum);
        natural = std::max(mode.natural, rest.natural);
    } else {
        minimum = mode.minimum + kLineSpacing + rest.minimum;
        natural = mode.natural + kLineSpacing + rest.natural;
    }
}

void ReaderModeBarLayout::size_allocate_vfunc(int width, int height, int) {
    const int modeWidth = std::min(width, measured(modeGroup_, Gtk::Orientation::HORIZONTAL).natural);
    const int modeHeight = measured(modeGroup_, Gtk::Orientation::VERTICAL, modeWidth).natural;
    narrow_ = width < wideWidth();
    if (!narrow_) {
        const int restX = modeWidth + kRowSpacing;
        const int restHeight = measured(rest_, Gtk::Orientation::VERTICAL, width - restX).natural;
        modeGroup_.size_allocate(Gtk::Allocation(0, (height - modeHeight) / 2, modeWidth, modeHeight), -1);
        rest_.size_allocate(Gtk::Allocation(restX, (height - restHeight) / 2, width - restX, restHeight), -1);
    } else {
        modeGroup_.size_allocate(Gtk::Allocation(0, 0, modeWidth, modeHeight), -1);
        const int restY = modeHeight + kLineSpacing;
        // Below a mode group 30 high the rest starts at 40; a total height under that would leave
        // a negative remainder, hence the clamp to 0.
        rest_.size_allocate(Gtk::Allocation(0, restY, width, std::max(0, height - restY)), -1);
    }
}

} // namespace quiverleaf
