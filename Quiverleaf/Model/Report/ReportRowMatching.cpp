/*
 * Pairs the rows on screen with rows of a new list in three passes over all shown rows, from the
 * strictest rule to the loosest. Each pass skips what an earlier one settled, and a shared set of
 * taken rows keeps a new row from being given out twice. The passes must stay separate loops in
 * this order: in a single loop, a loose match for one shown row could take the new row that is an
 * exact match for a later one.
 */
#include "Quiverleaf/Model/Report/ReportRowMatching.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quiverleaf::ReportRowMatching {

std::vector<std::optional<std::size_t>> match(const std::vector<ShownRow>& shown, const NewRows& rows) {
    std::vector<std::optional<std::size_t>> matched(shown.size());
    if (rows.count == 0) return matched;  // the rows went, and nothing is asked of a source that may be none
    const auto& likenessOf = rows.likenessOf;
    // Likenesses of new rows by row, so that likenessOf runs at most once per row in a call, even
    // when the neighbourhoods of several shown rows overlap.
    std::unordered_map<std::size_t, std::string> likenesses;
    const auto alike = [&](std::size_t row, const std::string& likeness) {
        auto found = likenesses.find(row);
        if (found == likenesses.end()) found = likenesses.emplace(row, likenessOf(row)).first;
        return found->second == likeness;
    };
    std::unordered_set<std::size_t> taken;
    const auto take = [&](std::size_t index, std::size_t row) {
        matched[index] = row;
        taken.insert(row);
    };
    // The new row of an id if it is still free. Of two shown rows with the same id, only the first
    // to ask can get it.
    const auto rowOfID = [&](const std::string& id) -> std::optional<std::size_t> {
        const auto found = rows.rowOf(id);
        if (!found || *found >= rows.count || taken.contains(*found)) return std::nullopt;
        return found;
    };
    // The same id and alike: nothing moved.
    for (std::size_t index = 0; index < shown.size(); ++index) {
        // The id is looked up first, so a likeness is built only for a row that exists and is
        // free.
        if (const auto row = rowOfID(shown[index].id); row && alike(*row, shown[index].likeness)) take(index, *row);
    }
    // Named anew: the alike row nearest where it stood.
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (matched[index]) continue;
        const auto& row = shown[index];
        const auto isAlike = [&](std::size_t candidate) {
            return candidate < rows.count && !taken.contains(candidate) && alike(candidate, row.likeness);
        };
        // Searches outwards, the row above before the row below at equal distance: from row 10 it
        // tries 10, 9, 11, 8, 12 and so on to 2 and 18. The test distance <= row.row keeps the
        // unsigned subtraction from wrapping, so from row 3 a distance of 5 looks only below.
        for (std::size_t distance = 0; distance <= kNearRows && !matched[index]; ++distance) {
            if (distance <= row.row && isAlike(row.row - distance)) {
                take(index, row.row - distance);
            } else if (isAlike(row.row + distance)) {
                take(index, row.row + distance);
            }
        }
    }
    // Changed: the row of its id, drawn again where it differs.
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (matched[index]) continue;
        if (const auto row = rowOfID(shown[index].id)) take(index, *row);
    }
    return matched;
}

std::vector<std::optional<std::size_t>> match(const std::vector<ShownRow>& shown,
                                              const std::vector<std::string>& newIDs,
                                              const std::function<std::string(std::size_t)>& likenessOf) {
    std::unordered_map<std::string_view, std::size_t> newRowOf;
    // try_emplace keeps the first row of a repeated id. The keys are views into newIDs, which must
    // stay unchanged while the map is in use.
    for (std::size_t row = 0; row < newIDs.size(); ++row) newRowOf.try_emplace(newIDs[row], row);
    const auto rowOf = [&newRowOf](const std::string& id) -> std::optional<std::size_t> {
        const auto found = newRowOf.find(id);
        if (found == newRowOf.end()) return std::nullopt;
        return found->second;
    };
    return match(shown, NewRows{newIDs.size(), rowOf, likenessOf});
}

} // namespace quiverleaf::ReportRowMatching
