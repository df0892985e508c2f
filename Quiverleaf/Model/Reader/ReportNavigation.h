// The report's pending jump and what goes with it: the request the report navigator carries out, the load during
// which it was asked, the row the report scrolls to, the token that sends the focus to the section asked for, and
// the failure the last jump left in the banner. The model announces the request, the token and the scroll target
// as one group.
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Foundation/UUID.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReaderReportNavigationRequest.h"

namespace quiverleaf {

class ReportNavigation {
public:
    const std::optional<ReaderReportNavigationRequest>& request() const { return request_; }
    // The load during which the pending request was asked; cleared with the request.
    const std::optional<UUID>& generation() const { return generation_; }
    const std::optional<std::string>& scrollTarget() const { return scrollTarget_; }
    // Renewed by every request, so that a section asked for again takes the focus again.
    const UUID& focusToken() const { return focusToken_; }
    const std::optional<std::string>& failure() const { return failure_; }
    // The pending request waits for the report of the load under way.
    bool waitsForReport() const { return request_ && !request_->reportID; }

    // Asks for a row or anchor of the report shown (none without one); a target equal to the pane's raw value is
    // the pane's own heading. A heading asked for during a load waits for that load's report; any other target
    // needs a report, and without one nothing stays pending. Returns the failure the last jump left, which ends
    // here, so that the banner can let it go.
    std::optional<std::string> ask(std::string target, ReaderPane pane, const std::optional<UUID>& shownReport,
                                   bool loading, const UUID& loadGeneration);
    void setScrollTarget(std::optional<std::string> target) { scrollTarget_ = std::move(target); }
    // The navigator's result for a request it carried out on the given report. Taken only for the request pending
    // and bound to that report: returns whether it was.
    bool finish(const ReaderReportNavigationRequest& request, const UUID& reportID,
                const std::optional<std::string>& failure);
    void clear();
    // A page's report is shown. Only a request asked during the load that made it, and not yet bound to a report,
    // carries over: it is bound to the new report and its row becomes the scroll target. Any other request, scroll
    // target and failure go. Returns the pane the report opens on.
    ReaderPane arrive(const UUID& reportID, const UUID& loadGeneration);

private:
    std::optional<ReaderReportNavigationRequest> request_;
    std::optional<UUID> generation_;
    std::optional<std::string> scrollTarget_;
    UUID focusToken_ = UUID::random();
    std::optional<std::string> failure_;
};

} // namespace quiverleaf
