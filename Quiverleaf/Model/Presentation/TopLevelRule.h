// Which content items the report lists at the top level: not the pieces of a table after its first, nor what lies
// in a listed table. Written once for any placing of elements, so that the places of a parsed document and child
// paths give the same answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Quiverleaf/Model/Presentation/ReaderContentItem.h"

namespace quiverleaf::TopLevelRule {

// What the top-level rule reads of an item, however its element is placed.
template <typename Place>
struct Candidate {
    const Place* place;  // null for an item without a place
    bool table;
    std::int64_t segment;
};

// The top-level rule, for any placing of elements that sorts as document order does (`before`) and tells when one
// element lies in another's subtree without being it (`strictlyEncloses`). Whether each candidate is kept: not
// the pieces of a table after its first, nor what lies in a listed table; items without a place always stay.
template <typename Place, typename Before, typename StrictlyEncloses>
std::vector<bool> keptAtTopLevel(const std::vector<Candidate<Place>>& candidates, Before before,
                                 StrictlyEncloses strictlyEncloses) {
    std::vector<const Place*> tables;
    for (const auto& candidate : candidates) {
        if (candidate.table && candidate.place) tables.push_back(candidate.place);
    }
    std::sort(tables.begin(), tables.end(), [&](const Place* a, const Place* b) { return before(*a, *b); });
    // Only the outermost tables matter: whatever lies in a nested table lies in its outer one as well. Sorted,
    // their subtrees do not overlap, so the one that can hold an element is the last one not after it.
    std::vector<const Place*> outermost;
    for (const Place* table : tables) {
        const bool nested = !outermost.empty() && (!before(*outermost.back(), *table) ||
                                                    strictlyEncloses(*outermost.back(), *table));
        if (!nested) outermost.push_back(table);
    }
    auto insideTable = [&](const Place& place) {
        auto after = std::upper_bound(outermost.begin(), outermost.end(), &place,
                                      [&](const Place* a, const Place* b) { return before(*a, *b); });
        return after != outermost.begin() && strictlyEncloses(**(after - 1), place);
    };

    std::vector<bool> kept;
    kept.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        kept.push_back(!(candidate.table && candidate.segment > 0) &&
                       !(candidate.place && insideTable(*candidate.place)));
    }
    return kept;
}

template <typename Item, typename Project>
std::vector<ReaderContentItem> keptItems(const std::vector<Item>& items, const std::vector<bool>& kept,
                                         Project project) {
    std::vector<ReaderContentItem> result;
    result.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept[i]) result.push_back(project(items[i]));
    }
    return result;
}

}  // namespace quiverleaf::TopLevelRule
