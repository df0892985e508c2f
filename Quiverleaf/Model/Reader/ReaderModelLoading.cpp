// Turning an address into a shown report: one inspection at a time, results of older generations dropped.
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Reader/InspectableURL.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"

namespace quiverleaf {

using quiverbed::AbsoluteURL;
using quiverbed::PageSnapshot;

std::optional<ReaderModel::Task> ReaderModel::load(std::optional<AbsoluteURL> url, HistoryStep step) {
    // The address as entered, before stopping: in live mode the stop puts the live page's address in the field.
    const auto candidate = url ? url : normalizedURL(addressField_.text());
    // Even a refused address ends the current load and tears the browser down.
    stopLoading();
    browser_->reset();
    if (!candidate || !isInspectableURL(*candidate)) {
        setError(std::string(kAddressError));
        return std::nullopt;
    }
    Task task = loadTask_.start();
    const auto ticket = loadTask_.ticket();
    takeAddress(*candidate);
    publish(loading_, true, Group::loading);
    setError(std::nullopt);
    // A capture or the live page follows the report: the browser starts what it needs while the page is fetched.
    if (browserMode_ == BrowserMode::live || javaScriptEnabled_) browser_->prepareLoad(browserMode_ != BrowserMode::live);

    // The fetch may wait many seconds on a silent server; the parse and render cache follow on the same thread,
    // which holds nothing else.
    runInspection([inspect = inspect_, url = *candidate, ticket, step]() -> std::function<void(ReaderModel&)> {
        const auto& stop = ticket.stop;
        if (stop.stop_requested()) return {};  // a cancelled load reports nothing
        Snapshot snapshot;
        RenderCache cache;
        std::exception_ptr failure;
        try {
            auto [inspected, document] = inspect(url, stop);
            if (stop.stop_requested()) return {};
            // Only an inspector that did not keep its analysis's document costs a second parse.
            if (!document) {
                document = quiverbed::StandardHTMLParser().parse(inspected.source, inspected.provenance.finalURL,
                                                                 stop);
            }
            snapshot = keptSnapshot(inspected, stop);
            // With the items a new page is shown with (showSnapshot): its main content, if it marks one, unfound.
            cache = std::make_shared<ReaderRenderCache>(
                snapshot, std::move(document), nullptr, stop,
                ReaderRenderCache::Filter{.mainOnly = snapshot->mainContent.has_value(), .query = {}});
        } catch (...) {
            failure = std::current_exception();
        }
        // A superseded load lets go of what it built here, on its own thread, and sends nothing back to wait in
        // the main loop's line.
        if (stop.stop_requested()) return {};
        return [ticket, snapshot, cache, failure, step](ReaderModel& model) mutable {
            model.finishInspection(ticket, std::move(snapshot), std::move(cache), failure, {}, step);
        };
    });
    return task;
}

void ReaderModel::finishInspection(const LatestTask::Ticket& ticket, Snapshot snapshot, RenderCache cache,
                                   std::exception_ptr failure, std::string_view errorPrefix, HistoryStep step) {
    if (!loadTask_.isCurrent(ticket)) {
        letGo(std::move(snapshot));
        letGo(std::move(cache));
        return;
    }
    if (failure) {
        clearReportNavigation();
        setError(std::string(errorPrefix) + errorDescription(failure));
        publish(loading_, false, Group::loading);
        loadTask_.finish();
        return;
    }
    applyInspection(std::move(snapshot), std::move(cache), step);
}

void ReaderModel::clearReportNavigation() {
    navigation_.clear();
    emit(Group::reportNavigation);
}

void ReaderModel::stopLoading() {
    loadTask_.cancel();
    history_.clearPending();
    cancelCapture();
    clearReportNavigation();
    publish(loading_, false, Group::loading);
    browser_->stop();
}

void ReaderModel::reload() {
    if (originalSnapshot_ && originalSnapshot_->provenance.origin == quiverbed::ResponseProvenance::Origin::localFixture) {
        return;  // a local file cannot be read again without asking for it
    }
    std::optional<AbsoluteURL> url;
    if (browserMode_ == BrowserMode::live) {
        url = browser_->currentURL();
        if (!url) url = normalizedURL(addressField_.text());
    } else if (originalSnapshot_) {
        url = originalSnapshot_->provenance.finalURL;
    }
    // A page browsed on to in the live view is not in the history yet: its reading is a new step.
    const auto& entries = history_.entries();
    const bool samePage = history_.index() >= 0 && url &&
                          entries[static_cast<std::size_t>(history_.index())]->provenance.finalURL == *url;
    load(url, samePage ? HistoryStep::replaceCurrent : HistoryStep::append);
}

} // namespace quiverleaf
