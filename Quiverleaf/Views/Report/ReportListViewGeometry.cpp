// The report list's geometry as its users see it (rows' rectangles, the anchors nested in rows) and its scrolling.
#include "Quiverleaf/Views/Report/ReportListView.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace quiverleaf {

// Geometry

ListRect ReportListView::visibleRect() const {
    return ListRect{0, scrollY(), static_cast<double>(viewportWidth_), static_cast<double>(viewportHeight_)};
}

// A row past the end gets a rectangle without height at the bottom of the content, so callers need
// no check of their own.
ListRect ReportListView::rectOfRow(std::size_t row) const {
    if (row >= rowCount()) return ListRect{0, contentHeight(), static_cast<double>(viewportWidth_), 0};
    return ListRect{0, topOf(row), static_cast<double>(viewportWidth_), heightOf(row)};
}

std::pair<std::size_t, std::size_t> ReportListView::rowsInRect(const ListRect& rect) const {
    // A rectangle without height, such as rectOfRow gives for a row past the end, answers {0, 0}
    // without asking the heights.
    if (rect.height <= 0) return {0, 0};
    return rowHeights().itemsIn(rect.minY(), rect.maxY());
}

bool ReportListView::isRowShown(std::size_t row, const std::string& rowID) const {
    // While a layout is pending, the realised widgets may not match the geometry, so no row counts
    // as shown. The id is compared too, because after new rows the same number can stand for
    // another row.
    return !layoutPending_ && realised_.contains(row) && rows_->id(row) == rowID;
}

const ReaderNestedAnchors* ReportListView::nestedAnchors(std::size_t row) const {
    const auto found = realised_.find(row);
    return found == realised_.end() ? nullptr : rows_->nestedAnchors(found->second->rowView());
}

std::optional<ListRect> ReportListView::nestedAnchorRect(std::size_t row, const std::string& anchorID) const {
    const auto* anchors = nestedAnchors(row);
    auto* anchor = anchors ? anchors->find(anchorID) : nullptr;
    if (!anchor) return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(anchor->gobj(), const_cast<GtkWidget*>(gobj()), &bounds)) return std::nullopt;
    // The bounds are relative to the list widget, whose top edge is the top of the visible area;
    // adding the scroll position turns them into content coordinates. An anchor 30 pixels below
    // that edge with the list scrolled to 500 has y 530.
    return ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height};
}

std::optional<ListRect> ReportListView::expectedNestedAnchorRect(std::size_t row, const std::string& anchorID) const {
    const auto* anchors = nestedAnchors(row);
    const auto expected = anchors ? anchors->findUnbuilt(anchorID) : std::nullopt;
    if (!expected) return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(expected->holder->gobj(), const_cast<GtkWidget*>(gobj()), &bounds)) return std::nullopt;
    // The anchor has no widget yet, so its place is the holder's origin plus the expected offset
    // inside the holder.
    return ListRect{bounds.origin.x + expected->rect.origin.x, bounds.origin.y + expected->rect.origin.y + scrollY(),
                    expected->rect.size.width, expected->rect.size.height};
}

// Scrolling

void ReportListView::scrollToY(double y) {
    // A NaN would pass through the clamp unchanged and end up in the scroll anchor.
    if (rowCount() == 0 || !std::isfinite(y)) return;
    y = std::clamp(y, 0.0, maximumScrollY());
    // Compared after clamping, so scrolling further down at the very end asks for no layout.
    if (y == scrollY()) return;
    setAnchorFromY(y);
    // Margin rows asked for before the scroll wait for its frame to be drawn: that frame builds only what it shows.
    marginRows_.detach();
    layoutPending_ = true;
    queue_allocate();
}

void ReportListView::scrollBy(double delta) { scrollToY(scrollY() + delta); }

void ReportListView::scrollRectToVisible(const ListRect& rect) {
    const auto visible = visibleRect();
    // With 100 to 500 visible, a rectangle from 480 to 560 scrolls to 160, just enough to show its
    // bottom; one from 20 to 60 scrolls to 20. One as tall as the view or taller is aligned by its
    // top, and one wholly inside moves nothing.
    if (rect.minY() < visible.minY() || rect.height >= visible.height) {
        scrollToY(rect.minY());
    } else if (rect.maxY() > visible.maxY()) {
        scrollToY(rect.maxY() - visible.height);
    }
}

void ReportListView::scrollRowToVisible(std::size_t row) {
    if (row < rowCount()) scrollRectToVisible(rectOfRow(row));
}

} // namespace quiverleaf
