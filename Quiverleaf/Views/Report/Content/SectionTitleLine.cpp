/*
 * Places a title and two checkboxes by hand, going from one row to two and then three as the width
 * shrinks. Measuring and allocating both rest on natural() and layoutFor(), so the height reported
 * for a width belongs to the arrangement later placed at that width. No sizes are cached: the
 * children are measured afresh in each pass. The constructor parents the children, and release()
 * unparents them once, at dispose or in the destructor, whichever comes first.
 */
#include "Quiverleaf/Views/Report/Content/SectionTitleLine.h"

#include <algorithm>

namespace quiverleaf {

namespace {
// The least gap between title and checkboxes; in a single row all the spare width goes there.
constexpr int kMinimumGap = 16;
constexpr int kCheckboxSpacing = 16;
constexpr int kTitleSpacing = 12;
constexpr int kStackedSpacing = 10;
}  // namespace

SectionTitleLine::SectionTitleLine(Gtk::Widget& title, Gtk::Widget& first, Gtk::Widget& second)
    : title_(title), first_(first), second_(second) {
    title_.set_parent(*this);
    first_.set_parent(*this);
    second_.set_parent(*this);
    // A managed widget is finalised by GTK before its C++ destructor runs, so the children go at dispose time.
    signal_destroy().connect([this] { release(); });
}

SectionTitleLine::~SectionTitleLine() { release(); }

void SectionTitleLine::release() {
    // Both the destroy handler and the destructor come here. Unparenting may drop the last
    // reference to a managed child, so a second pass must not touch the references again.
    if (released_) return;
    released_ = true;
    title_.unparent();
    first_.unparent();
    second_.unparent();
}

SectionTitleLine::Size SectionTitleLine::natural(const Gtk::Widget& widget) {
    int minimum = 0, naturalWidth = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, naturalWidth, minimumBaseline, naturalBaseline);
    int naturalHeight = 0;
    // The height is asked for at the natural width, not at the width on offer, because
    // size_allocate_vfunc() gives each child exactly its natural size.
    widget.measure(Gtk::Orientation::VERTICAL, naturalWidth, minimum, naturalHeight, minimumBaseline, naturalBaseline);
    return {naturalWidth, naturalHeight};
}

SectionTitleLine::Layout SectionTitleLine::layoutFor(int width) const {
    const Size title = natural(title_), first = natural(first_), second = natural(second_);
    const int checkboxRow = first.width + kCheckboxSpacing + second.width;
    // With a title 200 wide and checkboxes of 120 and 100, checkboxRow is 120 + 16 + 100 = 236 and
    // a single row needs 200 + 16 + 236 = 452. So 452 gives row, 451 down to 236 gives titleAbove,
    // and 235 gives stacked.
    if (title.width + kMinimumGap + checkboxRow <= width) return Layout::row;
    if (checkboxRow <= width) return Layout::titleAbove;
    return Layout::stacked;
}

int SectionTitleLine::height(Layout layout) const {
    const Size title = natural(title_), first = natural(first_), second = natural(second_);
    const int checkboxes = std::max(first.height, second.height);
    switch (layout) {
        case Layout::row: return std::max(title.height, checkboxes);
        case Layout::titleAbove: return title.height + kTitleSpacing + checkboxes;
        case Layout::stacked: return title.height + kTitleSpacing + first.height + kStackedSpacing + second.height;
    }
    return 0;
}

Gtk::SizeRequestMode SectionTitleLine::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void SectionTitleLine::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    const Size title = this->natural(title_), first = this->natural(first_), second = this->natural(second_);
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // The minimum is the widest child alone, which is what the stacked layout needs; the
        // natural width is the one at which layoutFor() first answers row.
        minimum = std::max({title.width, first.width, second.width});
        natural = title.width + kMinimumGap + first.width + kCheckboxSpacing + second.width;
        return;
    }
    // A negative forSize means no width is given, so the height is that of the single row,
    // matching the natural width.
    const int size = height(forSize < 0 ? Layout::row : layoutFor(forSize));
    minimum = natural = size;
}

void SectionTitleLine::size_allocate_vfunc(int width, int height, int) {
    const Size title = natural(title_), first = natural(first_), second = natural(second_);
    auto place = [](Gtk::Widget& widget, int x, int y, Size size) {
        widget.size_allocate(Gtk::Allocation(x, y, size.width, size.height), -1);
    };
    switch (layoutFor(width)) {
        case Layout::row: {
            place(title_, 0, (height - title.height) / 2, title);
            // Placed from the right edge inwards. At width 500 with checkboxes of 120 and 100,
            // secondX is 400 and firstX is 400 - 16 - 120 = 264.
            const int secondX = width - second.width;
            const int firstX = secondX - kCheckboxSpacing - first.width;
            place(first_, firstX, (height - first.height) / 2, first);
            place(second_, secondX, (height - second.height) / 2, second);
            break;
        }
        case Layout::titleAbove: {
            place(title_, 0, 0, title);
            const int y = title.height + kTitleSpacing;
            // The lower checkbox is centred against the taller one, the same row height that
            // height() counted.
            const int rowHeight = std::max(first.height, second.height);
            place(first_, 0, y + (rowHeight - first.height) / 2, first);
            place(second_, first.width + kCheckboxSpacing, y + (rowHeight - second.height) / 2, second);
            break;
        }
        case Layout::stacked: {
            place(title_, 0, 0, title);
            const int y = title.height + kTitleSpacing;
            place(first_, 0, y, first);
            place(second_, 0, y + first.height + kStackedSpacing, second);
            break;
        }
    }
}

}  // namespace quiverleaf
