/*
 * Reduces repeated evidence to first occurrences and puts issues in review order by sorting small
 * keys, then moving the issues to match.
 */
#include "QuiverbedCore/Review/ReviewIssue.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

std::vector<EvidenceReference> ReviewIssue::deduplicatedEvidence(const std::vector<EvidenceReference>& evidence) {
    std::vector<EvidenceReference> result;
    std::unordered_set<EvidenceReference> seen;
    for (const auto& reference : evidence) {
        // The set only answers whether a reference is new; the vector keeps the order, so A, B, A
        // gives A, B.
        if (seen.insert(reference).second) result.push_back(reference);
    }
    return result;
}

void ReviewIssue::sort(std::vector<ReviewIssue>& issues) {
    // The NFC keys are computed once per issue rather than once per comparison.
    struct Key {
        std::size_t rank;
        std::u32string id;
        std::size_t position;
    };
    std::vector<Key> keys;
    keys.reserve(issues.size());
    for (std::size_t i = 0; i < issues.size(); ++i) {
        keys.push_back({static_cast<std::size_t>(issues[i].priority), toScalars(toNFC(issues[i].id)), i});
    }
    // Keys start in input order, so stability keeps issues with equal rank and id as they came.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.id < b.id;
    });
    std::vector<ReviewIssue> sorted;
    sorted.reserve(issues.size());
    // Each position occurs in exactly one key, so no issue is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(issues[key.position]));
    issues = std::move(sorted);
}

}  // namespace quiverbed
