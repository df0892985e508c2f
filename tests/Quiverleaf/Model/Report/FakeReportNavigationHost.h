// The reader model as the report navigator sees it: a report on display, a pending request, and a record of what
// the navigator told it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"

namespace quiverleaf::testing {

class FakeReportNavigationHost final : public ReportNavigationHost {
public:
    struct Finish {
        ReaderReportNavigationRequest request;
        UUID reportID;
        std::optional<std::string> failure;
    };
    struct VisiblePane {
        ReaderPane pane;
        UUID reportID;
        bool operator==(const VisiblePane&) const = default;
    };

    std::optional<UUID> report;
    std::optional<ReaderReportNavigationRequest> pending;
    std::vector<Finish> finishes;
    std::vector<VisiblePane> visiblePanes;

    std::optional<UUID> currentReportID() const override { return report; }
    const std::optional<ReaderReportNavigationRequest>& reportNavigation() const override { return pending; }

    // Clears the pending request when it is the one finished, as the model does.
    void finishReportNavigation(const ReaderReportNavigationRequest& request, const UUID& reportID,
                                const std::optional<std::string>& failure) override {
        finishes.push_back({request, reportID, failure});
        if (pending && pending->id == request.id) pending.reset();
    }
    void noteVisiblePane(ReaderPane pane, const UUID& reportID) override { visiblePanes.push_back({pane, reportID}); }

    // A request for a target, stamped for the report on display unless told otherwise.
    ReaderReportNavigationRequest request(std::string target, ReaderPane pane) {
        pending = ReaderReportNavigationRequest{UUID::random(), std::move(target), pane, report};
        return *pending;
    }
};

} // namespace quiverleaf::testing
