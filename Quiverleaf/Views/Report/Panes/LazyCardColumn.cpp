#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <optional>
#include <utility>

#include <gdkmm/frameclock.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AncestorBoxes.h"
#include "Quiverleaf/Views/Foundation/VerticalScroller.h"

namespace quiverleaf {

LazyCardColumn::LazyCardColumn(int spacing, Create create, Estimate estimate, std::optional<ShownPart> shown)
    : spacing_(spacing), create_(std::move(create)), estimate_(std::move(estimate)), extents_(spacing),
      givenPart_(shown) {
    set_hexpand(true);
    signal_destroy().connect([this] { destroyAll(); });
}

LazyCardColumn::~LazyCardColumn() { destroyAll(); }

void LazyCardColumn::destroyAll() {
    if (destroyed_) return;
    destroyed_ = true;
    layoutWork_.detach();
    marginWork_.detach();
    for (auto& connection : scrolled_) connection.disconnect();
    scrolled_.clear();
    for (auto& [item, card] : built_) card->unparent();
    built_.clear();
    builtAnchors_.clear();
    focusedItem_.reset();
}

void LazyCardColumn::setAnchorLookup(AnchorIDs anchorIDs) {
    anchorIDs_ = std::move(anchorIDs);
    anchorIndex_.reset();
}

void LazyCardColumn::keepEndsBuilt() {
    keepsEnds_ = true;
    queue_allocate();
}

bool LazyCardColumn::isKeptEnd(std::size_t item) const {
    if (!keepsEnds_ || items().empty() || !isShown(item)) return false;
    const auto position = positionOf(item);
    return position == 0 || position + 1 == items().size();
}

void LazyCardColumn::setItems(std::vector<std::size_t> keys) {
    anchorIndex_.reset();
    around_ = {};
    positions_.assign(keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end()) + 1, kNotShown);
    for (std::size_t position = 0; position < keys.size(); ++position) positions_[keys[position]] = position;
    // Each item not measured yet is estimated once here; the many measures of a frame then only add up.
    extents_.setItems(std::move(keys), [this](std::size_t position) { return estimate_(items()[position]); });
    std::vector<std::size_t> gone;
    for (const auto& [item, card] : built_) {
        if (!isShown(item)) gone.push_back(item);
    }
    for (const auto item : gone) letGo(item);
    queue_resize();
}

void LazyCardColumn::reset() {
    while (!built_.empty()) letGo(built_.begin()->first);
    anchorIndex_.reset();
    around_ = {};
    positions_.clear();
    extents_.forgetMeasurements();
    extents_.setItems({}, nullptr);
    shift_ = 0;
    anchor_.reset();
    focusedItem_.reset();
    queue_resize();
}

void LazyCardColumn::letGo(std::size_t item) {
    const auto found = built_.find(item);
    if (found == built_.end()) return;
    found->second->unparent();
    built_.erase(found);
    builtAnchors_.erase(item);
}

Gtk::SizeRequestMode LazyCardColumn::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

double LazyCardColumn::heightAt(std::size_t position, int width) const {
    const auto card = built_.find(items()[position]);
    // A card not built counts with the height it last measured, whatever width is asked: were a trial width to
    // count it at its estimate instead, the column could ask more height at a huge width than at its own one.
    if (card == built_.end()) return book().extent(position);
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    card->second->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    if (width == measuredWidth_) extents_.setMeasured(position, natural);
    return natural;
}

double LazyCardColumn::totalHeight(int width) const {
    double trial = 0;  // how much more the built cards take at a width not the column's
    for (const auto& [item, card] : built_) {
        const auto position = positionOf(item);
        const double before = book().extent(position);
        const double height = heightAt(position, width);
        if (width != measuredWidth_) trial += height - before;
    }
    return book().total() + trial;
}

std::pair<int, int> LazyCardColumn::widths() const {
    int minimum = 0, natural = 0;
    for (const auto& [item, card] : built_) {
        int cardMinimum = 0, cardNatural = 0, unusedMinimum = -1, unusedNatural = -1;
        card->measure(Gtk::Orientation::HORIZONTAL, -1, cardMinimum, cardNatural, unusedMinimum, unusedNatural);
        minimum = std::max(minimum, cardMinimum);
        natural = std::max(natural, cardNatural);
    }
    return {minimum, natural};
}

void LazyCardColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        std::tie(minimum, natural) = widths();
        return;
    }
    // GTK may ask a height without a width, as it allocates the column: the answer is the height at the width the
    // cards were measured at, never at the narrowest, where text takes a line per character and the longest time.
    if (forSize >= 0) askedWidth_ = forSize;
    const int width = forSize >= 0 ? forSize : measuredWidth_ >= 0 ? measuredWidth_
                    : askedWidth_ >= 0  ? askedWidth_
                                        : widths().second;
    minimum = natural = static_cast<int>(std::ceil(totalHeight(width)));
    if (forSize < 0 || forSize == measuredWidth_) reportedHeight_ = natural;
}

std::pair<double, double> LazyCardColumn::shownPartOf(const Gtk::Widget& widget, double height) {
    auto* self = const_cast<Gtk::Widget*>(&widget);
    if (!self->get_root()) return {0, 0};
    // A column around this one found what its own ancestors show as it was laid out, before this one.
    const auto boxes = ancestorBoxes(*self, nullptr, [](const Gtk::Widget& ancestor) -> std::optional<AxisSpan> {
        const auto* column = dynamic_cast<const LazyCardColumn*>(&ancestor);
        if (!column || !column->shownKnown_) return std::nullopt;
        return AxisSpan{column->shownTop_, column->shownBottom_};
    });
    if (!boxes) return {0, 0};
    const auto shown = shownPartThrough(height, *boxes);
    return {shown.top, shown.bottom};
}

void LazyCardColumn::size_allocate_vfunc(int width, int height, int baseline) {
    if (width != measuredWidth_) {
        extents_.forgetMeasurements();
        measuredWidth_ = width;
    }
    auto [shownTop, shownBottom] = shownPartOf(*this, height);
    const bool anythingShown = shownBottom > shownTop;

    // Where each card is, by the heights known now, the built cards measured at this width; the card at the top of
    // the view last time stays where it was drawn, however the heights above it changed. As measured, so that the
    // height settles.
    const double total = totalHeight(width);
    const auto anchorPosition = anchor_ ? positionOf(anchor_->item) : kNotShown;
    shift_ = anchorPosition != kNotShown ? book().start(anchorPosition) - anchor_->top : 0;

    // The focus stays where the reader put it, even when that card scrolls away, and so do the cards beside it.
    Gtk::Widget* focus = nullptr;
    if (auto* root = get_root()) focus = root->get_focus();

    toBuild_.clear();
    toLetGo_.clear();
    anchor_.reset();
    shownTop_ = shownTop;
    shownBottom_ = shownBottom;
    shownKnown_ = true;
    // In the book's places, which lie shift_ below where the cards are drawn.
    around_ = anythingShown ? book().itemsAroundView(shownTop + shift_, shownBottom + shift_, ViewMargin{0, kBuildMargin})
                            : ItemsAroundView{};
    if (!around_.shown.empty()) anchor_ = Anchor{items()[around_.shown.first], topAt(around_.shown.first)};
    // Every card stays allocated while it is a child, the ones leaving too: a child drawn unallocated would leave the
    // frame blank.
    for (const auto& [item, card] : built_) {
        const auto position = positionOf(item);
        card->size_allocate(Gtk::Allocation(0, static_cast<int>(std::lround(topAt(position))), width,
                                            static_cast<int>(book().extent(position))),
                            baseline);
        if (!around_.withMargin.contains(position) && !keptForFocus(item, focus) && !isKeptEnd(item))
            toLetGo_.push_back(item);
    }
    if (keepsEnds_ && !items().empty()) {
        for (const auto position : {std::size_t{0}, items().size() - 1}) {
            const auto item = items()[position];
            const bool queued = std::any_of(toBuild_.begin(), toBuild_.end(),
                                            [item](const auto& build) { return build.first == item; });
            if (!built_.contains(item) && !queued) toBuild_.emplace_back(item, topAt(position));
        }
    }
    // Cards in view now; those in the margin one a frame after, the frame drawn first.
    for (std::size_t position = around_.shown.first; position < around_.shown.end; ++position) {
        if (!built_.contains(items()[position])) toBuild_.emplace_back(items()[position], topAt(position));
    }
    const bool marginToBuild = book().nextToBuild(around_, [this](std::size_t position) {
        return built_.contains(items()[position]);
    }).has_value();
    settleHeight_ = static_cast<int>(std::ceil(total)) != reportedHeight_ || shift_ != 0;
    if (!toBuild_.empty() || !toLetGo_.empty() || settleHeight_) requestLayoutPass();
    if (marginToBuild) marginWork_.requestInALaterFrame(*this);
}

void LazyCardColumn::requestLayoutPass() {
    // Never within the allocation: the cards change between the layout passes of the same frame.
    layoutWork_.requestInThisFrame();
}

void LazyCardColumn::afterLayout() {
    if (destroyed_) return;
    bool changed = std::exchange(settleHeight_, false);
    for (const auto item : std::exchange(toLetGo_, {})) letGo(item);
    for (const auto& [item, top] : std::exchange(toBuild_, {})) {
        if (built_.contains(item) || !isShown(item)) continue;
        build(item, top, shownTop_, shownBottom_);
        changed = true;
    }
    if (!changed) return;
    queue_resize();
    // The new cards above the top one measure now: the scroll moves at once by as much as they grew, so the next
    // pass draws that card where the reader saw it. Those below it measure with the layout.
    shift_ = 0;
    if (!anchor_ || measuredWidth_ < 0 || !isShown(anchor_->item)) return;
    const auto anchorPosition = positionOf(anchor_->item);
    for (const auto& [item, card] : built_) {
        if (const auto position = positionOf(item); position < anchorPosition) heightAt(position, measuredWidth_);
    }
    const double top = book().start(anchorPosition);
    const double shift = top - anchor_->top;
    if (shift == 0) return;
    anchor_->top = top;
    for (auto* ancestor = get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        const auto adjustment = verticalAdjustmentOf(*ancestor);
        if (!adjustment) continue;
        const double value = adjustment->get_value() + shift;
        // The scroll takes its new extent only with the next layout.
        if (value + adjustment->get_page_size() > adjustment->get_upper())
            adjustment->set_upper(value + adjustment->get_page_size());
        adjustment->set_value(value);
        return;
    }
}

void LazyCardColumn::buildInMargin() {
    if (destroyed_) return;
    const auto next = book().nextToBuild(around_, [this](std::size_t position) {
        return built_.contains(items()[position]);
    });
    if (!next) return;
    toBuild_.emplace_back(items()[*next], topAt(*next));
    afterLayout();
}

void LazyCardColumn::build(std::size_t item, double top, double shownTop, double shownBottom) {
    const double height = book().extent(positionOf(item));
    auto anchors = anchorIDs_ ? std::make_unique<ReaderNestedAnchors>() : nullptr;
    // Mapped here, so the columns inside it build what is shown of them now.
    auto* card = create_(item, LazyItemBuild{ShownPart{shownTop - top, shownBottom - top, height}, anchors.get()});
    // After the card of the nearest item before it: the tree is the order the keys and a screen reader read in.
    const auto position = positionOf(item);
    Gtk::Widget* before = nullptr;
    std::size_t beforePosition = 0;
    for (const auto& [builtItem, builtCard] : built_) {
        const auto builtPosition = positionOf(builtItem);
        if (builtPosition < position && (!before || builtPosition > beforePosition)) {
            before = builtCard;
            beforePosition = builtPosition;
        }
    }
    built_.emplace(item, card);
    if (anchors) builtAnchors_.emplace(item, std::move(anchors));
    if (before) card->insert_after(*this, *before);
    else card->insert_at_start(*this);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this, item] { focusCameTo(item); });
    card->add_controller(focus);
}

void LazyCardColumn::focusCameTo(std::size_t item) {
    if (destroyed_ || !isShown(item)) return;
    focusedItem_ = item;
    const auto position = positionOf(item);
    if (position > 0) buildNow(items()[position - 1]);
    if (position + 1 < items().size()) buildNow(items()[position + 1]);
}

bool LazyCardColumn::keptForFocus(std::size_t item, Gtk::Widget* focus) const {
    const auto holds = [focus](Gtk::Widget& card) { return focus && (focus == &card || focus->is_ancestor(card)); };
    if (const auto own = built_.find(item); own != built_.end() && holds(*own->second)) return true;
    if (!focusedItem_ || !isShown(*focusedItem_)) return false;
    const auto card = built_.find(*focusedItem_);
    if (card == built_.end() || !holds(*card->second)) return false;
    const auto focused = positionOf(*focusedItem_);
    const auto position = positionOf(item);
    return position + 1 >= focused && position <= focused + 1;
}

Gtk::Widget* LazyCardColumn::buildNow(std::size_t item) {
    if (const auto found = built_.find(item); found != built_.end()) return found->second;
    if (destroyed_ || !isShown(item)) return nullptr;
    // Built with the part of the column last shown; the layout that follows places it.
    build(item, topAt(positionOf(item)), shownTop_, shownBottom_);
    queue_resize();
    return built_.at(item);
}

void LazyCardColumn::on_map() {
    Gtk::Widget::on_map();
    // A column shown for the first time builds at once the cards the part it was given shows, so that the layout passes
    // of a frame suffice for columns inside cards of columns; the layout then builds those it finds in view.
    auto part = partShownAtMap();
    givenPart_.reset();
    if (part && built_.empty()) {
        // Shown past its estimated end, the column is taller than estimated: its last cards are the likeliest.
        const double total = mappedLength();
        if (part->first > total) *part = {total - (part->second - part->first), total};
        const auto shown = book().itemsAroundView(part->first, part->second, ViewMargin{}).shown;
        for (std::size_t index = shown.first; index < shown.end; ++index)
            build(items()[index], book().start(index), part->first, part->second);
    }
    layoutWork_.attach(*this);
    // Scrolling moves the column without giving it a new size, which alone would not lay it out again.
    for (auto* ancestor = get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        if (const auto adjustment = verticalAdjustmentOf(*ancestor)) scrolled_.push_back(adjustment->signal_value_changed().connect([this] { queue_allocate(); }));
    }
}

std::optional<std::pair<double, double>> LazyCardColumn::partShownAtMap() const {
    // Built on its own, the column shows its first cards.
    if (!givenPart_) return std::pair{0.0, kBuildMargin};
    const auto& part = *givenPart_;
    if (part.bottom <= part.top) return std::nullopt;
    // The column starts somewhere in the item, taken to be as low as its own height leaves room for: taken at the
    // item's top, a column in tables nested a hundred deep would build every level below at once, each in the part
    // shown of the level above, and the layout would let them go again.
    const double start = std::max(0.0, part.itemHeight - mappedLength());
    return std::pair{part.top - start, part.bottom - start};
}

void LazyCardColumn::renameAnchors(const IDRenaming& renaming) {
    for (auto& [item, anchors] : builtAnchors_) anchors->rename(renaming);
    // The items not built carry the ids of what they are built from now, which the lookup tells anew.
    anchorIndex_.reset();
}

std::optional<LazyCardColumn::Held> LazyCardColumn::heldAnchor(const std::string& id) const {
    if (!anchorIDs_) return std::nullopt;
    if (!anchorIndex_) {
        anchorIndex_.emplace();
        for (const auto item : items()) {
            for (auto& anchor : anchorIDs_(item)) anchorIndex_->emplace(std::move(anchor), item);
        }
    }
    const auto found = anchorIndex_->find(id);
    if (found == anchorIndex_->end()) return std::nullopt;
    const auto item = found->second;
    if (built_.contains(item)) {
        const auto anchors = builtAnchors_.find(item);
        if (anchors == builtAnchors_.end()) return std::nullopt;  // built before the column answered for anchors
        return Held{anchors->second.get(), {}};
    }
    const auto position = positionOf(item);
    const auto top = static_cast<float>(topAt(position));
    const auto height = static_cast<float>(book().extent(position));
    return Held{nullptr, graphene_rect_t{{0, top}, {static_cast<float>(std::max(measuredWidth_, 0)), height}}};
}

void LazyCardColumn::on_unmap() {
    layoutWork_.detach();
    marginWork_.detach();
    shownKnown_ = false;
    shift_ = 0;
    anchor_.reset();
    for (auto& connection : scrolled_) connection.disconnect();
    scrolled_.clear();
    Gtk::Widget::on_unmap();
}

}  // namespace quiverleaf
