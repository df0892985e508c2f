#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"

#include <algorithm>

#include "Quiverleaf/Model/Report/ReaderScrollTracking.h"

namespace quiverleaf {

// What an attempt saw: the target, the visible area, the height of the content, and whether the target's row was
// realised. Two attempts that see the same geometry found nothing moving; a row realised since the last scroll is
// a change even where no rectangle moved, or a row revealed in place would never be scrolled to the top.
struct NavigationGeometry {
    ListRect target;
    ListRect viewport;
    double contentHeight = 0;
    bool rowShown = false;
    bool operator==(const NavigationGeometry&) const = default;
};

namespace {

NavigationGeometry currentGeometry(const ReportListGeometry& list, const ListRect& target, bool rowShown) {
    return {target, list.visibleRect(), list.contentHeight(), rowShown};
}

// The list cannot scroll further down.
bool isAtEnd(const ListRect& viewport, double contentHeight) {
    return contentHeight - ReaderScrollTracking::kSettleTolerance <= viewport.maxY();
}

std::optional<UUID> idOf(const std::optional<ReaderReportNavigationRequest>& request) {
    if (!request) return std::nullopt;
    return request->id;
}

} // namespace

struct ReaderReportNavigator::Private {
    ReportListGeometry* list = nullptr;
    std::weak_ptr<ReportNavigationHost> model;
    std::optional<UUID> reportID;
    std::shared_ptr<const ReaderReportAnchorIndex> anchors;
    std::optional<ReaderReportNavigationRequest> request;
    bool scheduled = false;
    bool detached = false;
    // The geometry at which the target was last found settled: success once the next attempt sees it again.
    std::optional<NavigationGeometry> stable;
    // The geometry at the last scroll: a scroll that changed nothing is not repeated.
    std::optional<NavigationGeometry> lastAttempt;
    std::optional<ScheduledTask> deadline;
    // The pane of the last target reached, and the top of the visible area it was reached at. Near the end of a
    // report the reading line may lie on a neighbouring pane's rows: the pane the user went to stays the pane in
    // view until the list is scrolled away from there.
    struct Reached {
        ReaderPane pane;
        double top = 0;
    };
    std::optional<Reached> reached;

    void cancelDeadline() {
        if (deadline) deadline->cancel();
        deadline.reset();
    }
};

std::shared_ptr<ReaderReportNavigator> ReaderReportNavigator::create(Scheduler& scheduler) {
    return std::shared_ptr<ReaderReportNavigator>(new ReaderReportNavigator(scheduler));
}

ReaderReportNavigator::ReaderReportNavigator(Scheduler& scheduler)
    : scheduler_(scheduler), d_(std::make_shared<Private>()) {}

void ReaderReportNavigator::attach(ReportListGeometry& list) {
    d_->list = &list;
    scheduleAttempt();
}

void ReaderReportNavigator::update(std::weak_ptr<ReportNavigationHost> model, const UUID& reportID,
                                   std::shared_ptr<const ReaderReportAnchorIndex> anchors,
                                   std::optional<ReaderReportNavigationRequest> request) {
    auto& d = *d_;
    d.model = std::move(model);
    // A request counts only once it is stamped for this report.
    if (request && request->reportID != reportID) request.reset();
    const bool sameAnchors = d.anchors == anchors || (d.anchors && anchors && *d.anchors == *anchors);
    if (!(d.reportID == reportID && sameAnchors && d.request == request)) {
        d.stable.reset();
        d.lastAttempt.reset();
    }
    // Another report, or another place to go, and where the last navigation left the list no longer counts.
    if (d.reportID != reportID || (request && idOf(d.request) != idOf(request))) d.reached.reset();
    // A request restamped for another report keeps its deadline; another request gets a new one.
    if (idOf(d.request) != idOf(request)) {
        d.cancelDeadline();
        if (request) startDeadline(*request);
    }
    d.reportID = reportID;
    d.anchors = std::move(anchors);
    d.request = std::move(request);
    scheduleAttempt();
}

void ReaderReportNavigator::startDeadline(const ReaderReportNavigationRequest& request) {
    d_->deadline = scheduler_.schedule(kDeadline, [weak = weak_from_this(), id = request.id] {
        auto self = weak.lock();
        if (!self || !self->d_->request || self->d_->request->id != id) return;
        self->finish(std::string(kDeadlineMessage));
    });
}

void ReaderReportNavigator::scheduleAttempt() {
    auto& d = *d_;
    if (d.detached || d.scheduled) return;
    d.scheduled = true;
    scheduler_.post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->d_->detached) return;
        self->d_->scheduled = false;
        self->attempt();
    });
}

void ReaderReportNavigator::attempt() {
    auto& d = *d_;
    // Ready: the list is this report's, caught up with its rows, and shows something.
    auto model = d.model.lock();
    if (!d.list || !model || !d.reportID || !d.anchors) return;
    if (model->currentReportID() != d.reportID) return;
    auto& list = *d.list;
    const auto& anchors = *d.anchors;
    if (list.rowCount() != anchors.rowIDs.size()) return;
    if (!(list.visibleRect().height > 0)) return;

    if (!d.request) {
        reportVisiblePane(*model);
        return;
    }

    // A request the model has since dropped or replaced ends here, without a word to the model.
    const auto& pending = model->reportNavigation();
    if (!pending || pending->id != d.request->id || pending->reportID != d.reportID) {
        d.request.reset();
        return;
    }

    const auto found = anchors.rowOf(d.request->target);
    if (!found || *found >= list.rowCount()) {
        finish(std::string(kUnavailableMessage));
        return;
    }
    const std::size_t row = *found;
    list.layoutIfNeeded();
    if (!list.isRowShown(row, anchors.rowIDs[row])) {
        scrollToRow(row);
        return;
    }

    ListRect target = list.rectOfRow(row);
    if (d.request->target != anchors.rowIDs[row]) {
        const auto anchor = list.nestedAnchorRect(row, d.request->target);
        if (!anchor) {
            // The anchor appears once the row has built its nested items, which it does around the view in the
            // frames after: scroll to where the row expects it, or to the row, and wait for the list's next layout,
            // which brings the next attempt. Trying again at once would take the main loop from those frames.
            const auto expected = list.expectedNestedAnchorRect(row, d.request->target);
            const auto geometry = currentGeometry(list, expected.value_or(target), false);
            if (d.lastAttempt == geometry) return;
            d.lastAttempt = geometry;
            if (expected) {
                list.scrollRectToVisible(*expected);
            } else {
                list.scrollRowToVisible(row);
            }
            return;
        }
        list.scrollRectToVisible(*anchor);
        target = *anchor;
    }
    settle(target, *model);
}

void ReaderReportNavigator::scrollToRow(std::size_t row) {
    auto& d = *d_;
    const auto geometry = currentGeometry(*d.list, d.list->rectOfRow(row), false);
    if (d.lastAttempt == geometry) return;
    d.lastAttempt = geometry;
    d.list->scrollRowToVisible(row);
    scheduleAttempt();
}

void ReaderReportNavigator::settle(const ListRect& target, ReportNavigationHost& model) {
    auto& d = *d_;
    auto& list = *d.list;
    const auto geometry = currentGeometry(list, target, true);
    const auto& viewport = geometry.viewport;
    const ListRect inViewport{target.x - viewport.x, target.y - viewport.y, target.width, target.height};
    const bool settled = ReaderScrollTracking::isSettled(inViewport, viewport.height,
                                                         isAtEnd(viewport, geometry.contentHeight));
    if (settled && d.stable == geometry) {
        d.reached = Private::Reached{d.request->pane, viewport.minY()};
        finish(std::nullopt);
        reportVisiblePane(model);
        return;
    }
    if (settled) {
        d.stable = geometry;
        scheduleAttempt();
        return;
    }
    d.stable.reset();
    if (d.lastAttempt == geometry) return;
    d.lastAttempt = geometry;
    const double lowestTop = std::max(geometry.contentHeight - viewport.height, 0.0);
    list.scrollToY(std::min(std::max(target.minY(), 0.0), lowestTop));
    scheduleAttempt();
}

void ReaderReportNavigator::finish(std::optional<std::string> failure) {
    auto& d = *d_;
    if (!d.request || !d.reportID) return;
    const auto request = std::move(*d.request);
    d.request.reset();
    d.stable.reset();
    d.lastAttempt.reset();
    d.cancelDeadline();
    if (auto model = d.model.lock()) model->finishReportNavigation(request, *d.reportID, failure);
}

void ReaderReportNavigator::userPointerOrScroll() {
    if (!d_->detached) finish(std::nullopt);
}

void ReaderReportNavigator::userKey(ReportNavigationKey key) {
    if (!d_->detached && key != ReportNavigationKey::other) finish(std::nullopt);
}

void ReaderReportNavigator::disconnect() {
    auto& d = *d_;
    d.detached = true;
    d.cancelDeadline();
    d.list = nullptr;
}

// The pane of the row under a reading line near the top of the visible area; at the very end of the list, the
// pane of the last row, which may never reach that line; and where a navigation left the list, its pane.
void ReaderReportNavigator::reportVisiblePane(ReportNavigationHost& model) {
    auto& d = *d_;
    // The model may have detached the list or dropped the report while hearing of a finish.
    if (!d.list || !d.anchors || !d.reportID) return;
    const auto& list = *d.list;
    const auto& panes = d.anchors->panes;
    const ListRect visible = list.visibleRect();
    if (!(visible.height > 0) || panes.empty()) return;
    if (d.reached && d.reached->top == visible.minY()) {
        model.noteVisiblePane(d.reached->pane, *d.reportID);
        return;
    }
    d.reached.reset();
    auto [first, end] = list.rowsInRect(visible);
    end = std::min(end, panes.size());
    if (first >= end) return;

    const double readingLine = visible.minY() + std::min(visible.height * 0.2, 80.0);
    std::size_t underLine = first;
    for (std::size_t row = end; row-- > first;) {
        if (list.rectOfRow(row).minY() <= readingLine) {
            underLine = row;
            break;
        }
    }

    const ListRect last = list.rectOfRow(panes.size() - 1);
    const bool atEnd = visible.minY() > 0 && isAtEnd(visible, list.contentHeight()) &&
                       last.minY() >= visible.minY() &&
                       last.maxY() <= visible.maxY() + ReaderScrollTracking::kSettleTolerance;
    model.noteVisiblePane(atEnd ? panes.back() : panes[underLine], *d.reportID);
}

} // namespace quiverleaf
