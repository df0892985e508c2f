// Which new row each row shown before becomes when new rows replace the old: the widget that showed it shows that
// row next, and the focus in it stays. A row becomes the new row of its id when that one is alike; else the alike
// row nearest where it stood, since a page's rendered capture may number its nodes anew and shift every block's
// id; else the row of its id, drawn again where it differs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quiverleaf::ReportRowMatching {

// How far from where a row stood its alike row is looked for: a capture renames rows, it barely moves them.
inline constexpr std::size_t kNearRows = 8;

struct ShownRow {
    std::size_t row = 0;  // among the old rows
    std::string id;
    std::string likeness;
};

// The rows that take the place of those shown. Matching asks only for the ids shown and for rows near where those
// stood, so its cost follows the rows on screen, not the length of the report.
struct NewRows {
    std::size_t count = 0;
    // The first row of the id; none when no row has it.
    std::function<std::optional<std::size_t>(const std::string&)> rowOf;
    std::function<std::string(std::size_t)> likenessOf;
};

// For each row shown, in order, the new row it becomes; none when neither its id nor its likeness is near. No new
// row is given twice.
std::vector<std::optional<std::size_t>> match(const std::vector<ShownRow>& shown, const NewRows& rows);

// The same for a caller holding only the new rows' ids, which are indexed first: a pass over every one of them.
std::vector<std::optional<std::size_t>> match(const std::vector<ShownRow>& shown,
                                              const std::vector<std::string>& newIDs,
                                              const std::function<std::string(std::size_t)>& likenessOf);

} // namespace quiverleaf::ReportRowMatching
