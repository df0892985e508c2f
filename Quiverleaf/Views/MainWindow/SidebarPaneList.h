// The sidebar's list of the report's panes, read and walked as one list of tabs: Tab comes to it once, on the pane
// in view, and leaves it from any row; the arrow keys, Home and End move within it. The pane in view is the selected
// tab; the others are said by their names alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glibmm/extraclassinit.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>

namespace quiverleaf {

class SidebarPaneList final : public Glib::ExtraClassInit, public Gtk::ListBox {
public:
    SidebarPaneList();

    // A row for the pane, at the end, named by its title.
    Gtk::ListBoxRow& appendPane(Gtk::Widget& child, const std::string& title);
    // The pane in view, which Tab comes to and which reads as selected; none before a report and in live mode.
    void setCurrent(std::optional<int> row);
    std::optional<int> current() const { return current_; }

private:
    static void classInit(void* gClass, void* classData);
    bool moveFocus(GtkDirectionType direction);

    std::vector<Gtk::ListBoxRow*> rows_;
    std::optional<int> current_;
};

} // namespace quiverleaf
