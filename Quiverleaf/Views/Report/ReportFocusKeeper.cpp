#include "Quiverleaf/Views/Report/ReportFocusKeeper.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "Quiverleaf/Model/Report/ReportKeyMoves.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"
#include "Quiverleaf/Views/Report/ReportRowsInSection.h"

namespace quiverleaf {

namespace {

std::optional<std::size_t> rowWithID(const ReportRowSource& rows, const std::string& id) {
    for (std::size_t row = 0; row < rows.count(); ++row) {
        if (rows.id(row) == id) return row;
    }
    return std::nullopt;
}

} // namespace

ReportFocusKeeper::ReportFocusKeeper(ReportListHost& list, ReportFocusedRow& focused)
    : list_(list), focused_(focused) {}

void ReportFocusKeeper::keepAcrossNewRows(const ReportPlace* place, const std::optional<std::string>& menuRowID) {
    // The control with the focus: if its row's item cannot be kept, the same control of the new item takes it.
    pendingFocus_.reset();
    const auto focused = list_.rows() ? focused_.focusedRow() : std::nullopt;
    focused_.forgetStandIn();
    if (focused && list_.realisedRows().contains(*focused)) {
        const auto controls = list_.realisedRows().at(*focused)->controls();
        const auto at = std::find(controls.begin(), controls.end(), focused_.focusWidget());
        pendingFocus_ = PendingFocus{list_.rows()->id(*focused), static_cast<std::size_t>(at - controls.begin()),
                                     std::nullopt, ReportRowsInSection::placeOf(*list_.rows(), *focused)};
    }
    if (menuRowID && list_.rows()) {
        const auto row = rowWithID(*list_.rows(), *menuRowID);
        pendingFocus_ = PendingFocus{*menuRowID, std::nullopt, std::nullopt,
                                     row ? std::optional(ReportRowsInSection::placeOf(*list_.rows(), *row))
                                         : std::nullopt};
    }
    // Back on another page with the focus in the report, the focus goes where the reader left that page: to the row
    // that had the focus there, or else, from a row of the page left, to the first row whose top is in view; to the
    // report's top when neither is found. The rows left are another page's, whose ids mean nothing among the new ones.
    if (place && place->focusedRowID && focused_.focusIsInside(list_.listWidget())) {
        pendingFocus_ = PendingFocus{*place->focusedRowID, 0, std::nullopt,
                                     place->focusedRowInSection.value_or(ReportRowInSection{})};
    } else if (place && focused) {
        pendingFocus_ = PendingFocus{place->topRowID, std::nullopt, std::nullopt,
                                     place->topRowInSection.value_or(ReportRowInSection{}), place->offset > 0};
    }
}

void ReportFocusKeeper::findAfterNewRows(const std::vector<std::string>& ids,
                                         const std::unordered_map<std::string, std::size_t>& becameRow,
                                         bool placeIsNews) {
    findPendingFocus(ids, becameRow);
    rowsReplaced_ = RowsReplaced{placeIsNews};
    // The list keeps the focus for none of the new rows: it says no place among the rows that went.
    if (!pendingFocus_ && focused_.focusWidget() == &list_.listWidget()) focused_.nameListFor(std::nullopt);
}

void ReportFocusKeeper::findPendingFocus(const std::vector<std::string>& ids,
                                         const std::unordered_map<std::string, std::size_t>& becameRow) {
    if (!pendingFocus_) return;
    const auto inSection = std::exchange(pendingFocus_->inSection, std::nullopt);
    const auto found = std::find(ids.begin(), ids.end(), pendingFocus_->rowID);
    const auto alike = inSection && list_.rows()
                           ? ReportRowsInSection::alikeRow(*list_.rows(), ids, pendingFocus_->rowID, *inSection)
                           : std::nullopt;
    if (const auto became = becameRow.find(pendingFocus_->rowID); became != becameRow.end()) {
        pendingFocus_->row = became->second;
    } else if (alike) {
        // The same content, though the new rows may give its id to a neighbour.
        pendingFocus_->row = alike;
    } else if (found != ids.end()) {
        pendingFocus_->row = static_cast<std::size_t>(found - ids.begin());
    } else if (const auto holder = list_.rows() ? list_.rows()->rowHolding(pendingFocus_->rowID) : std::nullopt) {
        // The item lies inside another row now: that row takes the focus, on its first stop.
        pendingFocus_->row = holder;
        pendingFocus_->control.reset();
    } else if (inSection && list_.rows()) {
        // New rows may name the same content anew: the row standing in its place takes the focus, on a control of
        // its own rather than the bare list.
        pendingFocus_->row = ReportRowsInSection::rowAt(*list_.rows(), *inSection);
        pendingFocus_->control.reset();
        pendingFocus_->belowIt = false;
    }
    // A row's first stop is the nearest row that is one, from it on: a row with nothing of its own to read is none.
    if (pendingFocus_->row && !pendingFocus_->control && list_.rows()) {
        const auto& rows = *list_.rows();
        if (pendingFocus_->belowIt && *pendingFocus_->row + 1 < rows.count()) ++*pendingFocus_->row;
        pendingFocus_->row = readingStopNear(*pendingFocus_->row, true, rows.count(),
                                             [&rows](std::size_t row) { return rows.isStop(row); });
    }
    // A kept item kept its focus. Another kept item with the focus gives it up to the row the reader returns to.
    if (!pendingFocus_->row || focused_.focusedRow() == pendingFocus_->row) pendingFocus_.reset();
}

std::optional<std::size_t> ReportFocusKeeper::rowToKeepBuilt() const {
    if (pendingFocus_ && pendingFocus_->row && *pendingFocus_->row < list_.rowCount()) return pendingFocus_->row;
    return focused_.focusedRow();
}

void ReportFocusKeeper::returnAfterMenu(const std::string& rowID, std::optional<std::size_t> control) {
    // New rows that came while the menu was open have placed the row already.
    if (!pendingFocus_) {
        for (const auto& [row, item] : list_.realisedRows()) {
            if (list_.rows()->id(row) != rowID) continue;
            pendingFocus_ = PendingFocus{rowID, control, row, std::nullopt};
            break;
        }
    }
    list_.listWidget().queue_allocate();
}

std::optional<ReportFocusKeeper::Return> ReportFocusKeeper::takeReturn(std::optional<std::size_t> kept) {
    if (!pendingFocus_ || !kept || pendingFocus_->row != kept) return std::nullopt;
    const Return back{*kept, pendingFocus_->control};
    pendingFocus_.reset();
    return back;
}

std::optional<ReportFocusKeeper::RowsReplaced> ReportFocusKeeper::takeRowsReplaced() {
    return std::exchange(rowsReplaced_, std::nullopt);
}

} // namespace quiverleaf
