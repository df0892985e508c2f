// The leading column of a main window: the list of the report's panes, the pane in view highlighted, and the saved
// pages, above the brand block. It draws from the viewport selection and the bookmark store, never from the reader
// model, which it only calls: choosing a pane selects it, choosing a bookmark inspects its address.
#pragma once

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Reader/PageChoosing.h"
#include "Quiverleaf/Model/Reader/ReaderViewportSelection.h"
#include "Quiverleaf/Views/MainWindow/SidebarPaneList.h"

namespace quiverleaf {

// The application mark at the size, in the theme's browser symbol until the application's icon is installed.
Gtk::Image* makeApplicationMark(int pixelSize);

class ReaderSidebar final : public Gtk::Box {
public:
    ReaderSidebar(PageChoosing& model, BookmarkStore& bookmarks, ReaderViewportSelection& viewport);
    ~ReaderSidebar() override;

    // The parts tests drive and look at.
    Gtk::ListBox& paneList() { return panes_; }
    Gtk::ListBox& bookmarkList() { return bookmarkRows_; }
    Gtk::Widget& bookmarkSection() { return bookmarkSection_; }
    // The highlighted pane rows, in list order.
    std::vector<int> highlightedPaneRows() const;
    // Opens the context menu of a bookmark row as a secondary click does; the popover is returned.
    Gtk::Popover& openBookmarkMenu(int row);

private:
    void rebuildBookmarks();
    void updateHighlight();

    PageChoosing& model_;
    BookmarkStore& bookmarks_;
    ReaderViewportSelection& viewport_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box sections_{Gtk::Orientation::VERTICAL, 0};
    SidebarPaneList panes_;
    Gtk::Box bookmarkSection_{Gtk::Orientation::VERTICAL, 0};
    Gtk::ListBox bookmarkRows_;
    std::vector<Gtk::Popover*> bookmarkMenus_;
    std::vector<sigc::connection> connections_;
};

} // namespace quiverleaf
