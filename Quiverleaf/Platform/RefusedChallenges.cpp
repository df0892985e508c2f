/*
 * Keeps refused origins, duplicates included: each matching failure removes one entry, so two
 * refusals account for two failed loads, and a commit empties the list.
 */
#include "Quiverleaf/Platform/RefusedChallenges.h"

#include <algorithm>
#include <utility>

namespace quiverleaf {

void RefusedChallenges::refused(std::string origin) { origins_.push_back(std::move(origin)); }

void RefusedChallenges::committed() { origins_.clear(); }

bool RefusedChallenges::endedLoadAt(const std::string& failingOrigin) {
    const auto found = std::find(origins_.begin(), origins_.end(), failingOrigin);
    if (found == origins_.end()) return false;
    origins_.erase(found);
    return true;
}

} // namespace quiverleaf
