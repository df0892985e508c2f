// What the sidebar of a main window lists: the report's eight panes, the one in view marked, and the saved pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"

namespace quiverleaf {

struct ReaderSidebarPaneRow {
    ReaderPane pane;
    std::string title;
    std::string_view symbol;
    bool selected;

    bool operator==(const ReaderSidebarPaneRow&) const = default;
};

struct ReaderSidebarContent {
    // Always all eight, in report order.
    std::vector<ReaderSidebarPaneRow> panes;
    // In the store's order; the section is shown only when there is one. A row's tooltip is its URL.
    std::vector<Bookmark> bookmarks;
};

// `viewportPane` is the pane in view, if any; only its row is selected.
ReaderSidebarContent readerSidebarContent(std::optional<ReaderPane> viewportPane,
                                          const std::vector<Bookmark>& bookmarks);

} // namespace quiverleaf
