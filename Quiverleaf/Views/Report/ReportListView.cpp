#include "Quiverleaf/Views/Report/ReportListView.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/ReportRowMatching.h"
#include "Quiverleaf/Model/Report/ReportScrollDistance.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/ReportListKeyControllers.h"
#include "Quiverleaf/Views/Report/ReportRowsInSection.h"

namespace quiverleaf {

namespace {

// Without a size from its container the list asks for this much.
constexpr int kNaturalWidth = 480;
constexpr int kNaturalHeight = 400;
// Clamping at the end of the list may realise rows whose real heights move the end again; a few passes settle it.
constexpr int kMaximumLayoutPasses = 8;
// Above the frame clock's drawing, so that it comes before the next frame, below input and timers.
constexpr int kBuildBeforeTheFramePriority = GDK_PRIORITY_REDRAW - 10;

} // namespace

void ReportListView::classInit(void* gClass, void*) {
    GTK_WIDGET_CLASS(gClass)->focus = [](GtkWidget* widget, GtkDirectionType direction) -> gboolean {
        auto* list = dynamic_cast<ReportListView*>(Glib::wrap(widget));
        return list && list->focus_.moveFocusOn(direction);
    };
}

ReportListView::ReportListView()
    : Glib::ObjectBase("QuiverleafReportListView"), Glib::ExtraClassInit(&ReportListView::classInit),
      adjustment_(Gtk::Adjustment::create(0, 0, 0)), scrollbar_(adjustment_, Gtk::Orientation::VERTICAL) {
    // A group rather than a list: a screen reader would count the few rows built as the list's items.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    Accessibility::setName(*this, L10n::string(kAccessibleName));
    set_focusable(true);
    set_overflow(Gtk::Overflow::HIDDEN);
    add_css_class("view");
    scrollbar_.set_parent(*this);

    adjustment_->signal_value_changed().connect([this] {
        if (syncingAdjustment_) return;
        scrollToY(adjustment_->get_value());
    });

    // Watches presses and wheel turns on their way to whatever they are for, and lets every one of them through.
    auto watcher = Gtk::EventControllerLegacy::create();
    watcher->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    watcher->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
            const auto type = event->get_event_type();
            if (type == Gdk::Event::Type::BUTTON_PRESS || type == Gdk::Event::Type::TOUCH_BEGIN ||
                type == Gdk::Event::Type::SCROLL)
                userPointerOrScroll_.emit();
            return false;
        },
        false);
    add_controller(watcher);

    // The keys: a row's menu, the way between sections and between a row's controls, and the moves between rows.
    addReportListKeyControllers(*this, focused_, focus_, rowMenu_, userKey_);

    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    wheel->signal_scroll().connect(
        [this, controller = wheel.get()](double, double dy) {
            const auto unit = controller->get_unit() == Gdk::ScrollUnit::SURFACE ? ScrollDeltaUnit::pixels
                                                                                 : ScrollDeltaUnit::wheelNotches;
            scrollBy(reportScrollDistance(dy, unit, viewportHeight_));
            return true;
        },
        false);
    add_controller(wheel);

    // The focused control says where its row stands, where a screen reader reads it.
    signal_map().connect([this] { focused_.watchFocusedControl([this] { focus_.tellStopsAheadWhenIdle(); }); });
    signal_unmap().connect([this] { focused_.stopWatchingFocus(); });
    signal_destroy().connect([this] { destroyAll(); });
}

ReportListView::~ReportListView() { destroyAll(); }

void ReportListView::destroyAll() {
    if (destroyed_) return;
    destroyed_ = true;
    buildBeforeTheFrame_.disconnect();
    focused_.stopWatchingFocus();
    marginRows_.detach();
    rowMenu_.destroy();
    for (auto& [row, item] : realised_) item->unparent();
    realised_.clear();
    recycler_.clear();
    scrollbar_.unparent();
}

// Rows and heights

void ReportListView::setRows(std::shared_ptr<ReportRowSource> rows, Placement placement, bool newPlaceIsNews) {
    replaceRows(std::move(rows), placement, nullptr, newPlaceIsNews);
}

void ReportListView::setRows(std::shared_ptr<ReportRowSource> rows, const ReportPlace& place) {
    replaceRows(std::move(rows), Placement::top, &place, true);
}

std::optional<ReportPlace> ReportListView::place() const {
    if (!rows_ || topRow_ >= rowCount()) return std::nullopt;
    const auto focused = focused_.focusedRow();
    auto top = ReportRowsInSection::placeOf(*rows_, topRow_);
    if (!focused) return ReportPlace{rows_->id(topRow_), topOffset_, std::nullopt, std::nullopt, std::move(top)};
    return ReportPlace{rows_->id(topRow_), topOffset_, rows_->id(*focused),
                       ReportRowsInSection::placeOf(*rows_, *focused), std::move(top)};
}

void ReportListView::replaceRows(std::shared_ptr<ReportRowSource> rows, Placement placement, const ReportPlace* place,
                                 bool newPlaceIsNews) {
    // The rows shown, with what each shows: their widgets go to the new rows they become.
    std::vector<ReportRowMatching::ShownRow> shown;
    std::vector<ReportListItem*> shownItems;
    // The row to stand at again: the place's, or the one at the top now when the list keeps its place.
    std::string topID = place ? place->topRowID : std::string();
    focusKeeper_.keepAcrossNewRows(place, rowMenu_.openRowID());
    const bool keepsTop = !place && placement == Placement::keep && rows_ && rowCount() > 0;
    std::optional<ReportRowInSection> topInSection;
    if (rows_ && rowCount() > 0) {
        const auto& ids = rowHeights_.keys();
        if (keepsTop) {
            topID = ids[topRow_];
            topInSection = ReportRowsInSection::placeOf(*rows_, topRow_);
        }
        for (auto& [row, item] : realised_) {
            shown.push_back({row, ids[row], rows_->likeness(row)});
            shownItems.push_back(item);
        }
    }
    const auto topShown = std::ranges::find(shown, topRow_, &ReportRowMatching::ShownRow::row);
    // Where the top row stood among those shown, or past them all when it was not shown.
    const std::size_t topIndex = keepsTop ? static_cast<std::size_t>(topShown - shown.begin()) : shown.size();
    realised_.clear();
    const double previousY = rowCount() == 0 ? 0 : scrollY();

    const auto previousRows = std::exchange(rows_, std::move(rows));
    const std::size_t count = rows_ ? rows_->count() : 0;
    std::vector<std::string> newIDs(count);
    for (std::size_t row = 0; row < count; ++row) newIDs[row] = rows_->id(row);
    // Measured heights of ids seen before are kept.
    rowHeights_.setItems(std::move(newIDs), [this](std::size_t row) { return rows_->estimatedHeight(row); });
    const auto& ids = rowHeights_.keys();
    std::optional<std::size_t> sameTop;
    // A place's top row is the row saying what it said, where other rows may bear its id.
    if (place && place->topRowInSection) {
        sameTop = ReportRowsInSection::alikeRow(*rows_, ids, topID, *place->topRowInSection);
    }
    for (std::size_t row = 0; row < count && !sameTop && !topID.empty(); ++row) {
        if (ids[row] == topID) sameTop = row;
    }
    // A row on screen keeps its widget, and with it whatever the reader opened in it and the focus, as the row it
    // becomes; the widgets of rows that went go back to their kinds' spares, where the new rows may take them up.
    const auto became = ReportRowMatching::match(
        shown, {count, [this](const std::string& id) { return rows_->rowOf(id); },
                [this](std::size_t row) { return rows_->likeness(row); }});
    std::unordered_map<std::string, std::size_t> newRowOfShown;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        auto* item = shownItems[index];
        const auto row = became[index];
        if (row && item->kind() == rows_->kind(*row) && rows_->update(item->rowView(), *row)) {
            realised_.emplace(*row, item);
            newRowOfShown.emplace(shown[index].id, *row);
        } else {
            release(*item, previousRows);
        }
    }
    focusKeeper_.findAfterNewRows(ids, newRowOfShown, newPlaceIsNews);
    // Kept in place, the row at the top stays the row it became, at the same offset: a capture renames rows and its
    // rows above may be measured otherwise, so neither the old id nor the old pixel height names it.
    const auto keptTop = [&]() -> std::optional<std::size_t> {
        if (topIndex < became.size() && became[topIndex]) return became[topIndex];
        if (keepsTop && count > 0) return ReportRowsInSection::rowAt(*rows_, *topInSection);
        return std::nullopt;
    }();
    if (place && sameTop) {
        topRow_ = *sameTop;
        topOffset_ = std::max(0.0, place->offset);
    } else if (placement == Placement::top) {
        topRow_ = 0;
        topOffset_ = 0;
    } else if (keptTop) {
        topRow_ = *keptTop;
    } else if (sameTop) {
        topRow_ = *sameTop;
    } else {
        setAnchorFromY(previousY);
    }
    layoutPending_ = true;
    queue_allocate();
    // Another rendering of the page in place (a capture) rebuilds the rows in view before the next frame, once
    // what the reader did in this turn (a jump) has moved the view: widgets made or let go inside the list's
    // allocation leave its ancestors unlaid out, and the report was drawn blank until the next input. A new page's
    // first frame builds its rows as ever.
    if (keepsTop && !buildBeforeTheFrame_.connected()) {
        buildBeforeTheFrame_ = Glib::signal_idle().connect(
            [this] {
                layoutIfNeeded();
                return false;
            },
            kBuildBeforeTheFramePriority);
    }
}

std::size_t ReportListView::rowCount() const { return rowHeights().count(); }

double ReportListView::contentHeight() const { return topOf(rowCount()); }

double ReportListView::scrollY() const { return rowCount() == 0 ? 0 : topOf(topRow_) + topOffset_; }

double ReportListView::maximumScrollY() const { return std::max(0.0, contentHeight() - viewportHeight_); }

void ReportListView::setAnchorFromY(double y) {
    if (rowCount() == 0) {
        topRow_ = 0;
        topOffset_ = 0;
        return;
    }
    y = std::max(0.0, y);
    topRow_ = rowAtY(y);
    topOffset_ = std::max(0.0, y - topOf(topRow_));
}

// Geometry as the list's users see it: rows' rectangles, the anchors nested in rows

ListRect ReportListView::visibleRect() const {
    return ListRect{0, scrollY(), static_cast<double>(viewportWidth_), static_cast<double>(viewportHeight_)};
}

ListRect ReportListView::rectOfRow(std::size_t row) const {
    if (row >= rowCount()) return ListRect{0, contentHeight(), static_cast<double>(viewportWidth_), 0};
    return ListRect{0, topOf(row), static_cast<double>(viewportWidth_), heightOf(row)};
}

std::pair<std::size_t, std::size_t> ReportListView::rowsInRect(const ListRect& rect) const {
    if (rect.height <= 0) return {0, 0};
    return rowHeights().itemsIn(rect.minY(), rect.maxY());
}

bool ReportListView::isRowShown(std::size_t row, const std::string& rowID) const {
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
    return ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height};
}

std::optional<ListRect> ReportListView::expectedNestedAnchorRect(std::size_t row, const std::string& anchorID) const {
    const auto* anchors = nestedAnchors(row);
    const auto expected = anchors ? anchors->findUnbuilt(anchorID) : std::nullopt;
    if (!expected) return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(expected->holder->gobj(), const_cast<GtkWidget*>(gobj()), &bounds)) return std::nullopt;
    return ListRect{bounds.origin.x + expected->rect.origin.x, bounds.origin.y + expected->rect.origin.y + scrollY(),
                    expected->rect.size.width, expected->rect.size.height};
}

// Scrolling

void ReportListView::scrollToY(double y) {
    if (rowCount() == 0 || !std::isfinite(y)) return;
    y = std::clamp(y, 0.0, maximumScrollY());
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
    if (rect.minY() < visible.minY() || rect.height >= visible.height) {
        scrollToY(rect.minY());
    } else if (rect.maxY() > visible.maxY()) {
        scrollToY(rect.maxY() - visible.height);
    }
}

void ReportListView::scrollRowToVisible(std::size_t row) {
    if (row < rowCount()) scrollRectToVisible(rectOfRow(row));
}

// Realised rows

ReportListItem& ReportListView::realise(std::size_t row, std::map<std::size_t, ReportListItem*>& previous) {
    if (auto found = realised_.find(row); found != realised_.end()) return *found->second;
    ReportListItem* item = nullptr;
    if (auto found = previous.find(row); found != previous.end()) {
        item = found->second;
        previous.erase(found);
    } else {
        const double top = topOf(row);
        // The row's content builds what the view shows of it as it is mapped.
        const ShownPart shown{scrollY() - top, scrollY() + viewportHeight_ - top, heightOf(row)};
        const auto kind = rows_->kind(row);
        item = recycler_.reuse(kind, [&](Gtk::Widget& rowView) { return rows_->rebind(rowView, row, shown); });
        if (!item) {
            item = Gtk::make_managed<ReportListItem>(*rows_->create(row, shown), kind);
            item->insert_before(*this, scrollbar_);
        }
        item->setSpare(false);
    }
    realised_.emplace(row, item);
    measureRow(row, *item);
    return *item;
}

ItemsAroundView ReportListView::rowsAroundView() const {
    return rowHeights().itemsAroundView(scrollY(), scrollY() + viewportHeight_, ViewMargin{kMarginRows, 0});
}

ItemsAroundView ReportListView::realiseRowsInView(std::map<std::size_t, ReportListItem*>& previous) {
    // Each row is measured as it is built, before the next is chosen: a row taller than its estimate pushes the
    // rows after it out of view, and one shorter brings more in. The top row comes first: the way into it is into
    // its drawn height, and its estimate (a capture's renamed row has only that) may be less, which would put the
    // rows after it at the top.
    if (rowCount() > 0) realise(topRow_, previous);
    for (;;) {
        const auto around = rowsAroundView();
        std::size_t row = around.shown.first;
        while (row < around.shown.end && realised_.contains(row)) ++row;
        if (row == around.shown.end) return around;
        realise(row, previous);
    }
}

void ReportListView::realiseMarginRows(const ItemsAroundView& around,
                                       std::map<std::size_t, ReportListItem*>& previous) {
    for (std::size_t row = around.withMargin.first; row < around.withMargin.end; ++row) {
        if (previous.contains(row)) realise(row, previous);
    }
    const auto isBuilt = [this](std::size_t row) { return realised_.contains(row); };
    if (newMarginRows_ > 0) {
        if (const auto next = rowHeights().nextToBuild(around, isBuilt)) {
            --newMarginRows_;
            realise(*next, previous);
        }
    }
    marginRowsWanted_ = rowHeights().nextToBuild(around, isBuilt).has_value();
}

void ReportListView::layOutWithAMarginRow() {
    newMarginRows_ = 1;
    layoutPending_ = true;
    queue_allocate();
}

void ReportListView::measureRow(std::size_t row, ReportListItem& item) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    item.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    item.minimumWidth = minimum;
    item.measure(Gtk::Orientation::VERTICAL, std::max(viewportWidth_, minimum), minimum, natural, minimumBaseline,
                 naturalBaseline);
    rowHeights_.setMeasured(row, natural);
}

void ReportListView::release(ReportListItem& item, std::shared_ptr<ReportRowSource> boundBy) {
    // The focus must not stay in a widget that leaves the screen or is about to show another row.
    if (focused_.focusIsInside(item)) grab_focus();
    recycler_.release(item, boundBy ? std::move(boundBy) : rows_);
}

Gtk::Widget* ReportListView::rowWidget(std::size_t row) const {
    const auto found = realised_.find(row);
    return found == realised_.end() ? nullptr : &found->second->rowView();
}

std::size_t ReportListView::rowWidgetCount() const {
    return realised_.size() + recycler_.count();
}

// Layout

Gtk::SizeRequestMode ReportListView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void ReportListView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
    // Only the scrollbar counts: the rows take whatever width they are given, so a wide row never widens the list.
    scrollbar_.measure(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        natural = std::max(natural, kNaturalWidth);
    } else {
        natural = std::max(minimum, kNaturalHeight);
    }
    minimumBaseline = naturalBaseline = -1;
}

void ReportListView::size_allocate_vfunc(int width, int height, int) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    scrollbar_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    const int scrollbarWidth = std::min(width, natural);
    viewportWidth_ = width - scrollbarWidth;
    viewportHeight_ = height;
    performLayout();
    // After the layout, which sets the adjustment the scrollbar draws.
    scrollbar_.size_allocate(Gtk::Allocation(width - scrollbarWidth, 0, scrollbarWidth, height), -1);
}

void ReportListView::layoutIfNeeded() {
    if (inLayout_ || viewportWidth_ <= 0) return;
    if (!layoutPending_) {
        // A row may have changed its size since the last layout without the frame having come round yet.
        for (const auto& [row, item] : realised_) {
            const double before = heightOf(row);
            measureRow(row, *item);
            if (heightOf(row) != before) layoutPending_ = true;
        }
    }
    if (layoutPending_) performLayout();
}

void ReportListView::performLayout() {
    if (viewportWidth_ <= 0) {
        syncAdjustment();
        return;
    }
    inLayout_ = true;
    layoutPending_ = false;
    const std::size_t count = rowCount();
    if (viewportWidth_ != measuredWidth_) {
        rowHeights_.forgetMeasurements();
        measuredWidth_ = viewportWidth_;
    }

    // The row with the focus stays built wherever it scrolls, so the focus never leaves with it; so does the row
    // that is to take the focus back.
    const std::optional<std::size_t> kept = focusKeeper_.rowToKeepBuilt();
    auto previous = std::move(realised_);
    realised_.clear();
    // Rows that will surely be off screen give their widgets up first, so the rows coming in can take them: all of
    // them after a jump.
    if (count > 0) {
        topRow_ = std::min(topRow_, count - 1);
        const auto around = rowsAroundView();
        for (auto it = previous.begin(); it != previous.end();) {
            if (!around.withMargin.contains(it->first) && it->first != kept) {
                release(*it->second);
                it = previous.erase(it);
            } else {
                ++it;
            }
        }
    }

    ItemsAroundView around;
    marginRowsWanted_ = false;
    for (int pass = 1; count > 0; ++pass) {
        topRow_ = std::min(topRow_, count - 1);
        around = realiseRowsInView(previous);
        if (topOffset_ >= heightOf(topRow_) && topRow_ + 1 < count) {
            // The top row shrank below the offset into it: the next row is the top row now.
            setAnchorFromY(scrollY());
            continue;
        }
        realiseMarginRows(around, previous);

        const double y = scrollY();
        const double clamped = std::min(y, maximumScrollY());
        if (clamped == y) break;
        if (pass == kMaximumLayoutPasses) {
            // Settles on the next layout.
            layoutPending_ = true;
            break;
        }
        setAnchorFromY(clamped);
    }

    if (kept) realise(*kept, previous);
    for (auto& [row, item] : previous) release(*item);
    for (auto it = realised_.begin(); it != realised_.end();) {
        if (!around.withMargin.contains(it->first) && it->first != kept) {
            release(*it->second);
            it = realised_.erase(it);
        } else {
            ++it;
        }
    }

    // The adjustment first: rows that follow the scroll through it ask for their layout now, while the rows are
    // still to be allocated, not after, when nothing would allocate them before the frame is drawn.
    syncAdjustment();
    const double y = scrollY();
    for (auto& [row, item] : realised_) {
        const int top = static_cast<int>(std::lround(topOf(row) - y));
        item->size_allocate(Gtk::Allocation(0, top, std::max(viewportWidth_, item->minimumWidth),
                                            static_cast<int>(std::lround(heightOf(row)))),
                               -1);
        item->setPosition(row + 1, count);
    }
    rowMenu_.present();
    focus_.restoreFocus(kept, rowMenu_.openRowID().has_value());
    // Rows built since the focus came, the margin's one a frame, hold stops a key may come to next.
    if (focused_.focusedRow()) focus_.tellStopsAheadWhenIdle();
    newMarginRows_ = 0;
    // After the frame is drawn, a frame whose layout builds one margin row. The list asks for its layout from
    // within that frame's, never between frames: a widget waiting for its allocation draws nothing.
    if (marginRowsWanted_) marginRows_.requestInALaterFrame(*this);
    inLayout_ = false;
    if (layoutPending_) queue_allocate();
    queue_draw();
    geometryChanged_.emit();
}

void ReportListView::syncAdjustment() {
    syncingAdjustment_ = true;
    const double page = std::max(viewportHeight_, 0);
    adjustment_->configure(scrollY(), 0, std::max(contentHeight(), page), std::pow(std::max(page, 1.0), 2.0 / 3.0),
                           page * 0.9, page);
    syncingAdjustment_ = false;
}

// Rows measured on the way in may push a row brought in from below further down: bring it in again until it stays.
void ReportListView::bringRowIntoView(std::size_t row) {
    for (int attempt = 0; attempt < kMaximumLayoutPasses; ++attempt) {
        const double before = scrollY();
        scrollRowToVisible(row);
        layoutIfNeeded();
        if (scrollY() == before) break;
    }
}

} // namespace quiverleaf
