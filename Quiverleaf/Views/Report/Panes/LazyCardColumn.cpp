#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <gtkmm/root.h>
#include <gtkmm/scrollable.h>

#include "Quiverleaf/Views/Report/ReportListView.h"

namespace quiverleaf {

LazyCardColumn::LazyCardColumn(int spacing, Create create, Estimate estimate)
    : spacing_(spacing), create_(std::move(create)), estimate_(std::move(estimate)) {
    set_hexpand(true);
    signal_destroy().connect([this] { destroyAll(); });
}

LazyCardColumn::~LazyCardColumn() { destroyAll(); }

void LazyCardColumn::destroyAll() {
    if (destroyed_) return;
    destroyed_ = true;
    for (auto& connection : scrolled_) connection.disconnect();
    scrolled_.clear();
    for (auto& [item, card] : built_) card->unparent();
    built_.clear();
}

void LazyCardColumn::setItems(std::vector<std::size_t> items) {
    items_ = std::move(items);
    const std::unordered_set<std::size_t> shown(items_.begin(), items_.end());
    std::vector<std::size_t> gone;
    for (const auto& [item, card] : built_) {
        if (!shown.contains(item)) gone.push_back(item);
    }
    for (const auto item : gone) letGo(item);
    queue_resize();
}

void LazyCardColumn::reset() {
    while (!built_.empty()) letGo(built_.begin()->first);
    items_.clear();
    measured_.clear();
    queue_resize();
}

void LazyCardColumn::letGo(std::size_t item) {
    const auto found = built_.find(item);
    if (found == built_.end()) return;
    found->second->unparent();
    built_.erase(found);
}

Gtk::SizeRequestMode LazyCardColumn::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

double LazyCardColumn::heightOf(std::size_t item, int width) const {
    if (const auto card = built_.find(item); card != built_.end()) {
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        card->second->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
        if (width == measuredWidth_) measured_[item] = natural;
        return natural;
    }
    if (width == measuredWidth_) {
        if (const auto height = measured_.find(item); height != measured_.end()) return height->second;
    }
    return estimate_(item);
}

void LazyCardColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        for (const auto& [item, card] : built_) {
            int cardMinimum = 0, cardNatural = 0, unusedMinimum = -1, unusedNatural = -1;
            card->measure(orientation, -1, cardMinimum, cardNatural, unusedMinimum, unusedNatural);
            minimum = std::max(minimum, cardMinimum);
            natural = std::max(natural, cardNatural);
        }
        return;
    }
    const int width = forSize >= 0 ? forSize : std::max(measuredWidth_, 0);
    double total = 0;
    for (const auto item : items_) total += heightOf(item, width);
    if (!items_.empty()) total += static_cast<double>(spacing_) * static_cast<double>(items_.size() - 1);
    minimum = natural = static_cast<int>(std::ceil(total));
}

std::pair<double, double> LazyCardColumn::shownRange(double height) const {
    double top = 0, bottom = height;
    auto* self = const_cast<LazyCardColumn*>(this);
    if (!self->get_root()) return {0, 0};
    for (auto* ancestor = self->get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(ancestor->gobj(), self->gobj(), &bounds)) return {0, 0};
        top = std::max(top, static_cast<double>(bounds.origin.y));
        bottom = std::min(bottom, static_cast<double>(bounds.origin.y + bounds.size.height));
    }
    return {top, bottom};
}

void LazyCardColumn::size_allocate_vfunc(int width, int height, int baseline) {
    if (width != measuredWidth_) {
        measured_.clear();
        measuredWidth_ = width;
    }
    auto [shownTop, shownBottom] = shownRange(height);
    const bool anythingShown = shownBottom > shownTop;
    shownTop -= kBuildMargin;
    shownBottom += kBuildMargin;

    // The focus stays where the reader put it, even when that card scrolls away.
    Gtk::Widget* focus = nullptr;
    if (auto* root = get_root()) focus = root->get_focus();

    std::map<std::size_t, Gtk::Widget*> kept;
    double y = 0;
    for (const auto item : items_) {
        double cardHeight = heightOf(item, width);
        const bool inView = anythingShown && y + cardHeight >= shownTop && y <= shownBottom;
        auto found = built_.find(item);
        const bool holdsFocus =
            found != built_.end() && focus && (focus == found->second || focus->is_ancestor(*found->second));
        if (inView && found == built_.end()) {
            auto* card = create_(item);
            card->set_parent(*this);
            found = built_.emplace(item, card).first;
            cardHeight = heightOf(item, width);
        }
        if (found != built_.end() && (inView || holdsFocus)) {
            found->second->size_allocate(Gtk::Allocation(0, static_cast<int>(y), width, static_cast<int>(cardHeight)),
                                         baseline);
            kept.insert(*found);
            built_.erase(found);
        }
        y += cardHeight + spacing_;
    }
    // What is left was not in view.
    for (auto& [item, card] : built_) card->unparent();
    built_ = std::move(kept);
    const double total = items_.empty() ? 0 : y - spacing_;
    // Cards measured now for the first time may differ from their estimates; the column then takes its new height.
    if (static_cast<int>(std::ceil(total)) != height) queue_resize();
}

void LazyCardColumn::on_map() {
    Gtk::Widget::on_map();
    // Scrolling moves the column without giving it a new size, which alone would not lay it out again.
    for (auto* ancestor = get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        Glib::RefPtr<Gtk::Adjustment> adjustment;
        if (auto* scrollable = dynamic_cast<Gtk::Scrollable*>(ancestor)) adjustment = scrollable->get_vadjustment();
        if (auto* list = dynamic_cast<ReportListView*>(ancestor)) adjustment = list->adjustment();
        if (adjustment) scrolled_.push_back(adjustment->signal_value_changed().connect([this] { queue_allocate(); }));
    }
}

void LazyCardColumn::on_unmap() {
    for (auto& connection : scrolled_) connection.disconnect();
    scrolled_.clear();
    Gtk::Widget::on_unmap();
}

}  // namespace quiverleaf
