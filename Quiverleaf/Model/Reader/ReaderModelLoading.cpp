// Turning an address into a shown report: one inspection at a time, results of older generations dropped.
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderModelSupport.h"

namespace quiverleaf {

using quiverbed::AbsoluteURL;
using quiverbed::PageSnapshot;

bool hasCredentials(std::string_view url) {
    const auto components = quiverbed::parseURLComponents(url);
    return components && (components->user || components->password);
}

bool isInspectableURL(std::string_view url) {
    return quiverbed::DocumentURLResolver::isHTTPURL(url) && !hasCredentials(url);
}

std::optional<AbsoluteURL> ReaderModel::normalizedURL(std::string_view text) {
    const auto trimmed = quiverbed::trimUnicodeWhiteSpace(text);
    if (trimmed.empty()) return std::nullopt;
    for (const char32_t c : quiverbed::toScalars(trimmed)) {
        if (quiverbed::isUnicodeWhiteSpace(c)) return std::nullopt;
    }
    std::string candidate(trimmed);
    if (candidate.find("://") == std::string::npos) candidate = "https://" + candidate;
    if (!quiverbed::parseURLComponents(candidate)) return std::nullopt;
    // Written the way a request sends it, so letters beyond ASCII survive as escapes.
    candidate = quiverbed::percentEncodeURLText(candidate);
    if (!isInspectableURL(candidate)) return std::nullopt;
    return candidate;
}

std::optional<ReaderModel::Task> ReaderModel::load(std::optional<AbsoluteURL> url) {
    // The address as entered, before stopping: in live mode the stop puts the live page's address in the field.
    const auto candidate = url ? url : normalizedURL(address_);
    // Even a refused address ends the current load and tears the browser down.
    stopLoading();
    browser_->reset();
    if (!candidate || !isInspectableURL(*candidate)) {
        setError(std::string(kAddressError));
        return std::nullopt;
    }
    generation_ = UUID::random();
    takeAddress(*candidate);
    publish(loading_, true, Group::loading);
    setError(std::nullopt);
    // A capture or the live page follows the report: the browser starts what it needs while the page is fetched.
    if (browserMode_ == BrowserMode::live || javaScriptEnabled_) browser_->prepareLoad(browserMode_ != BrowserMode::live);

    Task task;
    task_ = task;
    // The fetch may wait many seconds on a silent server; the parse and render cache follow on the same thread,
    // which holds nothing else.
    runInspection([inspect = inspect_, url = *candidate, stop = task.get_token(),
                     expected = generation_]() -> std::function<void(ReaderModel&)> {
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
            cache = std::make_shared<ReaderRenderCache>(snapshot, std::move(document), nullptr, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        // A superseded load lets go of what it built here, on its own thread, and sends nothing back to wait in
        // the main loop's line.
        if (stop.stop_requested()) return {};
        return [stop, expected, snapshot, cache, failure](ReaderModel& model) mutable {
            model.finishInspection(stop, expected, std::move(snapshot), std::move(cache), failure);
        };
    });
    return task;
}

void ReaderModel::finishInspection(const std::stop_token& stop, const UUID& expected, Snapshot snapshot,
                                   RenderCache cache, std::exception_ptr failure, std::string_view errorPrefix) {
    if (stop.stop_requested() || expected != generation_) {
        letGo(std::move(snapshot));
        letGo(std::move(cache));
        return;
    }
    if (failure) {
        clearReportNavigation();
        setError(std::string(errorPrefix) + errorDescription(failure));
        publish(loading_, false, Group::loading);
        task_.reset();
        return;
    }
    applyInspection(std::move(snapshot), std::move(cache));
}

void ReaderModel::clearReportNavigation() {
    publish(reportNavigation_, std::nullopt, Group::reportNavigation);
    navigationGeneration_.reset();
}

void ReaderModel::stopLoading() {
    generation_ = UUID::random();
    pendingHistoryIndex_.reset();
    cancelCapture();
    clearReportNavigation();
    if (task_) task_->request_stop();
    task_.reset();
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
        if (!url) url = normalizedURL(address_);
    } else if (originalSnapshot_) {
        url = originalSnapshot_->provenance.finalURL;
    }
    load(url);
}

} // namespace quiverleaf
