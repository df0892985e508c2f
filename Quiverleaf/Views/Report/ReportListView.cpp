#include "Quiverleaf/Views/Report/ReportListView.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/button.h>
#include <gtkmm/popovermenu.h>
#include <giomm/menu.h>
#include <glibmm/main.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/root.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Report/ReportScrollDistance.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"

namespace quiverleaf {

namespace {

constexpr const char* kAccessibleLabel = "Website report";
constexpr const char* kRowStyleClass = "report-list-row";
constexpr const char* kRowActionsGroup = "report-row";
constexpr const char* kRowActionName = "secondary";

constexpr const char* kRowPositionFormat = "Row %lld of %lld";

std::string rowPositionText(std::size_t position, std::size_t count) {
    return localizedFormat(kRowPositionFormat, {position, count});
}

// The controls of a row as Tab meets them, secondary ones included.
void collectControls(Gtk::Widget& widget, std::vector<Gtk::Widget*>& controls) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible() || !child->get_child_visible()) continue;
        if (child->get_focusable() && child->get_can_focus() && child->is_sensitive()) controls.push_back(child);
        collectControls(*child, controls);
    }
}

std::vector<Gtk::Widget*> controlsOf(Gtk::Widget& row) {
    std::vector<Gtk::Widget*> controls;
    collectControls(row, controls);
    return controls;
}

// Only fields keep their arrows: a row's text is read, not edited, and its caret would hold the reader in place.
bool takesArrowKeys(Gtk::Widget& widget) { return GTK_IS_EDITABLE(widget.gobj()) || GTK_IS_TEXT_VIEW(widget.gobj()); }
// Without a size from its container the list asks for this much.
constexpr int kNaturalWidth = 480;
constexpr int kNaturalHeight = 400;
// Clamping at the end of the list may realise rows whose real heights move the end again; a few passes settle it.
constexpr int kMaximumLayoutPasses = 8;

} // namespace

ReportNavigationKey reportNavigationKey(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return ReportNavigationKey::home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return ReportNavigationKey::end;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return ReportNavigationKey::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return ReportNavigationKey::pageDown;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return ReportNavigationKey::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return ReportNavigationKey::right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return ReportNavigationKey::up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return ReportNavigationKey::down;
    default: return ReportNavigationKey::other;
    }
}

// The list item around one row's widget: it carries the row's id as an anchor, takes the focus for the row and
// gives the row the list's full width even when the widget could do with less.
class ReportListView::RowWrapper final : public Gtk::Widget {
public:
    RowWrapper(Gtk::Widget& content, std::string kind) : content_(content), kind_(std::move(kind)) {
        g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST_ITEM, nullptr);
        // Not a stop of its own: Tab goes straight to the row's controls, and a row of text alone is read in place.
        add_css_class(kRowStyleClass);
        content_.set_parent(*this);
        // A managed wrapper is finalised by GTK before its C++ destructor runs, so the content goes at dispose.
        signal_destroy().connect([this] { releaseContent(); });
    }
    ~RowWrapper() override { releaseContent(); }

    Gtk::Widget& content() { return content_; }
    // A spare is neither drawn nor offered to assistive technologies, whose users would meet stale rows.
    void setSpare(bool spare) {
        set_child_visible(!spare);
        Accessibility::setHidden(*this, spare);
    }
    const std::string& kind() const { return kind_; }
    // "Row 3 of 850", rows not built counted.
    void setPosition(std::size_t position, std::size_t count) {
        if (position == position_ && count == count_) return;
        position_ = position;
        count_ = count;
        Accessibility::setPosition(*this, position, count);
        // GTK 4.8 keeps the place to itself on the accessibility bus: the description says it too.
        Accessibility::setDescription(*this, rowPositionText(position, count));
    }
    int minimumWidth = 0;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        content_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        content_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    }

private:
    void releaseContent() {
        if (!released_) content_.unparent();
        released_ = true;
    }

    Gtk::Widget& content_;
    std::string kind_;
    bool released_ = false;
    std::size_t position_ = 0;
    std::size_t count_ = 0;
};

void ReportListView::classInit(void* gClass, void*) {
    GTK_WIDGET_CLASS(gClass)->focus = [](GtkWidget* widget, GtkDirectionType direction) -> gboolean {
        auto* list = dynamic_cast<ReportListView*>(Glib::wrap(widget));
        return list && list->moveFocusOn(direction);
    };
}

ReportListView::ReportListView()
    : Glib::ObjectBase("QuiverleafReportListView"), Glib::ExtraClassInit(&ReportListView::classInit),
      adjustment_(Gtk::Adjustment::create(0, 0, 0)), scrollbar_(adjustment_, Gtk::Orientation::VERTICAL) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST, nullptr);
    Accessibility::setName(*this, L10n::string(kAccessibleLabel));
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

    auto keyWatcher = Gtk::EventControllerKey::create();
    keyWatcher->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keyWatcher->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            userKey_.emit(reportNavigationKey(keyval));
            return takeRowKey(keyval, state);
        },
        false);
    add_controller(keyWatcher);

    auto rowActions = Gio::SimpleActionGroup::create();
    rowActions->add_action_with_parameter(kRowActionName, Glib::Variant<int>::variant_type(),
                                          [this](const Glib::VariantBase& parameter) {
                                              const auto index = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get();
                                              activateRowAction(static_cast<std::size_t>(index));
                                          });
    insert_action_group(kRowActionsGroup, rowActions);

    // The moves themselves come last, so a row's own widgets (a text field, a nested list) keep their keys.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            const auto key = reportNavigationKey(keyval);
            if (key == ReportNavigationKey::other || key == ReportNavigationKey::left ||
                key == ReportNavigationKey::right)
                return false;
            moveFocus(key);
            return true;
        },
        false);
    add_controller(keys);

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
    signal_map().connect([this] {
        watchedRoot_ = GTK_WIDGET(get_root()->gobj());
        focusWatch_ = g_signal_connect(watchedRoot_, "notify::focus-widget",
                                       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer list) {
                                           static_cast<ReportListView*>(list)->placeFocusedControl();
                                       }),
                                       this);
    });
    signal_unmap().connect([this] { stopWatchingFocus(); });
    signal_destroy().connect([this] { destroyAll(); });
}

void ReportListView::stopWatchingFocus() {
    if (focusWatch_) g_signal_handler_disconnect(watchedRoot_, focusWatch_);
    focusWatch_ = 0;
    watchedRoot_ = nullptr;
}

void ReportListView::placeFocusedControl() {
    const auto row = focusedRow();
    auto* focus = row ? get_root()->get_focus() : nullptr;
    if (focus) Accessibility::setPlaceInDescription(*focus, rowPositionText(*row + 1, rowCount()));
}

ReportListView::~ReportListView() { destroyAll(); }

void ReportListView::destroyAll() {
    if (destroyed_) return;
    destroyed_ = true;
    stopWatchingFocus();
    marginRows_.detach();
    unbindLater_.disconnect();
    if (rowActions_) rowActions_->unparent();
    rowActions_.reset();
    for (auto& [row, wrapper] : realised_) wrapper->unparent();
    realised_.clear();
    for (auto& [kind, wrappers] : spare_) {
        for (auto* wrapper : wrappers) wrapper->unparent();
    }
    spare_.clear();
    for (auto& leaving : leaving_) leaving.wrapper->unparent();
    leaving_.clear();
    scrollbar_.unparent();
}

// Rows and heights

void ReportListView::setRows(std::shared_ptr<ReportListRows> rows, Placement placement) {
    replaceRows(std::move(rows), placement, nullptr);
}

void ReportListView::setRows(std::shared_ptr<ReportListRows> rows, const ReportPlace& place) {
    replaceRows(std::move(rows), Placement::top, &place);
}

std::optional<ReportPlace> ReportListView::place() const {
    if (!rows_ || topRow_ >= rowCount()) return std::nullopt;
    const auto focused = focusedRow();
    return ReportPlace{rows_->id(topRow_), topOffset_,
                       focused ? std::optional<std::string>(rows_->id(*focused)) : std::nullopt};
}

void ReportListView::replaceRows(std::shared_ptr<ReportListRows> rows, Placement placement, const ReportPlace* place) {
    struct Kept {
        double height;
        bool measured;
    };
    std::unordered_map<std::string, Kept> kept;
    std::unordered_map<std::string, RowWrapper*> shown;
    // The row to stand at again: the place's, or the one at the top now when the list keeps its place.
    std::string topID = place ? place->topRowID : std::string();
    // The control with the focus: if its row's widget cannot be kept, the same control of the new widget takes it.
    pendingFocus_.reset();
    if (const auto focused = rows_ ? focusedRow() : std::nullopt) {
        const auto controls = controlsOf(*realised_.at(*focused));
        auto* focus = get_root()->get_focus();
        const auto at = std::find(controls.begin(), controls.end(), focus);
        pendingFocus_ = PendingFocus{rows_->id(*focused), static_cast<std::size_t>(at - controls.begin()), std::nullopt};
    }
    // Back where the reader left a row with the focus, that row takes it again while the focus is in the report.
    if (place && place->focusedRowID && focusIsInside(*this)) {
        pendingFocus_ = PendingFocus{*place->focusedRowID, 0, std::nullopt};
    }
    if (rows_ && rowHeights_.count() > 0) {
        for (std::size_t row = 0; row < rowHeights_.count(); ++row) {
            if (rowHeights_.isMeasured(row)) kept.emplace(rows_->id(row), Kept{rowHeights_.height(row), true});
        }
        if (!place && placement == Placement::keep) topID = rows_->id(topRow_);
        for (auto& [row, wrapper] : realised_) shown.emplace(rows_->id(row), wrapper);
    }
    realised_.clear();
    const double previousY = rowHeights_.count() == 0 ? 0 : scrollY();

    rows_ = std::move(rows);
    const std::size_t count = rows_ ? rows_->count() : 0;
    std::vector<std::string> ids(count);
    std::vector<double> heights(count, 0);
    for (std::size_t row = 0; row < count; ++row) {
        ids[row] = rows_->id(row);
        const auto found = kept.find(ids[row]);
        heights[row] = found != kept.end() ? found->second.height : rows_->estimatedHeight(row);
    }
    rowHeights_.assign(std::move(heights));
    std::optional<std::size_t> sameTop;
    for (std::size_t row = 0; row < count; ++row) {
        const auto& id = ids[row];
        if (auto found = kept.find(id); found != kept.end() && found->second.measured) {
            rowHeights_.setMeasured(row, found->second.height);
        }
        if (!sameTop && !topID.empty() && id == topID) sameTop = row;
        if (pendingFocus_ && !pendingFocus_->row && id == pendingFocus_->rowID) pendingFocus_->row = row;
        // A row on screen whose id stays keeps its widget, and with it whatever the reader opened in it.
        if (auto found = shown.find(id); found != shown.end()) {
            auto* wrapper = found->second;
            shown.erase(found);
            if (wrapper->kind() == rows_->kind(row) && rows_->update(wrapper->content(), row)) {
                realised_.emplace(row, wrapper);
            } else {
                release(*wrapper);
            }
        }
    }
    // The widgets of rows that went go back to their kinds' spares, where the new rows may take them up again.
    for (auto& [id, wrapper] : shown) release(*wrapper);
    // A kept widget kept its focus; a row that went leaves it with the list.
    if (pendingFocus_ && (!pendingFocus_->row || focusedRow())) pendingFocus_.reset();
    if (place && sameTop) {
        topRow_ = *sameTop;
        topOffset_ = std::max(0.0, place->offset);
    } else if (placement == Placement::top) {
        topRow_ = 0;
        topOffset_ = 0;
    } else if (sameTop) {
        topRow_ = *sameTop;
    } else {
        setAnchorFromY(previousY);
    }
    layoutPending_ = true;
    queue_allocate();
}

std::size_t ReportListView::rowCount() const { return rowHeights_.count(); }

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

// Realised rows

ReportListView::RowWrapper& ReportListView::realise(std::size_t row, std::map<std::size_t, RowWrapper*>& previous) {
    if (auto found = realised_.find(row); found != realised_.end()) return *found->second;
    RowWrapper* wrapper = nullptr;
    if (auto found = previous.find(row); found != previous.end()) {
        wrapper = found->second;
        previous.erase(found);
    } else {
        const double top = topOf(row);
        // The row's content builds what the view shows of it as it is mapped.
        const ShownPart shown{scrollY() - top, scrollY() + viewportHeight_ - top, heightOf(row)};
        const auto kind = rows_->kind(row);
        auto& spare = spare_[kind];
        if (spare.empty()) finishLeaving(kind);
        while (!wrapper && !spare.empty()) {
            auto* candidate = spare.back();
            spare.pop_back();
            if (rows_->rebind(candidate->content(), row)) {
                wrapper = candidate;
                tellShownPart(wrapper->content(), shown);
            } else {
                candidate->unparent();
            }
        }
        if (!wrapper) {
            auto* content = rows_->create(row);
            tellShownPart(*content, shown);
            wrapper = Gtk::make_managed<RowWrapper>(*content, kind);
            wrapper->insert_before(*this, scrollbar_);
        }
        wrapper->setSpare(false);
        ReaderNestedAnchor::mark(*wrapper, rows_->id(row));
    }
    realised_.emplace(row, wrapper);
    measureRow(row, *wrapper);
    return *wrapper;
}

void ReportListView::realiseMargin(std::size_t row, std::map<std::size_t, RowWrapper*>& previous) {
    if (realised_.contains(row) || previous.contains(row) || newMarginRows_ > 0) {
        if (!realised_.contains(row) && !previous.contains(row)) --newMarginRows_;
        realise(row, previous);
        return;
    }
    marginRowsWanted_ = true;
}

void ReportListView::layOutWithAMarginRow() {
    newMarginRows_ = 1;
    layoutPending_ = true;
    queue_allocate();
}

void ReportListView::measureRow(std::size_t row, RowWrapper& wrapper) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    wrapper.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    wrapper.minimumWidth = minimum;
    wrapper.measure(Gtk::Orientation::VERTICAL, std::max(viewportWidth_, minimum), minimum, natural, minimumBaseline,
                    naturalBaseline);
    rowHeights_.setMeasured(row, natural);
}

void ReportListView::release(RowWrapper& wrapper) {
    // The focus must not stay in a widget that leaves the screen or is about to show another row.
    if (focusIsInside(wrapper)) grab_focus();
    wrapper.setSpare(true);
    // Taking a row's content down costs as much as building it: after a jump, that happens in a main-loop step
    // of its own, unless a new row of the kind wants the widget first. Ahead of the next frame, so that rows
    // scrolled through never pile up while frames follow each other.
    leaving_.push_back({&wrapper, rows_});
    if (!unbindLater_.connected()) {
        unbindLater_ = Glib::signal_idle().connect(
            [this] {
                finishLeaving(std::nullopt);
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

void ReportListView::finishLeaving(const std::optional<std::string>& kind) {
    auto leaving = std::move(leaving_);
    leaving_.clear();
    for (auto& entry : leaving) {
        if (kind && entry.wrapper->kind() != *kind) {
            leaving_.push_back(std::move(entry));
            continue;
        }
        if (entry.rows) entry.rows->unbind(entry.wrapper->content());
        auto& spare = spare_[entry.wrapper->kind()];
        if (spare.size() < kMaximumSparePerKind) {
            spare.push_back(entry.wrapper);
        } else {
            entry.wrapper->unparent();
        }
    }
}

bool ReportListView::focusIsInside(const Gtk::Widget& widget) const {
    auto* root = const_cast<ReportListView*>(this)->get_root();
    if (!root) return false;
    auto* focus = root->get_focus();
    return focus && (focus == &widget || focus->is_ancestor(const_cast<Gtk::Widget&>(widget)));
}

Gtk::Widget* ReportListView::rowWidget(std::size_t row) const {
    const auto found = realised_.find(row);
    return found == realised_.end() ? nullptr : &found->second->content();
}

std::size_t ReportListView::rowWidgetCount() const {
    std::size_t count = realised_.size();
    for (const auto& [kind, wrappers] : spare_) count += wrappers.size();
    count += leaving_.size();
    return count;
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
        for (const auto& [row, wrapper] : realised_) {
            const double before = heightOf(row);
            measureRow(row, *wrapper);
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
    std::optional<std::size_t> kept = focusedRow();
    if (!kept && pendingFocus_ && pendingFocus_->row && *pendingFocus_->row < count) kept = pendingFocus_->row;
    auto previous = std::move(realised_);
    realised_.clear();
    if (!previous.empty() && (topRow_ + kMarginRows < previous.begin()->first ||
                              topRow_ > previous.rbegin()->first + kMarginRows)) {
        // A jump: nothing on screen stays, so its widgets are free for the new rows at once.
        for (auto it = previous.begin(); it != previous.end();) {
            if (it->first == kept) {
                ++it;
                continue;
            }
            release(*it->second);
            it = previous.erase(it);
        }
    }

    if (count > 0) {
        // Rows that will surely be off screen give their widgets up first, so the rows coming in can take them.
        topRow_ = std::min(topRow_, count - 1);
        const std::size_t firstNeeded = topRow_ > kMarginRows ? topRow_ - kMarginRows : 0;
        const std::size_t lastNeeded = rowAtY(scrollY() + viewportHeight_) + kMarginRows;
        for (auto it = previous.begin(); it != previous.end();) {
            if ((it->first < firstNeeded || it->first > lastNeeded) && it->first != kept) {
                release(*it->second);
                it = previous.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::size_t first = 0, end = 0;
    marginRowsWanted_ = false;
    for (int pass = 1; count > 0; ++pass) {
        topRow_ = std::min(topRow_, count - 1);
        first = topRow_ > kMarginRows ? topRow_ - kMarginRows : 0;
        for (std::size_t row = first; row < topRow_; ++row) realiseMargin(row, previous);
        realise(topRow_, previous);
        if (topOffset_ >= heightOf(topRow_) && topRow_ + 1 < count) {
            // The top row shrank below the offset into it: the next row is the top row now.
            setAnchorFromY(scrollY());
            continue;
        }
        double bottom = heightOf(topRow_) - topOffset_;
        end = topRow_ + 1;
        while (end < count && bottom < viewportHeight_) {
            realise(end, previous);
            bottom += heightOf(end++);
        }
        for (std::size_t extra = 0; extra < kMarginRows && end < count; ++extra) realiseMargin(end++, previous);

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
    for (auto& [row, wrapper] : previous) release(*wrapper);
    for (auto it = realised_.begin(); it != realised_.end();) {
        if ((it->first < first || it->first >= end) && it->first != kept) {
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
    for (auto& [row, wrapper] : realised_) {
        const int top = static_cast<int>(std::lround(topOf(row) - y));
        wrapper->size_allocate(Gtk::Allocation(0, top, std::max(viewportWidth_, wrapper->minimumWidth),
                                               static_cast<int>(std::lround(heightOf(row)))),
                               -1);
        wrapper->setPosition(row + 1, count);
    }
    if (rowActions_) rowActions_->present();
    if (pendingFocus_ && kept && pendingFocus_->row == kept) {
        const auto controls = controlsOf(*realised_.at(*kept));
        if (!controls.empty()) controls[std::min(pendingFocus_->control, controls.size() - 1)]->grab_focus();
        pendingFocus_.reset();
    }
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

// Geometry

ListRect ReportListView::visibleRect() const {
    return ListRect{0, scrollY(), static_cast<double>(viewportWidth_), static_cast<double>(viewportHeight_)};
}

ListRect ReportListView::rectOfRow(std::size_t row) const {
    if (row >= rowCount()) return ListRect{0, contentHeight(), static_cast<double>(viewportWidth_), 0};
    return ListRect{0, topOf(row), static_cast<double>(viewportWidth_), heightOf(row)};
}

std::pair<std::size_t, std::size_t> ReportListView::rowsInRect(const ListRect& rect) const {
    if (rect.height <= 0) return {0, 0};
    return rowHeights_.rowsIn(rect.minY(), rect.maxY());
}

bool ReportListView::isRowShown(std::size_t row, const std::string& rowID) const {
    if (layoutPending_) return false;
    const auto found = realised_.find(row);
    return found != realised_.end() && ReaderNestedAnchor::find(*found->second, rowID) != nullptr;
}

std::optional<ListRect> ReportListView::nestedAnchorRect(std::size_t row, const std::string& anchorID) const {
    const auto found = realised_.find(row);
    if (found == realised_.end()) return std::nullopt;
    auto* anchor = ReaderNestedAnchor::find(*found->second, anchorID);
    if (!anchor) return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(anchor->gobj(), const_cast<GtkWidget*>(gobj()), &bounds)) return std::nullopt;
    return ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height};
}

std::optional<ListRect> ReportListView::expectedNestedAnchorRect(std::size_t row, const std::string& anchorID) const {
    const auto found = realised_.find(row);
    if (found == realised_.end()) return std::nullopt;
    const auto expected = ReaderNestedAnchor::findUnbuilt(*found->second, anchorID);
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

// Focus

std::optional<std::size_t> ReportListView::focusedRow() const {
    for (const auto& [row, wrapper] : realised_) {
        if (focusIsInside(*wrapper)) return row;
    }
    return std::nullopt;
}

bool ReportListView::focusRow(std::size_t row) {
    if (row >= rowCount()) return false;
    bringRowIntoView(row);
    const auto found = realised_.find(row);
    if (found == realised_.end()) return false;
    if (focusIsInside(*found->second)) return true;
    if (focusNextControl(*found->second, GTK_DIR_TAB_FORWARD)) {
        revealFocus();
        return true;
    }
    // A row of text alone: the list keeps the focus, with the row in view.
    return grab_focus();
}

// Keys a row's own widgets would otherwise take: its menu, the way between sections and between its controls.
bool ReportListView::takeRowKey(unsigned keyval, Gdk::ModifierType state) {
    const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                    Gdk::ModifierType::ALT_MASK);
    if (keyval == GDK_KEY_Menu || (keyval == GDK_KEY_F10 && modifiers == Gdk::ModifierType::SHIFT_MASK))
        return showRowActions();
    const auto key = reportNavigationKey(keyval);
    if (modifiers == Gdk::ModifierType::CONTROL_MASK &&
        (key == ReportNavigationKey::up || key == ReportNavigationKey::down))
        return focusSection(key == ReportNavigationKey::down);
    if (modifiers == Gdk::ModifierType{} && (key == ReportNavigationKey::left || key == ReportNavigationKey::right ||
                                             key == ReportNavigationKey::home || key == ReportNavigationKey::end)) {
        auto* root = get_root();
        auto* focus = root ? root->get_focus() : nullptr;
        if (!focus || takesArrowKeys(*focus)) return false;
        if (key == ReportNavigationKey::home || key == ReportNavigationKey::end) {
            moveFocus(key);
            return true;
        }
        const auto row = focusedRow();
        return row && moveWithinRow(*row, key == ReportNavigationKey::right);
    }
    return false;
}

bool ReportListView::focusInView() {
    layoutIfNeeded();
    const auto [first, end] = rowsInRect(visibleRect());
    for (std::size_t row = first; row < end; ++row) {
        const auto found = realised_.find(row);
        if (found == realised_.end()) continue;
        if (focusIsInside(*found->second)) return true;
        if (focusNextControl(*found->second, GTK_DIR_TAB_FORWARD)) {
            revealFocus();
            return true;
        }
    }
    return grab_focus();
}

bool ReportListView::focusNextControl(RowWrapper& wrapper, GtkDirectionType direction) {
    // Secondary actions are passed over, so Tab stops once per link or control; a row with nothing else keeps them
    // as stops, or they could not be reached at all.
    const auto controls = controlsOf(wrapper);
    const bool hasMain = std::any_of(controls.begin(), controls.end(),
                                     [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
    // Passed over without being focused on the way, or each would be announced as the focus moves through it.
    std::vector<Gtk::Widget*> passedOver;
    auto* focused = get_root()->get_focus();
    if (hasMain) {
        for (auto* control : controls) {
            if (control == focused || !Accessibility::isSecondary(*control)) continue;
            control->set_can_focus(false);
            passedOver.push_back(control);
        }
    }
    bool moved = false;
    while (!moved && wrapper.child_focus(static_cast<Gtk::DirectionType>(direction))) {
        auto* focus = get_root()->get_focus();
        moved = !hasMain || !focus || !Accessibility::isSecondary(*focus);
    }
    for (auto* control : passedOver) control->set_can_focus(true);
    return moved;
}

bool ReportListView::moveWithinRow(std::size_t row, bool forward) {
    const auto found = realised_.find(row);
    if (found == realised_.end()) return false;
    const auto controls = controlsOf(*found->second);
    auto* focus = get_root()->get_focus();
    const auto at = std::find(controls.begin(), controls.end(), focus);
    if (at == controls.end()) return false;
    // At either end the focus stays: the arrows never leave the row.
    if (forward && at + 1 != controls.end()) (*(at + 1))->grab_focus();
    if (!forward && at != controls.begin()) (*(at - 1))->grab_focus();
    revealFocus();
    return true;
}

std::vector<Gtk::Widget*> ReportListView::rowActions(std::size_t row) const {
    std::vector<Gtk::Widget*> actions;
    const auto found = realised_.find(row);
    if (found == realised_.end()) return actions;
    for (auto* control : controlsOf(*found->second)) {
        if (Accessibility::isSecondary(*control)) actions.push_back(control);
    }
    return actions;
}

bool ReportListView::showRowActions() {
    const auto row = focusedRow();
    if (!row) return false;
    const auto actions = rowActions(*row);
    if (actions.empty()) return false;
    auto menu = Gio::Menu::create();
    for (std::size_t index = 0; index < actions.size(); ++index) {
        auto name = actions[index]->get_tooltip_text();
        if (auto* button = dynamic_cast<Gtk::Button*>(actions[index]); button && name.empty()) name = button->get_label();
        auto item = Gio::MenuItem::create(name, "");
        item->set_action_and_target(std::string(kRowActionsGroup) + "." + kRowActionName,
                                    Glib::Variant<int>::create(static_cast<int>(index)));
        menu->append_item(item);
    }
    if (!rowActions_) {
        rowActions_ = std::make_unique<Gtk::PopoverMenu>();
        rowActions_->set_parent(*this);
        rowActions_->set_has_arrow(true);
        rowActions_->set_position(Gtk::PositionType::BOTTOM);
    }
    rowActions_->set_menu_model(menu);
    rowActionsRowID_ = rows_->id(*row);
    auto* focus = get_root()->get_focus();
    graphene_rect_t bounds;
    if (focus && gtk_widget_compute_bounds(focus->gobj(), gobj(), &bounds)) {
        rowActions_->set_pointing_to(Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                                                    static_cast<int>(bounds.size.width),
                                                    static_cast<int>(bounds.size.height)));
    }
    rowActions_->popup();
    return true;
}

void ReportListView::activateRowAction(std::size_t index) {
    // The report may have been replaced while the menu was open: the action is looked up again by the row's id.
    for (const auto& [row, wrapper] : realised_) {
        if (rows_->id(row) != rowActionsRowID_) continue;
        const auto actions = rowActions(row);
        if (index < actions.size()) actions[index]->activate();
        return;
    }
}

bool ReportListView::focusSection(bool forward) {
    const std::size_t count = rowCount();
    if (count == 0) return false;
    const auto focused = focusedRow();
    const std::size_t current = focused.value_or(rowAtY(scrollY()));
    auto* root = get_root();
    auto* focusBefore = root ? root->get_focus() : nullptr;
    std::optional<std::size_t> target;
    if (forward) {
        for (std::size_t row = current + 1; row < count && !target; ++row) {
            if (rows_->startsSection(row)) target = row;
        }
    } else {
        // From inside a section, back to its own start first.
        for (std::size_t row = current; row > 0 && !target; --row) {
            if (rows_->startsSection(row - 1)) target = row - 1;
        }
    }
    if (!target) return true;
    landOnSection(*target);
    // A section whose first control lies below its start lands there, where the focus already was: back once more.
    if (!forward && focused && root && root->get_focus() == focusBefore) {
        for (std::size_t row = *target; row > 0; --row) {
            if (!rows_->startsSection(row - 1)) continue;
            landOnSection(row - 1);
            break;
        }
    }
    return true;
}

void ReportListView::landOnSection(std::size_t target) {
    scrollToY(topOf(target));
    layoutIfNeeded();
    // The section's first control takes the focus; a section of text alone leaves it on the list.
    const auto next = rows_->count();
    for (std::size_t row = target; row < next; ++row) {
        if (row > target && rows_->startsSection(row)) break;
        bringRowIntoView(row);
        const auto found = realised_.find(row);
        if (found == realised_.end()) break;
        if (focusIsInside(*found->second) || focusNextControl(*found->second, GTK_DIR_TAB_FORWARD)) {
            scrollToY(topOf(target));
            layoutIfNeeded();
            return;
        }
        if (topOf(row) > topOf(target) + viewportHeight_) break;
    }
    grab_focus();
    scrollToY(topOf(target));
    layoutIfNeeded();
    return;
}

bool ReportListView::moveFocusOn(GtkDirectionType direction) {
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    const std::size_t count = rowCount();
    // A text's caret at its end hands the arrow on: the row's next control.
    if (direction == GTK_DIR_LEFT || direction == GTK_DIR_RIGHT) {
        if (const auto row = focusedRow()) return moveWithinRow(*row, direction == GTK_DIR_RIGHT);
    }
    // Before its first layout the list has no rows to offer.
    if ((!forward && direction != GTK_DIR_TAB_BACKWARD) || count == 0 || viewportWidth_ <= 0 ||
        viewportHeight_ <= 0) {
        auto* parentClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(gobj())));
        return parentClass->focus(gobj(), direction);
    }
    // Only the rows around the screen are built, so Tab builds the next row itself when it leaves the last one.
    const auto current = focusedRow();
    std::size_t next = 0;
    if (current) {
        if (focusNextControl(*realised_.at(*current), direction)) {
            revealFocus();
            return true;
        }
        if (forward ? *current + 1 >= count : *current == 0) return false;
        next = forward ? *current + 1 : *current - 1;
    } else if (has_focus() && !forward) {
        return false;
    } else {
        // Coming in, at the edge of what the reader sees.
        const auto [first, end] = rowsInRect(visibleRect());
        next = forward || end == 0 ? first : end - 1;
    }
    for (std::size_t row = next;; row = forward ? row + 1 : row - 1) {
        bringRowIntoView(row);
        const auto found = realised_.find(row);
        if (found == realised_.end()) return false;
        if (focusNextControl(*found->second, direction)) {
            revealFocus();
            return true;
        }
        if (forward ? row + 1 >= count : row == 0) return false;
    }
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

void ReportListView::revealFocus() {
    auto* root = get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(*this)) return;
    layoutIfNeeded();
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(focus->gobj(), gobj(), &bounds)) return;
    scrollRectToVisible(ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height});
    layoutIfNeeded();
}

void ReportListView::moveFocus(ReportNavigationKey key) {
    const std::size_t count = rowCount();
    if (count == 0) return;
    const std::size_t current = focusedRow().value_or(rowAtY(scrollY()));
    const bool onRow = focusedRow().has_value();
    std::size_t target = current;
    switch (key) {
    case ReportNavigationKey::home: target = 0; break;
    case ReportNavigationKey::end: target = count - 1; break;
    case ReportNavigationKey::up: target = onRow && current > 0 ? current - 1 : current; break;
    case ReportNavigationKey::down: target = onRow ? std::min(current + 1, count - 1) : current; break;
    case ReportNavigationKey::pageUp: target = rowAtY(std::max(0.0, topOf(current) - viewportHeight_)); break;
    case ReportNavigationKey::pageDown:
        target = rowAtY(std::min(topOf(current) + viewportHeight_, std::max(0.0, contentHeight() - 1)));
        break;
    default: return;
    }
    focusRow(target);
}

} // namespace quiverleaf
