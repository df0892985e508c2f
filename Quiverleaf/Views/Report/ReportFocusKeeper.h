// The report list's focus through new rows. Before new rows replace the old ones it notes the control with the
// focus, the row whose menu is open, or the row the reader returns to; after, it finds that row among the new
// rows (by its id, or, when the id went, the row standing in its place), keeps it built, and says where the focus
// goes back to once the row's item is there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Views/Report/ReportFocusedRow.h"
#include "Quiverleaf/Views/Report/ReportListHost.h"

namespace quiverleaf {

class ReportFocusKeeper {
public:
    ReportFocusKeeper(ReportListHost& list, ReportFocusedRow& focused);

    // Before new rows replace the old ones: the control with the focus, the row whose menu is open (it takes the
    // focus back once the menu closes), or, on a step to another page, where the place says the reader was.
    void keepAcrossNewRows(const ReportPlace* place, const std::optional<std::string>& menuRowID);
    // After: the row that row became, when its widget was kept (`becameRow`, by the old rows' ids); else where its
    // id is among the new rows, or the new row holding its item, or, when its id went, the row nearest its place. Forgotten when its kept item kept
    // the focus, or when no rows came.
    void findAfterNewRows(const std::vector<std::string>& ids,
                          const std::unordered_map<std::string, std::size_t>& becameRow, bool placeIsNews);
    // The row that stays built: the one that is to take the focus back, or else the one with the focus wherever it
    // scrolls, so the focus never leaves with it.
    std::optional<std::size_t> rowToKeepBuilt() const;
    // The row's menu closed: the control it was opened on takes the focus back (none: the row's first stop), which
    // the menu would leave to the list.
    void returnAfterMenu(const std::string& rowID, std::optional<std::size_t> control);

    // Where the focus goes back to: a row and its control among the row's controls (none: the row's first stop).
    struct Return {
        std::size_t row = 0;
        std::optional<std::size_t> control;
        bool operator==(const Return&) const = default;
    };
    // The return due now that the kept row is built; forgotten once taken.
    std::optional<Return> takeReturn(std::optional<std::size_t> kept);
    // Whether new rows came since it was last asked, and whether the focus's new place among them is news.
    struct RowsReplaced {
        bool placeIsNews = true;
    };
    std::optional<RowsReplaced> takeRowsReplaced();

private:
    void findPendingFocus(const std::vector<std::string>& ids,
                          const std::unordered_map<std::string, std::size_t>& becameRow);

    ReportListHost& list_;
    ReportFocusedRow& focused_;

    // The focused control by its row's id and its place among the row's controls, while its item is rebuilt.
    struct PendingFocus {
        std::string rowID;
        // None for another row than the focused one: its first stop.
        std::optional<std::size_t> control = 0;
        std::optional<std::size_t> row;
        // Where it stood in its section, while the new rows come: that place finds it when its id goes.
        std::optional<ReportRowInSection> inSection;
        // The row after it: its top is out of view.
        bool belowIt = false;
    };
    std::optional<PendingFocus> pendingFocus_;
    std::optional<RowsReplaced> rowsReplaced_;
};

} // namespace quiverleaf
