/*
 * Shows a row's extra actions in a popover hung from the list widget and runs the one chosen.
 * Opening collects the entries the row source declares or, when there are none, the row's
 * secondary controls, and gives each menu item the same action with its index as the target.
 * Choosing an item sends that index back, to be resolved against the stored entries or against
 * controls looked up afresh. The row's id and the position of the focused control, noted at
 * opening, link the later choice and the closing callback to that row. The popover is built on
 * first use and kept for later openings until the list takes it down.
 */
#include "Quiverleaf/Views/Report/ReportRowMenu.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {

namespace {

constexpr const char* kRowActionsGroup = "report-row";
constexpr const char* kRowActionName = "secondary";
constexpr const char* kNoActions = "No actions for this row";

} // namespace

ReportRowMenu::ReportRowMenu(ReportListHost& list, Closed closed)
    : list_(list), widget_(list.listWidget()), closed_(std::move(closed)) {
    auto rowActions = Gio::SimpleActionGroup::create();
    // The parameter type has to match the integer target each menu item carries, or GTK would not
    // let the item activate the action.
    rowActions->add_action_with_parameter(kRowActionName, Glib::Variant<int>::variant_type(),
                                          [this](const Glib::VariantBase& parameter) {
                                              const auto index = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get();
                                              activateRowAction(static_cast<std::size_t>(index));
                                          });
    // The popover is a child of this widget, so its items find the group by walking up their
    // parents.
    widget_.insert_action_group(kRowActionsGroup, rowActions);
}

// The order is that of the row's controls, and an index into this list is what a menu item
// carries. A row that is not realised has no controls to ask and gives an empty list.
std::vector<Gtk::Widget*> ReportRowMenu::rowActions(std::size_t row) const {
    std::vector<Gtk::Widget*> actions;
    const auto& realised = list_.realisedRows();
    const auto found = realised.find(row);
    if (found == realised.end()) return actions;
    for (auto* control : found->second->controls()) {
        if (Accessibility::isSecondary(*control)) actions.push_back(control);
    }
    return actions;
}

bool ReportRowMenu::showRowActions(std::optional<std::size_t> row) {
    if (!row) return false;
    // What the row declares, else its secondary controls, each named as a screen reader reads it.
    entries_ = list_.rows()->menuEntries(*row);
    const auto actions = entries_.empty() ? rowActions(*row) : std::vector<Gtk::Widget*>{};
    if (entries_.empty() && actions.empty()) return false;
    auto menu = Gio::Menu::create();
    const auto count = entries_.empty() ? actions.size() : entries_.size();
    for (std::size_t index = 0; index < count; ++index) {
        const auto name = entries_.empty() ? Accessibility::nameOf(*actions[index]) : entries_[index].title;
        auto item = Gio::MenuItem::create(name, "");
        // The third item, for example, activates "report-row.secondary" with the target 2.
        item->set_action_and_target(std::string(kRowActionsGroup) + "." + kRowActionName,
                                    Glib::Variant<int>::create(static_cast<int>(index)));
        menu->append_item(item);
    }
    // The handler is connected once and reads the row id and control position when the menu
    // closes, so it serves every later opening as well.
    if (!rowActions_) {
        rowActions_ = std::make_unique<Gtk::PopoverMenu>();
        rowActions_->set_parent(widget_);
        rowActions_->set_has_arrow(true);
        rowActions_->set_position(Gtk::PositionType::BOTTOM);
        // The menu leaves the focus with the list when it closes: the control it was opened on takes it back.
        rowActions_->signal_closed().connect([this] { closed_(rowActionsRowID_, openedOn_); });
    }
    rowActions_->set_menu_model(menu);
    // Named after what the row says: its main control, else the control that has the focus.
    const auto controls = list_.realisedRows().at(*row)->controls();
    const auto main = std::find_if(controls.begin(), controls.end(),
                                   [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
    auto* said = main != controls.end() ? *main : widget_.get_root()->get_focus();
    Accessibility::nameRowMenu(*rowActions_, said ? Accessibility::nameOf(*said) : std::string());
    rowActionsRowID_ = list_.rows()->id(*row);
    auto* focus = widget_.get_root()->get_focus();
    const auto at = std::find(controls.begin(), controls.end(), focus);
    // A position rather than a pointer, since the control's widget may be gone or rebound by the
    // time the menu closes. With the focus on the row's second control this is 1.
    openedOn_ = at != controls.end() ? std::optional<std::size_t>(at - controls.begin()) : std::nullopt;
    graphene_rect_t bounds;
    // The bounds are taken relative to the list widget because a popover's pointing rectangle is
    // in its parent's coordinates.
    if (focus && gtk_widget_compute_bounds(focus->gobj(), widget_.gobj(), &bounds)) {
        rowActions_->set_pointing_to(Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                                                    static_cast<int>(bounds.size.width),
                                                    static_cast<int>(bounds.size.height)));
    }
    rowActions_->popup();
    return true;
}

void ReportRowMenu::sayNoActions() { Accessibility::announce(widget_, L10n::string(kNoActions)); }

void ReportRowMenu::activateRowAction(std::size_t index) {
    // Declared entries were stored at opening and run directly, without looking for the row or its
    // widgets.
    if (!entries_.empty()) {
        if (index < entries_.size()) entries_[index].run();
        return;
    }
    // The report may have been replaced while the menu was open: the action is looked up again by the row's id.
    for (const auto& [row, item] : list_.realisedRows()) {
        if (list_.rows()->id(row) != rowActionsRowID_) continue;
        const auto actions = rowActions(row);
        // The row may offer fewer controls now than when the menu opened; an index past them does
        // nothing. Nor does anything happen when no realised row has the id any more.
        if (index < actions.size()) actions[index]->activate();
        return;
    }
}

std::optional<std::string> ReportRowMenu::openRowID() const {
    // The stored id outlives the menu, so only a visible popover makes it count.
    if (!rowActions_ || !rowActions_->get_visible()) return std::nullopt;
    return rowActionsRowID_;
}

void ReportRowMenu::present() {
    // GTK leaves it to a widget with a popover child of its own to present that popover again
    // after each allocation.
    if (rowActions_) rowActions_->present();
}

void ReportRowMenu::destroy() {
    // The popover was parented by hand, so it has to be unparented before it is let go. Without a
    // menu this does nothing, so it may be called more than once.
    if (rowActions_) rowActions_->unparent();
    rowActions_.reset();
}

} // namespace quiverleaf
