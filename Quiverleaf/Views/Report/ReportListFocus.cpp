#include "Quiverleaf/Views/Report/ReportListFocus.h"

#include <gtkmm/root.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/ReportKeyMoves.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"
#include "Quiverleaf/Views/Report/ReportListView.h"
#include "Quiverleaf/Views/Report/ReportRowLines.h"
#include "Quiverleaf/Views/Report/ReportRowWrapper.h"

namespace quiverleaf {

namespace {

// Only fields keep their arrows: a row's text is read, not edited, and its caret would hold the reader in place.
bool takesArrowKeys(Gtk::Widget& widget) { return GTK_IS_EDITABLE(widget.gobj()) || GTK_IS_TEXT_VIEW(widget.gobj()); }

// The stops Up and Down read a row by, in order: its main controls, when it holds a reading stop among them; none
// otherwise, and the keys then go from row to row.
std::vector<Gtk::Widget*> readingOrder(ReportRowWrapper& wrapper) {
    auto stops = wrapper.controls();
    std::erase_if(stops, [](Gtk::Widget* control) { return Accessibility::isSecondary(*control); });
    if (std::none_of(stops.begin(), stops.end(), [](Gtk::Widget* stop) { return Accessibility::isReadingStop(*stop); }))
        stops.clear();
    return stops;
}

// Where a row whose id went stands among the new rows: as far into its section as it was, when the section stays;
// at its old place otherwise. Section rows keep their ids, while the ids of rows drawn from the page's nodes may
// all shift, or pass to other content, when the page's document changes. None when it was not among the old rows.
std::optional<std::size_t> rowInPlaceOf(const std::string& id, const ReportListRows& oldRows,
                                        const ReportListRows& newRows,
                                        const std::unordered_map<std::string_view, std::size_t>& newRowOf) {
    std::optional<std::size_t> stood;
    for (std::size_t row = 0; row < oldRows.count() && !stood; ++row) {
        if (oldRows.id(row) == id) stood = row;
    }
    if (!stood || newRows.count() == 0) return std::nullopt;
    std::size_t target = *stood;
    std::size_t sectionEnd = newRows.count();
    for (std::size_t row = *stood + 1; row-- > 0;) {
        if (!oldRows.startsSection(row)) continue;
        const auto found = newRowOf.find(oldRows.id(row));
        if (found == newRowOf.end()) continue;
        target = found->second + (*stood - row);
        for (sectionEnd = found->second + 1; sectionEnd < newRows.count(); ++sectionEnd) {
            if (newRows.startsSection(sectionEnd)) break;
        }
        break;
    }
    return std::min(target, sectionEnd - 1);
}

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

Gdk::ModifierType reportKeyModifiers(Gdk::ModifierType state) {
    return state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK);
}

ReportListFocus::ReportListFocus(ReportListView& list) : list_(list) {}

ReportListFocus::~ReportListFocus() { stopWatchingFocus(); }

double ReportListFocus::scrollY() const { return list_.visibleRect().minY(); }

void ReportListFocus::watchFocusedControl() {
    watchedRoot_ = GTK_WIDGET(list_.get_root()->gobj());
    focusWatch_ = g_signal_connect(watchedRoot_, "notify::focus-widget",
                                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer focus) {
                                       static_cast<ReportListFocus*>(focus)->placeFocusedControl();
                                   }),
                                   this);
}

void ReportListFocus::stopWatchingFocus() {
    if (focusWatch_) g_signal_handler_disconnect(watchedRoot_, focusWatch_);
    focusWatch_ = 0;
    watchedRoot_ = nullptr;
}

void ReportListFocus::placeFocusedControl() {
    auto* root = list_.get_root();
    if (!root) return;
    if (root->get_focus() != &list_) listStandsFor_.reset();
    const auto row = focusedRow();
    auto* focus = root->get_focus();
    if (row) lastRowID_ = list_.rows()->id(*row);
    if (focus == &list_) {
        nameListFor(row);
    } else if (row && focus) {
        const auto realised = list_.realisedRows().find(*row);
        Accessibility::setPlace(*focus, realised != list_.realisedRows().end()
                                            ? realised->second->placeOf(*focus)
                                            : reportRowPositionText(*row + 1, list_.rowCount()));
    }
}

void ReportListFocus::standFor(std::size_t row) {
    listStandsFor_ = row;
    nameListFor(row);
}

void ReportListFocus::nameListFor(std::optional<std::size_t> row) {
    // The list standing for a row reads as that row's text; standing for none, it says no row's place.
    const auto realised = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
    const auto text = realised != list_.realisedRows().end() ? realised->second->text() : std::string();
    const auto name = text.empty() ? L10n::string(ReportListView::kAccessibleName) : text;
    Accessibility::setNameAndPlace(list_, name, row ? reportRowPositionText(*row + 1, list_.rowCount()) : "");
}

void ReportListFocus::returnAfterMenu(const std::string& rowID, std::optional<std::size_t> control) {
    // New rows that came while the menu was open have placed the row already.
    if (!pendingFocus_) {
        for (const auto& [row, wrapper] : list_.realisedRows()) {
            if (list_.rows()->id(row) != rowID) continue;
            pendingFocus_ = PendingFocus{rowID, control, row, nullptr};
            break;
        }
    }
    list_.queue_allocate();
}

// Across new rows

void ReportListFocus::keepAcrossNewRows(const ReportPlace* place) {
    // The control with the focus: if its row's widget cannot be kept, the same control of the new widget takes it.
    pendingFocus_.reset();
    const auto focused = list_.rows() ? focusedRow() : std::nullopt;
    // The new rows number anew: the row the list stands for is found again by its id.
    listStandsFor_.reset();
    if (focused && list_.realisedRows().contains(*focused)) {
        const auto controls = list_.realisedRows().at(*focused)->controls();
        auto* focus = list_.get_root()->get_focus();
        const auto at = std::find(controls.begin(), controls.end(), focus);
        pendingFocus_ = PendingFocus{list_.rows()->id(*focused), static_cast<std::size_t>(at - controls.begin()),
                                     std::nullopt, list_.rows()};
    }
    // The row whose menu is open takes the focus back once the menu closes.
    if (const auto menuRow = list_.rowActionsRowID(); menuRow && list_.rows()) {
        pendingFocus_ = PendingFocus{*menuRow, std::nullopt, std::nullopt, list_.rows()};
    }
    // Back where the reader left a row with the focus, that row takes it again while the focus is in the report.
    if (place && place->focusedRowID && focusIsInside(list_)) {
        pendingFocus_ = PendingFocus{*place->focusedRowID, 0, std::nullopt, list_.rows()};
    }
}

void ReportListFocus::findAfterNewRows(const std::vector<std::string>& ids) {
    findPendingFocus(ids);
    rowsReplaced_ = true;
    // The list keeps the focus for none of the new rows: it says no place among the rows that went.
    auto* root = list_.get_root();
    if (!pendingFocus_ && root && root->get_focus() == &list_) nameListFor(std::nullopt);
}

void ReportListFocus::findPendingFocus(const std::vector<std::string>& ids) {
    if (!pendingFocus_) return;
    const auto oldRows = std::move(pendingFocus_->oldRows);
    std::unordered_map<std::string_view, std::size_t> newRowOf;
    for (std::size_t row = 0; row < ids.size(); ++row) newRowOf.try_emplace(ids[row], row);
    if (const auto found = newRowOf.find(pendingFocus_->rowID); found != newRowOf.end()) {
        pendingFocus_->row = found->second;
    } else if (oldRows && list_.rows()) {
        // A capture's rows may name the same content anew: the row standing in its place takes the focus, on a
        // control of its own rather than the bare list.
        pendingFocus_->row = rowInPlaceOf(pendingFocus_->rowID, *oldRows, *list_.rows(), newRowOf);
        pendingFocus_->control.reset();
    }
    // A kept widget kept its focus.
    if (!pendingFocus_->row || focusedRow()) pendingFocus_.reset();
}

std::optional<std::size_t> ReportListFocus::rowToKeepBuilt() const {
    std::optional<std::size_t> kept = focusedRow();
    if (!kept && pendingFocus_ && pendingFocus_->row && *pendingFocus_->row < list_.rowCount())
        kept = pendingFocus_->row;
    return kept;
}

void ReportListFocus::restoreFocus(std::optional<std::size_t> kept) {
    // Not while the row's menu is open: the menu keeps the focus until it closes.
    if (list_.rowActionsRowID()) return;
    if (pendingFocus_ && kept && pendingFocus_->row == kept) {
        auto& wrapper = *list_.realisedRows().at(*kept);
        const auto controls = wrapper.controls();
        if (pendingFocus_->control && !controls.empty()) {
            auto* control = controls[std::min(*pendingFocus_->control, controls.size() - 1)];
            wrapper.placeStops(control);
            control->grab_focus();
        } else {
            // Another row than the one that had the focus: its first stop, as the keys would reach it.
            focusFirstStop(*kept, wrapper);
        }
        pendingFocus_.reset();
        // Where the reader is: a row returned to may lie outside the place the view shows.
        revealFocus();
    }
    // The focus kept through new rows says where its row stands among them.
    if (std::exchange(rowsReplaced_, false)) placeFocusedControl();
}

// Moves

bool ReportListFocus::focusIsInside(const Gtk::Widget& widget) const {
    auto* root = list_.get_root();
    if (!root) return false;
    auto* focus = root->get_focus();
    return focus && (focus == &widget || focus->is_ancestor(const_cast<Gtk::Widget&>(widget)));
}

bool ReportListFocus::focusIsInMenu() const {
    auto* root = list_.get_root();
    for (auto* widget = root ? root->get_focus() : nullptr; widget && widget != &list_; widget = widget->get_parent()) {
        if (GTK_IS_POPOVER(widget->gobj())) return true;
    }
    return false;
}

std::optional<std::size_t> ReportListFocus::focusedRow() const {
    for (const auto& [row, wrapper] : list_.realisedRows()) {
        if (focusIsInside(*wrapper)) return row;
    }
    auto* root = list_.get_root();
    if (listStandsFor_ && *listStandsFor_ < list_.rowCount() && root && root->get_focus() == &list_)
        return listStandsFor_;
    return std::nullopt;
}

bool ReportListFocus::focusFirstControl(ReportRowWrapper& wrapper) {
    // A row read stop by stop starts at its first, which Tab's way into the row would pass by: GTK moves the focus
    // into a box's children, never onto the box.
    if (const auto stops = readingOrder(wrapper); !stops.empty()) {
        wrapper.placeStops(stops.front());
        return stops.front()->grab_focus();
    }
    return focusNextControl(wrapper, GTK_DIR_TAB_FORWARD);
}

bool ReportListFocus::focusFirstStop(std::size_t row, ReportRowWrapper& wrapper) {
    if (focusFirstControl(wrapper)) return true;
    // A row of text alone: the list keeps the focus and stands for the row, which the keys move on from. Named
    // for the row before the focus comes, so the focus brings the row's name and nothing else follows it.
    standFor(row);
    const bool focused = list_.grab_focus();
    placeFocusedControl();
    return focused;
}

bool ReportListFocus::focusRow(std::size_t row) {
    if (row >= list_.rowCount()) return false;
    list_.bringRowIntoView(row);
    const auto& realised = list_.realisedRows();
    const auto found = realised.find(row);
    if (found == realised.end()) return false;
    if (focusIsInside(*found->second)) return true;
    if (!focusFirstStop(row, *found->second)) return false;
    revealFocus();
    return true;
}

// Keys a row's own widgets would otherwise take: the way between sections and between its controls.
bool ReportListFocus::takeRowKey(unsigned keyval, Gdk::ModifierType state) {
    const auto modifiers = reportKeyModifiers(state);
    const auto key = reportNavigationKey(keyval);
    if (modifiers == Gdk::ModifierType::CONTROL_MASK &&
        (key == ReportNavigationKey::up || key == ReportNavigationKey::down))
        return focusSection(key == ReportNavigationKey::down);
    // A row read stop by stop keeps Up and Down for its stops, also from a grid of controls that would take them.
    if (modifiers == Gdk::ModifierType{} && (key == ReportNavigationKey::up || key == ReportNavigationKey::down)) {
        const auto row = focusedRow();
        auto* root = list_.get_root();
        auto* focus = root ? root->get_focus() : nullptr;
        const auto found = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
        if (!focus || takesArrowKeys(*focus) || found == list_.realisedRows().end() ||
            readingOrder(*found->second).empty())
            return false;
        moveFocus(key);
        return true;
    }
    if (modifiers == Gdk::ModifierType{} && (key == ReportNavigationKey::left || key == ReportNavigationKey::right ||
                                             key == ReportNavigationKey::home || key == ReportNavigationKey::end)) {
        auto* root = list_.get_root();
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

bool ReportListFocus::focusInView() {
    list_.layoutIfNeeded();
    const auto [first, end] = list_.rowsInRect(list_.visibleRect());
    const auto& realised = list_.realisedRows();
    for (std::size_t row = first; row < end; ++row) {
        const auto found = realised.find(row);
        if (found == realised.end() || !list_.rows()->isStop(row)) continue;
        if (focusIsInside(*found->second)) return true;
        if (focusFirstControl(*found->second)) {
            revealFocus();
            return true;
        }
    }
    if (first < end) standFor(first);
    const bool focused = list_.grab_focus();
    placeFocusedControl();
    return focused;
}

bool ReportListFocus::focusNextControl(ReportRowWrapper& wrapper, GtkDirectionType direction) {
    // Secondary actions are passed over, so Tab stops once per link or control; a row with nothing else keeps them
    // as stops, or they could not be reached at all.
    const auto controls = wrapper.controls();
    const bool hasMain = std::any_of(controls.begin(), controls.end(),
                                     [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
    // Passed over without being focused on the way, or each would be announced as the focus moves through it.
    std::vector<Gtk::Widget*> passedOver;
    auto* focused = list_.get_root()->get_focus();
    const auto passOver = [&](Gtk::Widget& widget) {
        if (&widget == focused) return;
        widget.set_can_focus(false);
        passedOver.push_back(&widget);
    };
    if (hasMain) {
        for (auto* control : controls) {
            if (Accessibility::isSecondary(*control)) passOver(*control);
        }
    }
    // A row with controls is read through them: its labels, selectable as they may be, are no stops. A row without
    // any is read where its labels stand.
    if (!controls.empty()) {
        for (auto* label : wrapper.focusableLabels()) passOver(*label);
    }
    wrapper.placeStops();
    bool moved = false;
    while (!moved && wrapper.child_focus(static_cast<Gtk::DirectionType>(direction))) {
        auto* focus = list_.get_root()->get_focus();
        moved = !hasMain || !focus || !Accessibility::isSecondary(*focus);
    }
    for (auto* control : passedOver) control->set_can_focus(true);
    return moved;
}

bool ReportListFocus::moveWithinRow(std::size_t row, bool forward) {
    const auto& realised = list_.realisedRows();
    const auto found = realised.find(row);
    if (found == realised.end()) return false;
    const auto controls = found->second->controls();
    auto* focus = list_.get_root()->get_focus();
    const auto at = std::find(controls.begin(), controls.end(), focus);
    if (at == controls.end()) return false;
    // At either end the focus stays: the arrows never leave the row.
    if (forward && at + 1 != controls.end()) (*(at + 1))->grab_focus();
    if (!forward && at != controls.begin()) (*(at - 1))->grab_focus();
    revealFocus();
    return true;
}

bool ReportListFocus::focusSection(bool forward) {
    const std::size_t count = list_.rowCount();
    if (count == 0) return false;
    const auto focused = focusedRow();
    const std::size_t current = focused.value_or(list_.rowHeights().itemAt(scrollY()));
    auto* root = list_.get_root();
    auto* focusBefore = root ? root->get_focus() : nullptr;
    const auto& rows = *list_.rows();
    const auto startsSection = [&rows](std::size_t row) { return rows.startsSection(row); };
    const auto target = sectionMoveTarget(current, forward, count, startsSection);
    if (!target) return true;
    landOnSection(*target);
    // A section whose first control lies below its start lands there, where the focus already was: back once more.
    if (!forward && focused && root && root->get_focus() == focusBefore) {
        if (const auto before = sectionMoveTarget(*target, false, count, startsSection)) landOnSection(*before);
    }
    return true;
}

void ReportListFocus::landOnSection(std::size_t target) {
    const auto& heights = list_.rowHeights();
    list_.scrollToY(heights.start(target));
    list_.layoutIfNeeded();
    // The section's first control takes the focus; a section of text alone leaves it on the list.
    const auto next = list_.rows()->count();
    const auto& realised = list_.realisedRows();
    for (std::size_t row = target; row < next; ++row) {
        if (row > target && list_.rows()->startsSection(row)) break;
        list_.bringRowIntoView(row);
        const auto found = realised.find(row);
        if (found == realised.end()) break;
        if (focusIsInside(*found->second) || focusFirstControl(*found->second)) {
            list_.scrollToY(heights.start(target));
            list_.layoutIfNeeded();
            return;
        }
        if (heights.start(row) > heights.start(target) + list_.visibleRect().height) break;
    }
    standFor(target);
    list_.grab_focus();
    placeFocusedControl();
    list_.scrollToY(heights.start(target));
    list_.layoutIfNeeded();
}

bool ReportListFocus::moveFocusOn(GtkDirectionType direction) {
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    const std::size_t count = list_.rowCount();
    // A text's caret at its end hands the arrow on: the row's next control.
    if (direction == GTK_DIR_LEFT || direction == GTK_DIR_RIGHT) {
        if (const auto row = focusedRow()) return moveWithinRow(*row, direction == GTK_DIR_RIGHT);
    }
    // Before its first layout the list has no rows to offer.
    const auto visible = list_.visibleRect();
    const bool rowsToOffer = count > 0 && visible.width > 0 && visible.height > 0;
    // An arrow from outside (Down from the find field) comes to the rows in view, not to the bare list.
    if (!forward && direction != GTK_DIR_TAB_BACKWARD && rowsToOffer && !focusIsInside(list_)) return focusInView();
    if ((!forward && direction != GTK_DIR_TAB_BACKWARD) || !rowsToOffer) {
        auto* parentClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(list_.gobj())));
        return parentClass->focus(list_.gobj(), direction);
    }
    // Only the rows around the screen are built, so Tab builds the next row itself when it leaves the last one.
    const auto& realised = list_.realisedRows();
    const auto current = focusedRow();
    std::size_t next = 0;
    if (current) {
        if (realised.contains(*current) && focusNextControl(*realised.at(*current), direction)) {
            revealFocus();
            return true;
        }
        if (forward ? *current + 1 >= count : *current == 0) return false;
        next = forward ? *current + 1 : *current - 1;
    } else if (list_.has_focus() && !forward) {
        return false;
    } else {
        // Coming in, at the edge of what the reader sees.
        const auto [first, end] = list_.rowsInRect(visible);
        next = forward || end == 0 ? first : end - 1;
    }
    for (std::size_t row = next;; row = forward ? row + 1 : row - 1) {
        // A row with nothing of its own to read is passed over; the row it holds offers its markup.
        if (list_.rows()->isStop(row)) {
            list_.bringRowIntoView(row);
            const auto found = realised.find(row);
            if (found == realised.end()) return false;
            if (focusNextControl(*found->second, direction)) {
                revealFocus();
                return true;
            }
        }
        if (forward ? row + 1 >= count : row == 0) return false;
    }
}

void ReportListFocus::revealFocus() {
    auto* root = list_.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(list_)) return;
    list_.layoutIfNeeded();
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(focus->gobj(), list_.gobj(), &bounds)) return;
    list_.scrollRectToVisible(
        ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height});
    list_.layoutIfNeeded();
}

bool ReportListFocus::moveThroughStops(bool forward) {
    const auto row = focusedRow();
    const auto found = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
    if (found == list_.realisedRows().end()) return false;
    const auto stops = readingOrder(*found->second);
    auto* focus = list_.get_root()->get_focus();
    // The stop with the focus, else the innermost holding it: a stop may lie inside another, as what an open
    // disclosure shows lies inside the disclosure.
    auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end() && focus) {
        const auto holder = std::find_if(stops.rbegin(), stops.rend(),
                                         [focus](Gtk::Widget* stop) { return focus->is_ancestor(*stop); });
        at = holder == stops.rend() ? stops.end() : std::prev(holder.base());
    }
    if (at == stops.end()) return false;
    // The next stop that takes the focus: a control may hand it on to a part of its own, or refuse it.
    auto* root = list_.get_root();
    while (forward ? at + 1 != stops.end() : at != stops.begin()) {
        at = forward ? at + 1 : at - 1;
        found->second->placeStops(*at);
        if ((*at)->grab_focus() && root->get_focus() != focus) {
            revealFocus();
            return true;
        }
    }
    return false;
}

bool ReportListFocus::focusLastStop(std::size_t row) {
    list_.bringRowIntoView(row);
    const auto found = list_.realisedRows().find(row);
    if (found == list_.realisedRows().end()) return false;
    const auto stops = readingOrder(*found->second);
    if (stops.empty()) return false;
    found->second->placeStops(stops.back());
    stops.back()->grab_focus();
    revealFocus();
    return true;
}

void ReportListFocus::moveFocus(ReportNavigationKey key) {
    const bool vertical = key == ReportNavigationKey::up || key == ReportNavigationKey::down;
    if (vertical && moveAmongLines(key == ReportNavigationKey::down)) return;
    if (vertical && moveThroughStops(key == ReportNavigationKey::down)) return;
    const auto current = focusedRow();
    auto target = keyMoveTarget(key, list_.rowHeights(), current, scrollY(), list_.visibleRect().height);
    if (!target) return;
    const auto& rows = *list_.rows();
    target = readingStopNear(*target, movesForward(key), rows.count(),
                             [&rows](std::size_t row) { return rows.isStop(row); });
    // Up into a row read line by line comes to its last line, the one just above;
    // Up into a row read stop by stop comes to its last stop.
    if (key == ReportNavigationKey::up && current && *target < *current &&
        (focusLastLine(*target) || focusLastStop(*target)))
        return;
    focusRow(*target);
}

bool ReportListFocus::moveAmongLines(bool forward) {
    const auto row = focusedRow();
    const auto found = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
    if (found == list_.realisedRows().end()) return false;
    auto& wrapper = *found->second;
    auto* lines = wrapper.lines();
    auto* focus = list_.get_root()->get_focus();
    if (!lines || lines->lineCount() == 0 || !focus || focus == &list_) return false;
    const auto at = lines->lineOf(*focus);
    if (forward) {
        // From the table's first stop, or a stop inside a line, on to the next line.
        const std::size_t next = at ? *at + 1 : 0;
        return next < lines->lineCount() && focusLine(wrapper, next);
    }
    if (!at) return false;
    if (*at > 0) return focusLine(wrapper, *at - 1);
    // Above the first line: the row's first stop, which says what the lines are, unless that is the line.
    const auto controls = wrapper.controls();
    if (controls.empty() || controls.front() == focus || lines->lineOf(*controls.front())) return false;
    focusStop(wrapper, *controls.front());
    return true;
}

bool ReportListFocus::focusLastLine(std::size_t row) {
    if (row >= list_.rowCount()) return false;
    list_.bringRowIntoView(row);
    const auto found = list_.realisedRows().find(row);
    if (found == list_.realisedRows().end()) return false;
    auto* lines = found->second->lines();
    return lines && lines->lineCount() > 0 && focusLine(*found->second, lines->lineCount() - 1);
}

bool ReportListFocus::focusLine(ReportRowWrapper& wrapper, std::size_t index) {
    auto* line = wrapper.lines()->line(index);
    if (!line) return false;
    focusStop(wrapper, *line);
    return true;
}

void ReportListFocus::focusStop(ReportRowWrapper& wrapper, Gtk::Widget& stop) {
    Accessibility::setPlace(stop, wrapper.placeOf(stop));
    Accessibility::tellNow(stop);
    stop.grab_focus();
    // A line built just now out of view is placed by a layout before it can be brought into view.
    list_.layOutNow();
    revealFocus();
}

} // namespace quiverleaf
