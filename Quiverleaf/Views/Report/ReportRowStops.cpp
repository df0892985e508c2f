#include "Quiverleaf/Views/Report/ReportRowStops.h"

#include <algorithm>

#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"
#include "Quiverleaf/Views/Report/ReportRowLines.h"

namespace quiverleaf::ReportRowStops {

namespace {

Gtk::Widget* focusIn(Gtk::Widget& widget) {
    auto* root = widget.get_root();
    return root ? root->get_focus() : nullptr;
}

// A table is one stop for Tab, its first, which says its size and caption: Down reads its lines, each cell after its
// column's header. Its lines are built as they come into view, so Tab could reach only some of their cells.
bool liesInLines(Gtk::Widget& widget, ReportRowLines* lines) { return lines && lines->isReadThroughLines(widget); }

} // namespace

bool takesArrowKeys(Gtk::Widget& widget) { return GTK_IS_EDITABLE(widget.gobj()) || GTK_IS_TEXT_VIEW(widget.gobj()); }

std::vector<Gtk::Widget*> readingOrder(ReportListItem& item) {
    auto stops = item.controls();
    std::erase_if(stops, [](Gtk::Widget* control) { return Accessibility::isSecondary(*control); });
    if (std::none_of(stops.begin(), stops.end(), [](Gtk::Widget* stop) { return Accessibility::isReadingStop(*stop); }))
        stops.clear();
    return stops;
}

bool focusNextControl(ReportListItem& item, GtkDirectionType direction) {
    // Secondary actions are passed over, so Tab stops once per link or control; a row with nothing else keeps them
    // as stops, or they could not be reached at all.
    const auto controls = item.controls();
    const bool hasMain = std::any_of(controls.begin(), controls.end(),
                                     [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
    // Passed over without being focused on the way, or each would be announced as the focus moves through it.
    std::vector<Gtk::Widget*> passedOver;
    auto* focused = focusIn(item);
    const auto passOver = [&](Gtk::Widget& widget) {
        if (&widget == focused) return;
        widget.set_can_focus(false);
        passedOver.push_back(&widget);
    };
    if (hasMain) {
        auto* lines = item.lines();
        for (auto* control : controls) {
            if (Accessibility::isSecondary(*control) || liesInLines(*control, lines)) passOver(*control);
        }
    }
    // A row with controls is read through them: its labels, selectable as they may be, are no stops. A row without
    // any is read where its labels stand.
    if (!controls.empty()) {
        for (auto* label : item.focusableLabels()) passOver(*label);
    }
    item.placeStops();
    bool moved = false;
    while (!moved && item.child_focus(static_cast<Gtk::DirectionType>(direction))) {
        auto* focus = focusIn(item);
        moved = !hasMain || !focus || !Accessibility::isSecondary(*focus);
    }
    for (auto* control : passedOver) control->set_can_focus(true);
    return moved;
}

bool focusFirstControl(ReportListItem& item) {
    // A row read stop by stop starts at its first, which Tab's way into the row would pass by: GTK moves the focus
    // into a box's children, never onto the box.
    if (const auto stops = readingOrder(item); !stops.empty()) {
        item.placeStops(stops.front());
        return stops.front()->grab_focus();
    }
    return focusNextControl(item, GTK_DIR_TAB_FORWARD);
}

Gtk::Widget* firstStop(ReportListItem& item) {
    if (const auto stops = readingOrder(item); !stops.empty()) return stops.front();
    const auto controls = item.controls();
    const auto main = std::find_if(controls.begin(), controls.end(),
                                   [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
    if (main != controls.end()) return *main;
    return controls.empty() ? nullptr : controls.front();
}

} // namespace quiverleaf::ReportRowStops
