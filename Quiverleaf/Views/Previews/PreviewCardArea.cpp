/*
 * Places a search card and a message card in one row or one column, depending on the width.
 * frames() works out both rectangles, and measuring and allocating both go through it, so the
 * height asked for matches the layout that follows. The area keeps plain references to the cards
 * and unparents them when destroyed, so both must outlive it.
 */
#include "Quiverleaf/Views/Previews/PreviewCardArea.h"

#include <algorithm>

namespace quiverleaf {

PreviewCardArea::PreviewCardArea(Gtk::Widget& searchCard, Gtk::Widget& messageCard)
    : searchCard_(searchCard), messageCard_(messageCard) {
    searchCard_.set_parent(*this);
    messageCard_.set_parent(*this);
    set_hexpand(true);
}

PreviewCardArea::~PreviewCardArea() {
    searchCard_.unparent();
    messageCard_.unparent();
}

Gtk::SizeRequestMode PreviewCardArea::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// Gives the natural height, so a card's frame has room for its content and not just its minimum.
int PreviewCardArea::heightFor(Gtk::Widget& child, int width) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    child.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    return natural;
}

PreviewCardArea::Frames PreviewCardArea::frames(int width) const {
    auto& search = const_cast<Gtk::Widget&>(searchCard_);
    auto& message = const_cast<Gtk::Widget&>(messageCard_);
    // The row starts at 788 (400 + 28 + 360). At 900 the search card gets 512; at 1100 it would
    // get 712, is held at 600, and 112 stay empty.
    if (sideBySide(width)) {
        // The search card takes what the message card leaves, within its bounds; the rest stays empty.
        const int searchWidth =
            std::clamp(width - kSideBySideSpacing - kMessageWidth, kSearchMinimumWidth, kSearchMaximumWidth);
        return {{0, 0, searchWidth, heightFor(search, searchWidth)},
                {searchWidth + kSideBySideSpacing, 0, kMessageWidth, heightFor(message, kMessageWidth)}};
    }
    int searchMinimum = 0, ignored = 0, baseline = -1;
    search.measure(Gtk::Orientation::HORIZONTAL, -1, searchMinimum, ignored, baseline, baseline);
    // Stacked, the search card fills the width up to 600, but is not made narrower than its own
    // content allows: with a minimum of 320 and a width of 300 it stays at 320.
    const int searchWidth = std::max(std::min(width, kSearchMaximumWidth), searchMinimum);
    const int searchHeight = heightFor(search, searchWidth);
    return {{0, 0, searchWidth, searchHeight},
            {0, searchHeight + kStackedSpacing, kMessageWidth, heightFor(message, kMessageWidth)}};
}

void PreviewCardArea::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        int searchMinimum = 0, ignored = 0, baseline = -1;
        const_cast<Gtk::Widget&>(searchCard_)
            .measure(Gtk::Orientation::HORIZONTAL, -1, searchMinimum, ignored, baseline, baseline);
        minimum = std::max(searchMinimum, kMessageWidth);
        // The natural width asks for the side-by-side form, while the minimum lets the area shrink
        // into the stacked one.
        natural = std::max(minimum, kSideBySideWidth);
        return;
    }
    // With no width given, the height is that of the narrowest side-by-side layout.
    const auto frames = this->frames(forSize < 0 ? kSideBySideWidth : forSize);
    // The lower of the two bottom edges decides: in a row that is the taller card, in a column the
    // message card. Minimum and natural are equal, as the frames already use natural heights.
    minimum = natural = std::max(frames.search.get_y() + frames.search.get_height(),
                                 frames.message.get_y() + frames.message.get_height());
}

void PreviewCardArea::size_allocate_vfunc(int width, int, int) {
    const auto frames = this->frames(width);
    searchCard_.size_allocate(frames.search, -1);
    messageCard_.size_allocate(frames.message, -1);
}

}  // namespace quiverleaf
