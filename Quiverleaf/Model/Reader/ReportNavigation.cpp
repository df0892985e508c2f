/*
 * Keeps at most one pending request to move within a report, with the load generation it was made
 * in. ask() replaces it, arrive() ties it to a new report or drops it, and finish() ends it. A
 * failure text stays until the next ask() hands it back or a new report arrives.
 */
#include "Quiverleaf/Model/Reader/ReportNavigation.h"

#include <utility>

namespace quiverleaf {

std::optional<std::string> ReportNavigation::ask(std::string target, ReaderPane pane,
                                                 const std::optional<UUID>& shownReport, bool loading,
                                                 const UUID& loadGeneration) {
    auto lastFailure = std::exchange(failure_, std::nullopt);
    focusToken_ = UUID::random();
    const bool paneHeading = target == rawValue(pane);
    if (!paneHeading && !shownReport) {
        clear();
        return lastFailure;
    }
    generation_ = loadGeneration;
    std::optional<UUID> reportID;
    // A heading exists in the next report too, so during a load its request is left without a
    // report ID for arrive() to fill in. Other targets stay tied to the report shown.
    if (!(paneHeading && loading)) reportID = shownReport;
    request_ = ReaderReportNavigationRequest{focusToken_, std::move(target), pane, reportID};
    return lastFailure;
}

bool ReportNavigation::finish(const ReaderReportNavigationRequest& request, const UUID& reportID,
                              const std::optional<std::string>& failure) {
    if (!request_ || request_->id != request.id || request_->reportID != reportID) return false;
    clear();
    if (failure) failure_ = failure;
    return true;
}

void ReportNavigation::clear() {
    request_.reset();
    generation_.reset();
}

ReaderPane ReportNavigation::arrive(const UUID& reportID, const UUID& loadGeneration) {
    failure_.reset();
    // A request made under another load does not carry over: the new report opens at its overview.
    if (!waitsForReport() || generation_ != loadGeneration) {
        request_.reset();
        scrollTarget_.reset();
        return ReaderPane::overview;
    }
    request_ = request_->withReportID(reportID);
    if (request_->target == rawValue(request_->pane)) {
        scrollTarget_.reset();
    } else {
        scrollTarget_ = request_->target;
    }
    return request_->pane;
}

} // namespace quiverleaf
