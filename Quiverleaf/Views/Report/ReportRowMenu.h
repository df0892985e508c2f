// The focused report row's secondary actions as a menu, for the keyboard: the context-menu key or Shift+F10 opens
// it on the focused control. Its entries run the row's own secondary controls, looked up again by the row's id
// when one is chosen.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Report/ReportListRows.h"

namespace quiverleaf {

class ReportListView;

class ReportRowMenu {
public:
    // Gives the list the action group the menu's entries run.
    explicit ReportRowMenu(ReportListView& list);
    ReportRowMenu(const ReportRowMenu&) = delete;
    ReportRowMenu& operator=(const ReportRowMenu&) = delete;

    // Whether the key press opens the menu.
    static bool opensOn(unsigned keyval, Gdk::ModifierType state);
    // The focused row's secondary actions as a menu; false when it has none.
    bool showRowActions();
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

    ReportListView& list_;
    std::unique_ptr<Gtk::PopoverMenu> rowActions_;
    std::string rowActionsRowID_;
    // The control of the row the menu was opened on; none when it was opened on the row's text.
    std::optional<std::size_t> openedOn_;
    // What the row declared for the menu open now; empty when it shows the row's secondary controls.
    std::vector<ReportRowMenuEntry> entries_;
};

} // namespace quiverleaf
