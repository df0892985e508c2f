#include "Quiverleaf/Views/Report/ReportFocusKeeper.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {

namespace {

// Where a row whose id went stands among the new rows: as far into its section as it was, when the section stays;
// at its old place otherwise. Section rows keep their ids, while the ids of rows drawn from the page's nodes may
// all shift, or pass to other content, when the page's document changes. None when it was not among the old rows.
std::optional<std::size_t> rowInPlaceOf(const std::string& id, const ReportRowSource& oldRows,
                                        const ReportRowSource& newRows,
                                        const std::unordered_map<std::string_view, std::size_t>& newRowOf) {
    std::optional<std::size_t> stood;
    for (std::size_t row = 0; row < oldRows.count() && !stood; ++row) {
        if (oldRows.id(row) == id) stood = row;
    }
    if (!stood || newRows.count() == 0) return std::nullopt;
    std::size_t target = *stood;
    std::size_t sectionEnd = newRows.count();
    for (std::size_t row = *stood + 1; row-- > 0;) {
        if (!oldRows.startsSection(row)) continue;
        const auto found = newRowOf.find(oldRows.id(row));
        if (found == newRowOf.end()) continue;
        target = found->second + (*stood - row);
        for (sectionEnd = found->second + 1; sectionEnd < newRows.count(); ++sectionEnd) {
            if (newRows.startsSection(sectionEnd)) break;
        }
        break;
    }
    return std::min(target, sectionEnd - 1);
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
                                     std::nullopt, list_.rows()};
    }
    if (menuRowID && list_.rows()) pendingFocus_ = PendingFocus{*menuRowID, std::nullopt, std::nullopt, list_.rows()};
    // Back where the reader left a row with the focus, that row takes it again while the focus is in the report.
    if (place && place->focusedRowID && focused_.focusIsInside(list_.listWidget())) {
        pendingFocus_ = PendingFocus{*place->focusedRowID, 0, std::nullopt, list_.rows()};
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
    const auto oldRows = std::move(pendingFocus_->oldRows);
    std::unordered_map<std::string_view, std::size_t> newRowOf;
    for (std::size_t row = 0; row < ids.size(); ++row) newRowOf.try_emplace(ids[row], row);
    if (const auto became = becameRow.find(pendingFocus_->rowID); became != becameRow.end()) {
        pendingFocus_->row = became->second;
    } else if (const auto found = newRowOf.find(pendingFocus_->rowID); found != newRowOf.end()) {
        pendingFocus_->row = found->second;
    } else if (const auto holder = list_.rows() ? list_.rows()->rowHolding(pendingFocus_->rowID) : std::nullopt) {
        // The item lies inside another row now: that row takes the focus, on its first stop.
        pendingFocus_->row = holder;
        pendingFocus_->control.reset();
    } else if (oldRows && list_.rows()) {
        // A capture's rows may name the same content anew: the row standing in its place takes the focus, on a
        // control of its own rather than the bare list.
        pendingFocus_->row = rowInPlaceOf(pendingFocus_->rowID, *oldRows, *list_.rows(), newRowOf);
        pendingFocus_->control.reset();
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
            pendingFocus_ = PendingFocus{rowID, control, row, nullptr};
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
