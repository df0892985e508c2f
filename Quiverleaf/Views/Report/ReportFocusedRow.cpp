#include "Quiverleaf/Views/Report/ReportFocusedRow.h"

#include <utility>

#include <gtkmm/root.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {

ReportFocusedRow::ReportFocusedRow(ReportListHost& list) : list_(list), widget_(list.listWidget()) {}

ReportFocusedRow::~ReportFocusedRow() { stopWatchingFocus(); }

Gtk::Widget* ReportFocusedRow::focusWidget() const {
    auto* root = widget_.get_root();
    return root ? root->get_focus() : nullptr;
}

bool ReportFocusedRow::focusIsInside(const Gtk::Widget& widget) const {
    auto* focus = focusWidget();
    return focus && (focus == &widget || focus->is_ancestor(const_cast<Gtk::Widget&>(widget)));
}

bool ReportFocusedRow::focusIsInMenu() const {
    // A popover opened on a row is a descendant of the list, so the walk up from the focus meets
    // it before reaching the list.
    for (auto* widget = focusWidget(); widget && widget != &widget_; widget = widget->get_parent()) {
        if (GTK_IS_POPOVER(widget->gobj())) return true;
    }
    return false;
}

std::optional<std::size_t> ReportFocusedRow::focusedRow() const {
    for (const auto& [row, item] : list_.realisedRows()) {
        if (focusIsInside(*item)) return row;
    }
    if (listStandsFor_ && *listStandsFor_ < list_.rowCount() && focusWidget() == &widget_) return listStandsFor_;
    return std::nullopt;
}

void ReportFocusedRow::watchFocusedControl(std::function<void()> placed) {
    placed_ = std::move(placed);
    // The list must already be in a window here. The root is stored so the handler can be
    // disconnected from the same object later, whatever get_root() returns by then.
    watchedRoot_ = GTK_WIDGET(widget_.get_root()->gobj());
    focusWatch_ = g_signal_connect(watchedRoot_, "notify::focus-widget",
                                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer focused) {
                                       auto& self = *static_cast<ReportFocusedRow*>(focused);
                                       self.placeFocusedControl();
                                       if (self.placed_) self.placed_();
                                   }),
                                   this);
}

void ReportFocusedRow::stopWatchingFocus() {
    // Zero means no handler is connected, so the destructor can follow an earlier stop without
    // disconnecting twice.
    if (focusWatch_) g_signal_handler_disconnect(watchedRoot_, focusWatch_);
    focusWatch_ = 0;
    watchedRoot_ = nullptr;
}

void ReportFocusedRow::placeFocusedControl() {
    if (!widget_.get_root()) return;
    auto* focus = focusWidget();
    // Without this, the focus coming back to the list later would revive the row it stood for
    // before.
    if (focus != &widget_) listStandsFor_.reset();
    const auto row = focusedRow();
    if (row) lastRowID_ = list_.rows()->id(*row);
    if (focus == &widget_) {
        nameListFor(row);
    } else if (row && focus) {
        const auto realised = list_.realisedRows().find(*row);
        Accessibility::setPlace(*focus, realised != list_.realisedRows().end()
                                            ? realised->second->placeOf(*focus)
                                            : reportRowPositionText(*row + 1, list_.rowCount()));
    }
}

void ReportFocusedRow::placeKeptFocus(bool newPlaceIsNews) {
    auto* focus = focusWidget();
    // A screen reader reads every change of the focused control's name and description, the place they say among
    // them. Rows that came by themselves (a capture, a reload) leave the control as it was: it says its new place
    // when the focus next comes to it.
    if (!newPlaceIsNews && focus && focus != &widget_) {
        if (const auto row = focusedRow()) lastRowID_ = list_.rows()->id(*row);
        return;
    }
    const bool text =
        focus && gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus->gobj())) == GTK_ACCESSIBLE_ROLE_LABEL;
    // Read before placeFocusedControl() overwrites it. It stays empty for a control that is no
    // label, and for a label not yet placed, and then nothing is announced.
    const auto before = text ? Accessibility::placeOf(*focus) : std::string();
    placeFocusedControl();
    if (!newPlaceIsNews || !text || before.empty()) return;
    if (const auto now = Accessibility::placeOf(*focus); now != before) Accessibility::announce(*focus, now);
}

void ReportFocusedRow::standFor(std::size_t row) {
    // News told of the row it stood for ("No actions for this row") is not said of the next.
    if (listStandsFor_ != row) Accessibility::endNews(widget_);
    // Assigned after the comparison above, which would otherwise find the rows equal and leave the
    // old news standing.
    listStandsFor_ = row;
    nameListFor(row);
}

void ReportFocusedRow::nameListFor(std::optional<std::size_t> row) {
    // A row that is not realised, or has no text, leaves the list under its general name but still
    // gives the row's position: row 4 of 20 is passed on as 5 of 20.
    const auto realised = row ? list_.realisedRows().find(*row) : list_.realisedRows().end();
    const auto text = realised != list_.realisedRows().end() ? realised->second->text() : std::string();
    const auto name = text.empty() ? L10n::string(ReportListHost::kAccessibleName) : text;
    Accessibility::setNameAndPlace(widget_, name, row ? reportRowPositionText(*row + 1, list_.rowCount()) : "");
}

} // namespace quiverleaf
