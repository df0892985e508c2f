// The focused report row's secondary actions as a menu, for the keyboard: the context-menu key or Shift+F10 opens
// it on the focused control. Its entries run the row's own secondary controls, looked up again by the row's id
// when one is chosen.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Report/ReportListHost.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf {

class ReportRowMenu {
public:
    // The menu closed: the row it showed, by its id, and the control of the row it was opened on (none: the row's
    // text), which take the focus back.
    using Closed = std::function<void(const std::string& rowID, std::optional<std::size_t> control)>;

    // Gives the list the action group the menu's entries run.
    ReportRowMenu(ReportListHost& list, Closed closed);
    ReportRowMenu(const ReportRowMenu&) = delete;
    ReportRowMenu& operator=(const ReportRowMenu&) = delete;

    // The focused row's secondary actions as a menu; false when it has none, or no row has the focus.
    bool showRowActions(std::optional<std::size_t> focusedRow);
    // Said where the menu would have opened, for a row without actions.
    void sayNoActions();
    Gtk::PopoverMenu* rowActionsMenu() const { return rowActions_.get(); }
    // The row whose actions the menu shows while it is open.
    std::optional<std::string> openRowID() const;
    // Places the open menu again after the list's layout.
    void present();
    // The list is going: the menu goes with it.
    void destroy();

private:
    std::vector<Gtk::Widget*> rowActions(std::size_t row) const;
    void activateRowAction(std::size_t index);

    ReportListHost& list_;
    Gtk::Widget& widget_;
    Closed closed_;
    std::unique_ptr<Gtk::PopoverMenu> rowActions_;
    std::string rowActionsRowID_;
    // The control of the row the menu was opened on; none when it was opened on the row's text.
    std::optional<std::size_t> openedOn_;
    // What the row declared for the menu open now; empty when it shows the row's secondary controls.
    std::vector<ReportRowMenuEntry> entries_;
};

} // namespace quiverleaf
