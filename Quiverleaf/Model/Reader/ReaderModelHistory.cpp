// Stepping through the window's history: a kept render is shown at once, any other entry is parsed again first.
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {

void ReaderModel::applyInspection(Snapshot snapshot, RenderCache cache, HistoryStep step) {
    leaveHistoryEntry();
    history_.record(step, snapshot, cache);
    emit(Group::history);
    presentInspection(std::move(snapshot), std::move(cache));
    publish(loading_, false, Group::loading);
    loadTask_.finish();
}

void ReaderModel::leaveHistoryEntry() { history_.leaveCurrent(search_); }

void ReaderModel::presentHistoryEntry(int target, Snapshot snapshot, RenderCache cache) {
    // The page left stayed on screen while its successor was parsed; the reader may have moved in it meanwhile.
    leaveHistoryEntry();
    history_.moveTo(target, cache);
    emit(Group::history);
    presentInspection(std::move(snapshot), std::move(cache), history_.places()[static_cast<std::size_t>(target)],
                      history_.searchAt(target));
}

std::optional<ReaderModel::Task> ReaderModel::navigateHistory(int step) {
    // The live view steps through the pages browsed in it; each page entered starts it afresh, so beyond those
    // the window's own history steps, and the live view shows the page stepped to.
    if (browserMode_ == BrowserMode::live && (step < 0 ? browser_->canGoBack() : browser_->canGoForward())) {
        if (step < 0) {
            browser_->goBack();
        } else {
            browser_->goForward();
        }
        return std::nullopt;
    }
    const auto target = history_.target(step);
    if (!target) return std::nullopt;

    stopLoading();
    const Snapshot snapshot = history_.entries()[static_cast<std::size_t>(*target)];
    if (auto kept = history_.cache(*target)) {
        presentHistoryEntry(*target, snapshot, std::move(kept));
        return std::nullopt;
    }

    Task task = loadTask_.start();
    const auto ticket = loadTask_.ticket();
    history_.setPending(*target);
    publish(loading_, true, Group::loading);
    emit(Group::history);  // Back and Forward now count from the pending position
    runInBackground([snapshot, target = *target, ticket]() -> std::function<void(ReaderModel&)> {
        if (ticket.stop.stop_requested()) return {};
        std::optional<quiverbed::ParsedDocument> document;
        try {
            document = quiverbed::StandardHTMLParser().parse(snapshot->source, snapshot->provenance.finalURL);
        } catch (const quiverbed::HTMLParserFailure&) {
            // A source beyond the parser's limits is still shown, without its document.
        }
        auto cache = std::make_shared<ReaderRenderCache>(snapshot, std::move(document));
        return [ticket, target, snapshot, cache](ReaderModel& model) mutable {
            model.finishHistoryStep(ticket, target, std::move(snapshot), std::move(cache));
        };
    });
    return task;
}

void ReaderModel::finishHistoryStep(const LatestTask::Ticket& ticket, int target, Snapshot snapshot,
                                    RenderCache cache) {
    if (!loadTask_.isCurrent(ticket)) {
        letGo(std::move(cache));
        return;
    }
    history_.clearPending();
    presentHistoryEntry(target, std::move(snapshot), std::move(cache));
    publish(loading_, false, Group::loading);
    loadTask_.finish();
}

} // namespace quiverleaf
