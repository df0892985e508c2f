// The window's header bar: Back and Forward, the address bar, and the bookmark, export and source inspector
// buttons. Its buttons are the window's commands by name.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/togglebutton.h>

#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/MainWindow/AddressBar.h"

namespace quiverleaf {

class MainToolbar final : public Gtk::HeaderBar {
public:
    MainToolbar(ReaderModel& model, const BookmarkStore& bookmarks);

    // Stop or Inspect, the bookmark's state for the page shown, and whether there is a report to export.
    void update();
    AddressBar& addressBar() { return *addressBar_; }
    Gtk::Button& backButton() { return back_; }
    Gtk::Button& forwardButton() { return forward_; }
    Gtk::Button& bookmarkButton() { return bookmark_; }
    Gtk::MenuButton& exportMenu() { return exportMenu_; }
    Gtk::ToggleButton& inspectorButton() { return inspector_; }

private:
    // The menu's first entry names what the shown report needs; it is built as the menu opens, not on every change.
    void rebuildExportMenu();

    ReaderModel& model_;
    const BookmarkStore& bookmarks_;
    Gtk::Button back_, forward_, bookmark_;
    AddressBar* addressBar_;
    Gtk::MenuButton exportMenu_;
    Gtk::ToggleButton inspector_;
};

} // namespace quiverleaf
