#include "Quiverleaf/Views/Report/ReportListFocus.h"

#include <algorithm>
#include <iterator>

#include <glibmm/main.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Model/Report/ReportKeyMoves.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"
#include "Quiverleaf/Views/Report/ReportKeys.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"
#include "Quiverleaf/Views/Report/ReportRowLines.h"
#include "Quiverleaf/Views/Report/ReportRowStops.h"

namespace quiverleaf {

using ReportRowStops::focusFirstControl;
using ReportRowStops::focusNextControl;
using ReportRowStops::readingOrder;
using ReportRowStops::takesArrowKeys;

ReportListFocus::ReportListFocus(ReportListHost& list, ReportFocusedRow& focused, ReportFocusKeeper& keeper)
    : list_(list), widget_(list.listWidget()), focused_(focused), keeper_(keeper) {}

ReportListFocus::~ReportListFocus() { stopsAhead_.disconnect(); }

double ReportListFocus::scrollY() const { return list_.visibleRect().minY(); }

ReportListItem* ReportListFocus::itemOf(std::optional<std::size_t> row) const {
    const auto found = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
    return found == list_.realisedRows().end() ? nullptr : found->second;
}

void ReportListFocus::restoreFocus(std::optional<std::size_t> kept, bool menuOpen) {
    if (menuOpen) return;
    if (const auto back = keeper_.takeReturn(kept)) {
        auto& item = *list_.realisedRows().at(back->row);
        const auto controls = item.controls();
        auto* control = back->control && !controls.empty() ? controls[std::min(*back->control, controls.size() - 1)]
                                                           : nullptr;
        // Told before the focus comes, the news is read once, with the control, however late a screen reader reads
        // the focus; told after, it was read with the control and again as news.
        // The list standing for a row of text alone passes the focus on to a control as it is placed: that news waits.
        auto* coming = control ? control : ReportRowStops::firstStop(item);
        auto* root = widget_.get_root();
        const auto* focus = root ? root->get_focus() : nullptr;
        if (returningNews_ && coming && coming != focus) {
            Accessibility::tellAsTheFocusComes(*coming, *returningNews_);
            returningNews_.reset();
        }
        if (control) {
            item.placeStops(control);
            control->grab_focus();
        } else {
            // Another row than the one that had the focus: its first stop, as the keys would reach it.
            focusFirstStop(back->row, item);
        }
        // Where the reader is: a row returned to may lie outside the place the view shows.
        revealFocus();
    }
    // The focus kept through new rows says where its row stands among them.
    if (const auto replaced = keeper_.takeRowsReplaced()) focused_.placeKeptFocus(replaced->placeIsNews);
}

bool ReportListFocus::focusList(std::optional<std::size_t> standsFor) {
    // Named for the row before the focus comes, so the focus brings the row's name and nothing else follows it.
    if (standsFor) focused_.standFor(*standsFor);
    const bool focused = widget_.grab_focus();
    focused_.placeFocusedControl();
    return focused;
}

bool ReportListFocus::focusFirstStop(std::size_t row, ReportListItem& item) {
    if (focusFirstControl(item)) return true;
    // A row of text alone: the list keeps the focus and stands for the row, which the keys move on from.
    return focusList(row);
}

bool ReportListFocus::focusRow(std::size_t row) {
    if (row >= list_.rowCount()) return false;
    // A row already built takes the focus before the view scrolls to it: the rows scrolled away then leave after the
    // focus is told, and a screen reader, which works through events in order, reads the row before their leaving.
    if (!itemOf(row)) list_.bringRowIntoView(row);
    auto* item = itemOf(row);
    if (!item) return false;
    const bool focusWasThere = focused_.focusIsInside(*item);
    const bool focused = focusWasThere || focusFirstStop(row, *item);
    list_.bringRowIntoView(row);
    if (!focused) return false;
    if (!focusWasThere) revealFocus();
    return true;
}

// Keys a row's own widgets would otherwise take: the way between sections and between its controls.
bool ReportListFocus::takeRowKey(unsigned keyval, Gdk::ModifierType state) {
    const auto modifiers = reportKeyModifiers(state);
    const auto key = reportNavigationKey(keyval);
    const bool vertical = key == ReportNavigationKey::up || key == ReportNavigationKey::down;
    if (modifiers == Gdk::ModifierType::CONTROL_MASK && vertical) return focusSection(key == ReportNavigationKey::down);
    if (modifiers != Gdk::ModifierType{}) return false;
    auto* focus = focused_.focusWidget();
    // A row read stop by stop keeps Up and Down for its stops, also from a grid of controls that would take them.
    // A text's caret reads it line by line, and past its last line on to the next stop.
    if (vertical) {
        auto* item = itemOf(focused_.focusedRow());
        if (!focus || Accessibility::keepsVerticalArrow(focus, key == ReportNavigationKey::down) || !item ||
            readingOrder(*item).empty())
            return false;
        moveFocus(key);
        return true;
    }
    if (key == ReportNavigationKey::left || key == ReportNavigationKey::right || key == ReportNavigationKey::home ||
        key == ReportNavigationKey::end) {
        if (!focus || takesArrowKeys(*focus)) return false;
        if (key == ReportNavigationKey::home || key == ReportNavigationKey::end) {
            moveFocus(key);
            return true;
        }
        const auto row = focused_.focusedRow();
        return row && moveWithinRow(*row, key == ReportNavigationKey::right);
    }
    return false;
}

bool ReportListFocus::focusInView(std::optional<std::size_t> from) {
    list_.layoutIfNeeded();
    auto [first, end] = list_.rowsInRect(list_.visibleRect());
    if (from && *from > first && *from < end) first = *from;
    for (std::size_t row = first; row < end; ++row) {
        auto* item = itemOf(row);
        if (!item || !list_.rows()->isStop(row)) continue;
        if (focused_.focusIsInside(*item)) return true;
        // A row of text alone, as a section's title, is read too: the reader starts where the view does.
        if (focusFirstStop(row, *item)) {
            revealFocus();
            return true;
        }
    }
    return focusList(first < end ? std::optional<std::size_t>(first) : std::nullopt);
}

bool ReportListFocus::moveWithinRow(std::size_t row, bool forward) {
    auto* item = itemOf(row);
    if (!item) return false;
    const auto controls = item->controls();
    const auto at = std::find(controls.begin(), controls.end(), focused_.focusWidget());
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
    const auto focused = focused_.focusedRow();
    const std::size_t current = focused.value_or(list_.rowHeights().itemAt(scrollY()));
    auto* focusBefore = focused_.focusWidget();
    const auto& rows = *list_.rows();
    const auto startsSection = [&rows](std::size_t row) { return rows.startsSection(row); };
    const auto target = sectionMoveTarget(current, forward, count, startsSection);
    if (!target) return true;
    landOnSection(*target);
    // A section whose first control lies below its start lands there, where the focus already was: back once more.
    if (!forward && focused && widget_.get_root() && focused_.focusWidget() == focusBefore) {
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
    for (std::size_t row = target; row < next; ++row) {
        if (row > target && list_.rows()->startsSection(row)) break;
        list_.bringRowIntoView(row);
        auto* item = itemOf(row);
        if (!item) break;
        if (focused_.focusIsInside(*item) || focusFirstControl(*item)) {
            list_.scrollToY(heights.start(target));
            list_.layoutIfNeeded();
            return;
        }
        if (heights.start(row) > heights.start(target) + list_.visibleRect().height) break;
    }
    focusList(target);
    list_.scrollToY(heights.start(target));
    list_.layoutIfNeeded();
}

bool ReportListFocus::moveFocusOn(GtkDirectionType direction) {
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    const std::size_t count = list_.rowCount();
    // A text's caret at its end hands the arrow on: the row's next control.
    if (direction == GTK_DIR_LEFT || direction == GTK_DIR_RIGHT) {
        if (const auto row = focused_.focusedRow()) return moveWithinRow(*row, direction == GTK_DIR_RIGHT);
    }
    // Before its first layout the list has no rows to offer.
    const auto visible = list_.visibleRect();
    const bool rowsToOffer = count > 0 && visible.width > 0 && visible.height > 0;
    // An arrow from outside (Down from the find field) comes to the rows in view, not to the bare list.
    if (!forward && direction != GTK_DIR_TAB_BACKWARD && rowsToOffer && !focused_.focusIsInside(widget_))
        return focusInView();
    if ((!forward && direction != GTK_DIR_TAB_BACKWARD) || !rowsToOffer) {
        auto* parentClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget_.gobj())));
        return parentClass->focus(widget_.gobj(), direction);
    }
    // Only the rows around the screen are built, so Tab builds the next row itself when it leaves the last one.
    const auto current = focused_.focusedRow();
    std::size_t next = 0;
    if (current) {
        if (auto* item = itemOf(current); item && focusNextControl(*item, direction)) {
            revealFocus();
            return true;
        }
        if (forward ? *current + 1 >= count : *current == 0) return false;
        next = forward ? *current + 1 : *current - 1;
    } else if (widget_.has_focus() && !forward) {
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
            auto* item = itemOf(row);
            if (!item) return false;
            if (focusNextControl(*item, direction)) {
                revealFocus();
                return true;
            }
        }
        if (forward ? row + 1 >= count : row == 0) return false;
    }
}

void ReportListFocus::tellStopsAheadWhenIdle() {
    if (stopsAhead_.connected()) return;
    stopsAhead_ = Glib::signal_idle().connect([this] {
        tellStopsAhead();
        return false;
    });
}

void ReportListFocus::tellStopsAhead() {
    const auto row = focused_.focusedRow();
    auto* item = itemOf(row);
    auto* focus = focused_.focusWidget();
    if (!item || !focus || focus == &widget_) return;
    // As focusStop() tells a stop, whether or not the row counts it among its controls (a heading read in place).
    const auto tell = [](ReportListItem* holder, Gtk::Widget* stop) {
        if (!holder || !stop) return;
        Accessibility::setPlace(*stop, holder->placeOf(*stop));
        Accessibility::tellBeforeFocus(*stop);
    };
    // Beside the focus in its row: its reading stops, else its controls.
    auto stops = readingOrder(*item);
    if (stops.empty()) stops = item->controls();
    if (const auto at = std::find(stops.begin(), stops.end(), focus); at != stops.end()) {
        if (at != stops.begin()) tell(item, *(at - 1));
        if (at + 1 != stops.end()) tell(item, *(at + 1));
    }
    // The rows beside it, as far as they are built: the next one's first stop, the one before's last.
    const auto& rows = *list_.rows();
    for (auto next = *row + 1; next < rows.count(); ++next) {
        auto* nextItem = itemOf(next);
        if (!nextItem) break;
        if (!rows.isStop(next)) continue;
        tell(nextItem, ReportRowStops::firstStop(*nextItem));
        break;
    }
    for (auto before = *row; before > 0; --before) {
        auto* beforeItem = itemOf(before - 1);
        if (!beforeItem) break;
        if (!rows.isStop(before - 1)) continue;
        const auto last = readingOrder(*beforeItem);
        tell(beforeItem, last.empty() ? ReportRowStops::firstStop(*beforeItem) : last.back());
        break;
    }
}

void ReportListFocus::revealFocus() {
    auto* focus = focused_.focusWidget();
    if (!focus || !focus->is_ancestor(widget_)) return;
    list_.layoutIfNeeded();
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(focus->gobj(), widget_.gobj(), &bounds)) return;
    list_.scrollRectToVisible(
        ListRect{bounds.origin.x, bounds.origin.y + scrollY(), bounds.size.width, bounds.size.height});
    list_.layoutIfNeeded();
}

bool ReportListFocus::moveThroughStops(bool forward) {
    auto* item = itemOf(focused_.focusedRow());
    if (!item) return false;
    const auto stops = readingOrder(*item);
    auto* focus = focused_.focusWidget();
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
    while (forward ? at + 1 != stops.end() : at != stops.begin()) {
        at = forward ? at + 1 : at - 1;
        item->placeStops(*at);
        if ((*at)->grab_focus() && focused_.focusWidget() != focus) {
            revealFocus();
            return true;
        }
    }
    return false;
}

bool ReportListFocus::focusLastStop(std::size_t row) {
    list_.bringRowIntoView(row);
    auto* item = itemOf(row);
    if (!item) return false;
    const auto stops = readingOrder(*item);
    if (stops.empty()) return false;
    item->placeStops(stops.back());
    stops.back()->grab_focus();
    revealFocus();
    return true;
}

void ReportListFocus::moveFocus(ReportNavigationKey key) {
    const bool vertical = key == ReportNavigationKey::up || key == ReportNavigationKey::down;
    if (vertical && moveAmongLines(key == ReportNavigationKey::down)) return;
    if (vertical && moveThroughStops(key == ReportNavigationKey::down)) return;
    const auto current = focused_.focusedRow();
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
    auto* item = itemOf(focused_.focusedRow());
    if (!item) return false;
    auto* lines = item->lines();
    auto* focus = focused_.focusWidget();
    if (!lines || lines->lineCount() == 0 || !focus || focus == &widget_) return false;
    const bool inLines = lines->lineOf(*focus).has_value();
    // From the table's first stop, which says what the lines are, Down comes to the first of them.
    if (!inLines && !forward) return false;
    if (auto* next = lines->stopBeside(inLines ? focus : nullptr, forward)) {
        focusStop(*item, *next);
        return true;
    }
    if (forward || !inLines) return false;
    // Above the first line: the row's first stop, which says what the lines are, unless that is in the lines.
    const auto controls = item->controls();
    if (controls.empty() || controls.front() == focus || lines->lineOf(*controls.front())) return false;
    focusStop(*item, *controls.front());
    return true;
}

bool ReportListFocus::focusLastLine(std::size_t row) {
    if (row >= list_.rowCount()) return false;
    list_.bringRowIntoView(row);
    auto* item = itemOf(row);
    if (!item) return false;
    auto* lines = item->lines();
    auto* last = lines && lines->lineCount() > 0 ? lines->stopBeside(nullptr, false) : nullptr;
    if (!last) return false;
    focusStop(*item, *last);
    return true;
}

void ReportListFocus::focusStop(ReportListItem& item, Gtk::Widget& stop) {
    Accessibility::setPlace(stop, item.placeOf(stop));
    Accessibility::tellBeforeFocus(stop);
    stop.grab_focus();
    // A line built just now out of view is placed by a layout before it can be brought into view.
    list_.layOutNow();
    revealFocus();
}

} // namespace quiverleaf
