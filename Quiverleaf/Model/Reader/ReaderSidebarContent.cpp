/*
 * Builds the sidebar's rows from the pane in view and the saved pages; with no pane in view the
 * comparison fails for each row, so none is marked.
 */
#include "Quiverleaf/Model/Reader/ReaderSidebarContent.h"

namespace quiverleaf {

ReaderSidebarContent readerSidebarContent(std::optional<ReaderPane> viewportPane,
                                          const std::vector<Bookmark>& bookmarks) {
    ReaderSidebarContent content;
    for (ReaderPane pane : kAllReaderPanes) {
        content.panes.push_back({pane, localizedTitle(pane), systemImage(pane), viewportPane == pane});
    }
    content.bookmarks = bookmarks;
    return content;
}

} // namespace quiverleaf
