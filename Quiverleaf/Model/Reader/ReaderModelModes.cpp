// Reading and live mode, the JavaScript switch, and accepting a rendered-DOM capture in place of the HTTP page.
#include <utility>

#include "QuiverbedCore/System/CancellationError.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {

namespace {
bool isLocalFile(const quiverbed::PageSnapshot& snapshot) {
    return snapshot.provenance.origin == quiverbed::ResponseProvenance::Origin::localFixture;
}
} // namespace

void ReaderModel::browserModeDidChange() {
    if (changingMode_) return;
    setFinding(false);
    publish(inspector_, false, Group::inspector);
    if (browserMode_ == BrowserMode::live) {
        clearReportNavigation();
        applyJavaScriptMode();
        return;
    }
    const auto url = browser_->currentURL();
    browser_->reset();
    if (!url || (originalSnapshot_ && *url == originalSnapshot_->provenance.finalURL)) {
        restoreOriginalSnapshot();
        applyJavaScriptMode();
        return;
    }
    // The user browsed on in live mode (or nothing was inspected yet): inspect the page the browser reached.
    load(url);
}

void ReaderModel::applyJavaScriptMode() {
    if (changingMode_) return;
    cancelCapture();
    const auto url = browser_->currentURL();
    browser_->reset();
    if (!originalSnapshot_ || isLocalFile(*originalSnapshot_)) return;
    const auto& finalURL = originalSnapshot_->provenance.finalURL;
    if (browserMode_ == BrowserMode::live) {
        browser_->load(url.value_or(finalURL), javaScriptEnabled_, false);
        return;
    }
    const bool javaScript = javaScriptEnabled_;
    restoreOriginalSnapshot();
    if (!javaScript) return;
    // The Enter that ends the typing would tear the capture's web page down, and starting a page holds the main
    // loop while its processes spawn: a reader typing address after address would wait on each of them.
    if (addressField_.edited()) {
        captureAwaitsTyping_ = true;
        return;
    }
    startCapture();
}

void ReaderModel::startCaptureAfterTyping() {
    if (!std::exchange(captureAwaitsTyping_, false)) return;
    startCapture();
}

void ReaderModel::startCapture() {
    std::weak_ptr<ReaderModel> weak = weak_from_this();
    browser_->onCapture = [weak, originalID = originalID_](quiverbed::PageSnapshot snapshot,
                                                          quiverbed::ParsedDocument document) {
        if (auto self = weak.lock()) self->receiveCapture(std::move(snapshot), std::move(document), originalID);
    };
    // The capture reads the page as the inspection did, where the page leaves its encoding to the reader.
    browser_->load(originalSnapshot_->provenance.finalURL, true, true, originalSnapshot_->source->encoding);
}

void ReaderModel::cancelCapture() {
    captureAwaitsTyping_ = false;
    capture_.cancel();
    emit(Group::loading);
}

void ReaderModel::receiveCapture(quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document,
                                 const UUID& originalID) {
    if (browserMode_ != BrowserMode::reader || !javaScriptEnabled_ || originalID != originalID_) return;
    prepareCapture(std::move(snapshot), std::move(document), originalID);
}

ReaderModel::Task ReaderModel::prepareCapture(quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document,
                                              std::optional<UUID> originalID) {
    cancelCapture();
    const UUID expectedOriginal = originalID.value_or(originalID_);
    Task task = capture_.start();
    const auto ticket = capture_.ticket();
    emit(Group::loading);
    // The capture's review judges the server's answer to the original, which the capture itself has none of.
    runInBackground([snapshot = std::move(snapshot), document = std::move(document), ticket,
                     original = originalSnapshot_, expectedOriginal,
                     search = search_]() mutable -> std::function<void(ReaderModel&)> {
        const auto& stop = ticket.stop;
        if (stop.stop_requested()) return {};
        ReaderModel::Snapshot shared;
        ReaderModel::RenderCache cache;
        try {
            shared = keptSnapshot(snapshot, stop);
            snapshot = {};  // the job itself lives on; only the kept copy should
            std::optional<quiverbed::OriginalResponse> originalResponse;
            if (original) originalResponse = quiverbed::OriginalResponse::of(*original);
            original = {};
            // With the items the capture is shown with (showSnapshot): its main content, if it marks one, and the
            // find text typed.
            cache = std::make_shared<ReaderRenderCache>(
                shared, std::move(document), originalResponse ? &*originalResponse : nullptr, stop,
                ReaderRenderCache::Filter{shared->mainContent.has_value(), std::move(search)});
        } catch (const quiverbed::CancellationError&) {
            return {};
        }
        return [ticket, expectedOriginal, shared, cache](ReaderModel& model) mutable {
            model.finishCapturePreparation(ticket, expectedOriginal, std::move(shared), std::move(cache));
        };
    });
    return task;
}

void ReaderModel::finishCapturePreparation(const LatestTask::Ticket& ticket, const UUID& expectedOriginal,
                                           Snapshot snapshot, RenderCache cache) {
    if (!capture_.isCurrent(ticket) || originalID_ != expectedOriginal ||
        browserMode_ != BrowserMode::reader || !javaScriptEnabled_) {
        letGo(std::move(snapshot));
        letGo(std::move(cache));
        return;
    }
    // Only what is shown changes: the HTTP page stays the original.
    showSnapshot(std::move(snapshot), std::move(cache), search_);
    capture_.finish();
    emit(Group::loading);
}

void ReaderModel::showOriginalHTML() {
    changingMode_ = true;
    setJavaScriptEnabled(false);
    changingMode_ = false;
    browser_->reset();
    restoreOriginalSnapshot();
}

} // namespace quiverleaf
