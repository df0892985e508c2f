// Back and Forward through up to 30 inspected pages, the renders of the three most recently used kept, and where the
// reader left each page's report.
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderModelSupport.h"

namespace quiverleaf {

void ReaderModel::applyInspection(Snapshot snapshot, RenderCache cache) {
    rememberReportPlace();
    // A new page drops the forward history and the renders and places kept for it.
    while (static_cast<int>(history_.size()) > historyIndex_ + 1) {
        letGo(std::move(history_.back()));
        history_.pop_back();
    }
    std::erase_if(historyCaches_, [&](auto& entry) {
        if (entry.first <= historyIndex_) return false;
        letGo(std::move(entry.second));
        return true;
    });
    std::erase_if(historyCacheOrder_, [&](int position) { return position > historyIndex_; });
    historyPlaces_.resize(history_.size());
    historySearches_.resize(history_.size());
    history_.push_back(snapshot);
    historyPlaces_.emplace_back();  // not left yet
    historySearches_.emplace_back();

    if (history_.size() > kMaximumHistory) {
        const int excess = static_cast<int>(history_.size() - kMaximumHistory);
        for (int position = 0; position < excess; ++position) letGo(std::move(history_[position]));
        history_.erase(history_.begin(), history_.begin() + excess);
        historyPlaces_.erase(historyPlaces_.begin(), historyPlaces_.begin() + excess);
        historySearches_.erase(historySearches_.begin(), historySearches_.begin() + excess);
        // Positions shift down with the entries, so they keep naming the same pages.
        std::map<int, RenderCache> shifted;
        for (auto& [position, kept] : historyCaches_) {
            if (position >= excess) {
                shifted.emplace(position - excess, std::move(kept));
            } else {
                letGo(std::move(kept));
            }
        }
        historyCaches_ = std::move(shifted);
        std::vector<int> order;
        for (const int position : historyCacheOrder_) {
            if (position >= excess) order.push_back(position - excess);
        }
        historyCacheOrder_ = std::move(order);
    }
    publish(historyIndex_, static_cast<int>(history_.size()) - 1, Group::history);
    storeHistoryCache(cache, historyIndex_);
    presentInspection(std::move(snapshot), std::move(cache));
    publish(loading_, false, Group::loading);
    task_.reset();
}

void ReaderModel::rememberReportPlace() {
    if (historyIndex_ < 0) return;
    const auto position = static_cast<std::size_t>(historyIndex_);
    historySearches_[position] = search_;
    if (reportPlaceSource_) historyPlaces_[position] = reportPlaceSource_();
}

std::optional<ReportPlace> ReaderModel::reportPlaceAt(int position) const {
    return historyPlaces_[static_cast<std::size_t>(position)];
}

void ReaderModel::storeHistoryCache(RenderCache cache, int position) {
    historyCaches_[position] = std::move(cache);
    std::erase(historyCacheOrder_, position);
    historyCacheOrder_.push_back(position);
    while (historyCacheOrder_.size() > kMaximumHistoryCaches) {
        if (auto evicted = historyCaches_.find(historyCacheOrder_.front()); evicted != historyCaches_.end()) {
            letGo(std::move(evicted->second));
            historyCaches_.erase(evicted);
        }
        historyCacheOrder_.erase(historyCacheOrder_.begin());
    }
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
    const int target = pendingHistoryIndex_.value_or(historyIndex_) + step;
    if (target < 0 || target >= static_cast<int>(history_.size())) return std::nullopt;

    stopLoading();
    const Snapshot snapshot = history_[static_cast<std::size_t>(target)];
    if (auto kept = historyCache(target)) {
        rememberReportPlace();
        publish(historyIndex_, target, Group::history);
        storeHistoryCache(kept, target);
        presentInspection(snapshot, kept, reportPlaceAt(target), historySearches_[static_cast<std::size_t>(target)]);
        return std::nullopt;
    }

    pendingHistoryIndex_ = target;
    publish(loading_, true, Group::loading);
    emit(Group::history);  // Back and Forward now count from the pending position
    Task task;
    task_ = task;
    runInBackground([snapshot, target, stop = task.get_token(),
                     expected = generation_]() -> std::function<void(ReaderModel&)> {
        if (stop.stop_requested()) return {};
        std::optional<quiverbed::ParsedDocument> document;
        try {
            document = quiverbed::StandardHTMLParser().parse(snapshot->source, snapshot->provenance.finalURL);
        } catch (const quiverbed::HTMLParserFailure&) {
            // A source beyond the parser's limits is still shown, without its document.
        }
        auto cache = std::make_shared<ReaderRenderCache>(snapshot, std::move(document));
        return [stop, expected, target, snapshot, cache](ReaderModel& model) mutable {
            model.finishHistoryStep(stop, expected, target, std::move(snapshot), std::move(cache));
        };
    });
    return task;
}

void ReaderModel::finishHistoryStep(const std::stop_token& stop, const UUID& expected, int target, Snapshot snapshot,
                                    RenderCache cache) {
    if (stop.stop_requested() || expected != generation_) {
        letGo(std::move(cache));
        return;
    }
    // The page left stayed on screen while its successor was parsed; the reader may have moved in it meanwhile.
    rememberReportPlace();
    publish(historyIndex_, target, Group::history);
    pendingHistoryIndex_.reset();
    storeHistoryCache(cache, target);
    presentInspection(std::move(snapshot), std::move(cache), reportPlaceAt(target),
                      historySearches_[static_cast<std::size_t>(target)]);
    publish(loading_, false, Group::loading);
    task_.reset();
}

} // namespace quiverleaf
