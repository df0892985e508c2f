#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReaderReportNavigationRequest.h"
#include "Quiverleaf/Model/Report/ReaderReportAnchorIndex.h"
#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

// What the navigator reads of the window's reader model and reports back to it.
class ReportNavigationHost {
public:
    virtual ~ReportNavigationHost() = default;
    // The id of the render cache on display; none without one.
    virtual std::optional<UUID> currentReportID() const = 0;
    virtual const std::optional<ReaderReportNavigationRequest>& reportNavigation() const = 0;
    virtual void finishReportNavigation(const ReaderReportNavigationRequest& request, const UUID& reportID,
                                        const std::optional<std::string>& failure) = 0;
    virtual void noteVisiblePane(ReaderPane pane, const UUID& reportID) = 0;
};

// Brings the target of the model's pending navigation request into view in attempts on the scheduler, until the
// target has held still at the top (or wholly in view at the end of the list) for two attempts, the 5-second
// deadline passes, or the user takes over; without a request each attempt reports the pane in view.
// Main loop only.
class ReaderReportNavigator : public std::enable_shared_from_this<ReaderReportNavigator> {
public:
    static constexpr std::chrono::seconds kDeadline{5};
    static constexpr std::string_view kUnavailableMessage = "This item is not available in the current report.";
    static constexpr std::string_view kDeadlineMessage =
        "The report could not reach this section. Please try selecting it again.";

    static std::shared_ptr<ReaderReportNavigator> create(Scheduler& scheduler);

    // The list the navigator drives; it must outlive the navigator or be detached first.
    void attach(ReportListGeometry& list);
    // Adopts the latest values on every evaluation of the report. The index is shared with the report: a request
    // alone, as each pane chosen makes, neither copies nor compares the page's anchors.
    void update(std::weak_ptr<ReportNavigationHost> model, const UUID& reportID,
                std::shared_ptr<const ReaderReportAnchorIndex> anchors,
                std::optional<ReaderReportNavigationRequest> request);
    void update(std::weak_ptr<ReportNavigationHost> model, const UUID& reportID, ReaderReportAnchorIndex anchors,
                std::optional<ReaderReportNavigationRequest> request) {
        update(std::move(model), reportID, std::make_shared<const ReaderReportAnchorIndex>(std::move(anchors)),
               std::move(request));
    }
    // Queues one attempt unless one is queued: the list calls it on layout, scrolling and anchor layout.
    void scheduleAttempt();
    // A pointer press or a scroll inside the report ends a pending request without a failure.
    void userPointerOrScroll();
    // A key press while the focus is inside the report; the navigation keys end a pending request.
    void userKey(ReportNavigationKey key);
    // Stops everything; a pending request stays pending in the model.
    void disconnect();

private:
    struct Private;
    explicit ReaderReportNavigator(Scheduler& scheduler);

    void attempt();
    void scrollToRow(std::size_t row);
    void settle(const ListRect& target, ReportNavigationHost& model);
    void finish(std::optional<std::string> failure);
    void startDeadline(const ReaderReportNavigationRequest& request);
    void reportVisiblePane(ReportNavigationHost& model);

    Scheduler& scheduler_;
    std::shared_ptr<Private> d_;
};

} // namespace quiverleaf
