// Back and Forward through up to 30 inspected pages, the renders of the three most recently used kept, and where the
// reader left each page's report with the find text it was left with.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

namespace quiverleaf {

// What an inspection's result does to the history: a new page comes after the current one, the current page read
// again takes its entry's place.
enum class HistoryStep { append, replaceCurrent };

class ReaderHistory {
public:
    using Snapshot = std::shared_ptr<const quiverbed::PageSnapshot>;
    using RenderCache = std::shared_ptr<ReaderRenderCache>;
    // Takes what the history drops, so that the owner decides where the last reference goes.
    using Release = std::function<void(std::shared_ptr<const void>)>;
    // Where the reader is in the report shown; asked when the reader leaves an entry.
    using PlaceSource = std::function<std::optional<ReportPlace>()>;

    static constexpr std::size_t kMaximumEntries = 30;
    static constexpr std::size_t kMaximumCaches = 3;

    explicit ReaderHistory(Release release) : release_(std::move(release)) {}

    const std::vector<Snapshot>& entries() const { return entries_; }
    int index() const { return index_; }
    // A step whose page is still being parsed: Back and Forward count from here meanwhile.
    std::optional<int> pendingIndex() const { return pendingIndex_; }
    // The history positions whose render is kept, least recently used first.
    const std::vector<int>& cacheOrder() const { return cacheOrder_; }
    RenderCache cache(int position) const;
    // Where the reader left each entry, by position; none for an entry not left yet.
    const std::vector<std::optional<ReportPlace>>& places() const { return places_; }
    const std::string& searchAt(int position) const { return searches_[static_cast<std::size_t>(position)]; }

    bool canGoBack() const { return pendingIndex_.value_or(index_) > 0; }
    bool canGoForward() const { return pendingIndex_.value_or(index_) < static_cast<int>(entries_.size()) - 1; }
    // The position a step of Back (-1) or Forward (+1) reaches; none beyond either end.
    std::optional<int> target(int step) const;

    // A new page after the current one: the forward entries go, and the oldest beyond the maximum; the new page
    // becomes current with its render kept.
    void push(Snapshot snapshot, RenderCache cache);
    // The current page read again: it takes the current entry's place, render and all, and the forward entries stay,
    // as a browser's reload leaves its history. Not left yet, so no place or find text is kept for it.
    void replaceCurrent(Snapshot snapshot, RenderCache cache);
    void record(HistoryStep step, Snapshot snapshot, RenderCache cache);
    // Makes a position current, its render kept as the most recently used.
    void moveTo(int position, RenderCache cache);
    void setPending(int position) { pendingIndex_ = position; }
    void clearPending() { pendingIndex_.reset(); }
    // The report view tells where the reader is; nothing is remembered without one.
    void setPlaceSource(PlaceSource source) { placeSource_ = std::move(source); }
    // Keeps where the reader is in the current entry's report, and its find text.
    void leaveCurrent(std::string search);

private:
    void keepCache(RenderCache cache, int position);
    void dropOldest(int count);

    Release release_;
    PlaceSource placeSource_;
    std::vector<Snapshot> entries_;
    int index_ = -1;
    std::optional<int> pendingIndex_;
    std::map<int, RenderCache> caches_;
    std::vector<int> cacheOrder_;
    std::vector<std::optional<ReportPlace>> places_;  // beside entries_, entry by entry
    std::vector<std::string> searches_;               // likewise
};

} // namespace quiverleaf
