#include "Quiverleaf/Views/Report/Panes/LazyCellRow.h"

#include <algorithm>
#include <cmath>

#include <gtk/gtk.h>

#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"

namespace quiverleaf {

namespace {

SidewaysScroller* nearestSidewaysScroller(Gtk::Widget& widget) {
    for (auto* ancestor = widget.get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        if (auto* scroller = dynamic_cast<SidewaysScroller*>(ancestor)) return scroller;
    }
    return nullptr;
}

}  // namespace

LazyCellRow::LazyCellRow(std::size_t cells, int neededWidth, ColumnWidths columnWidths, Create create,
                         AnchorIDs anchorIDs, std::optional<ShownPart> shown)
    : neededWidth_(neededWidth), columnWidths_(std::move(columnWidths)), create_(std::move(create)),
      anchorIDs_(std::move(anchorIDs)), cells_(cells, nullptr), cellAnchors_(cells), givenPart_(shown) {
    placeCells(neededWidth_);
    signal_destroy().connect([this] { destroyAll(); });
}

LazyCellRow::~LazyCellRow() { destroyAll(); }

void LazyCellRow::destroyAll() {
    if (destroyed_) return;
    destroyed_ = true;
    layoutWork_.detach();
    scrolled_.disconnect();
    for (auto*& cell : cells_) {
        if (cell) cell->unparent();
        cell = nullptr;
    }
    cellAnchors_.clear();
}

Gtk::SizeRequestMode LazyCellRow::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

std::vector<int> LazyCellRow::widthsAt(int lineWidth) const {
    auto widths = columnWidths_(std::max(lineWidth, neededWidth_));
    widths.resize(cells_.size(), 0);
    return widths;
}

void LazyCellRow::placeCells(int lineWidth) {
    auto widths = widthsAt(lineWidth);
    if (widths == widths_) return;
    widths_ = std::move(widths);
    extents_.assign(std::vector<double>(widths_.begin(), widths_.end()));
}

void LazyCellRow::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                                int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = natural = neededWidth_;
        return;
    }
    const auto widths = forSize < 0 ? widths_ : widthsAt(forSize);
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const auto* cell = cells_[index];
        if (!cell) continue;
        int cellMinimum = 0, cellNatural = 0, unusedMinimum = -1, unusedNatural = -1;
        cell->measure(orientation, widths[index], cellMinimum, cellNatural, unusedMinimum, unusedNatural);
        minimum = std::max(minimum, cellMinimum);
        natural = std::max(natural, cellNatural);
    }
}

std::pair<double, double> LazyCellRow::shownRange() const {
    auto* self = const_cast<LazyCellRow*>(this);
    auto* scroller = nearestSidewaysScroller(*self);
    if (!scroller) return {0, static_cast<double>(get_width())};
    // A scroller not laid out yet shows its start, about a cell wide: the right end of a right-to-left line.
    const double page = scroller->get_width() > 0 ? scroller->get_width() : widths_.empty() ? 0 : widths_.front();
    const std::pair<double, double> start =
        fromTheRight() ? std::pair{lineWidth() - page, lineWidth()} : std::pair{0.0, page};
    graphene_point_t origin{0, 0};
    Gtk::Widget* widget = self;
    // One parent at a time: GTK places a widget in its parent at once, in any other widget only by walking to the
    // root.
    for (auto* ancestor = self->get_parent(); widget != scroller && ancestor;
         widget = ancestor, ancestor = ancestor->get_parent()) {
        graphene_point_t moved;
        if (!gtk_widget_compute_point(widget->gobj(), ancestor->gobj(), &origin, &moved)) return start;
        origin = moved;
    }
    if (scroller->get_width() <= 0) {
        if (fromTheRight()) return start;
        return {scroller->adjustment()->get_value(), scroller->adjustment()->get_value() + page};
    }
    return {-origin.x, -origin.x + page};
}

bool LazyCellRow::fromTheRight() const { return get_direction() == Gtk::TextDirection::RTL; }

// A line wider than its cells, in a table that does not fill its row, has them from its leading edge.
double LazyCellRow::lineWidth() const { return std::max(extents_.total(), static_cast<double>(get_width())); }

int LazyCellRow::cellX(std::size_t cell) const {
    const auto start = extents_.start(cell);
    return static_cast<int>(fromTheRight() ? lineWidth() - start - cellWidth(cell) : start);
}

ItemsAroundView LazyCellRow::cellsAround(std::pair<double, double> shown) const {
    // Counted from the line's leading edge, where its first cell stands.
    if (fromTheRight()) shown = {lineWidth() - shown.second, lineWidth() - shown.first};
    return extents_.itemsAroundView(shown.first, shown.second, ViewMargin{0, kWholeLine});
}

std::optional<std::size_t> LazyCellRow::nextToBuild() const {
    return extents_.nextToBuild(around_, [this](std::size_t cell) { return isBuilt(cell); });
}

void LazyCellRow::size_allocate_vfunc(int width, int height, int) {
    placeCells(width);
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        if (cells_[index])
            cells_[index]->size_allocate(Gtk::Allocation(cellX(index), 0, cellWidth(index), height), -1);
    }
    around_ = cellsAround(shownRange());
    for (std::size_t index = around_.shown.first; index < around_.shown.end; ++index) {
        // Never within the allocation: the cells come between the layout passes of the frame.
        if (!cells_[index]) return layoutWork_.requestInThisFrame();
    }
    if (nextToBuild()) layoutWork_.requestInALaterFrame(*this);
}

void LazyCellRow::build(std::size_t cell, const std::optional<ShownPart>& shown) {
    if (anchorIDs_) cellAnchors_[cell] = std::make_unique<ReaderNestedAnchors>();
    cells_[cell] = create_(cell, LazyItemBuild{shown, cellAnchors_[cell].get()});
    // In the order of the line, for the focus and the screen reader.
    Gtk::Widget* before = nullptr;
    for (std::size_t index = cell; index-- > 0;) {
        if (cells_[index]) {
            before = cells_[index];
            break;
        }
    }
    gtk_widget_insert_after(cells_[cell]->gobj(), gobj(), before ? before->gobj() : nullptr);
}

void LazyCellRow::buildPending() {
    if (destroyed_) return;
    // Cells built after the line was mapped show what the view shows of the line now, which may be nothing: a line
    // scrolled past has its cells hidden to the side built empty, not their first items.
    const auto [top, bottom] = LazyCardColumn::shownPartOf(*this, get_height());
    const ShownPart shown{top, bottom, static_cast<double>(get_height())};
    bool built = false;
    for (std::size_t index = around_.shown.first; index < around_.shown.end; ++index) {
        if (cells_[index]) continue;
        build(index, shown);
        built = true;
    }
    if (!built) {
        if (const auto next = nextToBuild()) {
            build(*next, shown);
            built = true;
        }
    }
    if (built) queue_resize();
}

Gtk::Widget* LazyCellRow::buildNow(std::size_t cell) {
    if (destroyed_ || cell >= cells_.size()) return nullptr;
    if (!cells_[cell]) {
        const auto [top, bottom] = LazyCardColumn::shownPartOf(*this, get_height());
        build(cell, ShownPart{top, bottom, static_cast<double>(get_height())});
        queue_resize();
    }
    return cells_[cell];
}

void LazyCellRow::on_map() {
    Gtk::Widget::on_map();
    // Mapped, the cells shown are built at once, so that the columns inside build what they show of them now.
    around_ = cellsAround(shownRange());
    for (std::size_t index = around_.shown.first; index < around_.shown.end; ++index) {
        if (!cells_[index]) build(index, givenPart_);
    }
    givenPart_.reset();
    layoutWork_.attach(*this);
    if (auto* scroller = nearestSidewaysScroller(*this)) {
        // Scrolling sideways moves the line without giving it a new size, which alone would not lay it out again.
        scrolled_ = scroller->adjustment()->signal_value_changed().connect([this] { queue_allocate(); });
    }
}

void LazyCellRow::on_unmap() {
    layoutWork_.detach();
    scrolled_.disconnect();
    Gtk::Widget::on_unmap();
}

void LazyCellRow::renameAnchors(const IDRenaming& renaming) {
    for (auto& anchors : cellAnchors_)
        if (anchors) anchors->rename(renaming);
    anchorIndex_.reset();
}

std::optional<LazyCellRow::Held> LazyCellRow::heldAnchor(const std::string& id) const {
    if (!anchorIDs_) return std::nullopt;
    if (!anchorIndex_) {
        anchorIndex_.emplace();
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            for (auto& anchor : anchorIDs_(cell)) anchorIndex_->emplace(std::move(anchor), cell);
        }
    }
    const auto found = anchorIndex_->find(id);
    if (found == anchorIndex_->end()) return std::nullopt;
    const auto cell = found->second;
    if (cells_[cell]) return Held{cellAnchors_[cell].get(), {}};
    return Held{nullptr, graphene_rect_t{{static_cast<float>(cellX(cell)), 0},
                                         {static_cast<float>(cellWidth(cell)), static_cast<float>(std::max(get_height(), 1))}}};
}

}  // namespace quiverleaf
