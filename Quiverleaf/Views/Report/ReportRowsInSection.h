// Rows found by how far into their section they stand, where their ids may have changed: the page's rendered capture
// names its blocks otherwise than its HTML does, while the sections keep their ids.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf::ReportRowsInSection {

// Where the row stands among the rows.
ReportRowInSection placeOf(const ReportRowSource& rows, std::size_t row);
// The row standing there among the rows: as far into the nearest of its sections that stays as it was, no further
// than that section's end; at its index when none stays. None without rows.
std::optional<std::size_t> rowAt(const ReportRowSource& rows, const ReportRowInSection& place);
// The row the reader left, when one alike is among the rows (`ids` are theirs): the row of its id when alike, else
// the alike row nearest where it stood in its section. None without a likeness, or when none alike is near: an id
// may name a neighbour among rows named anew.
std::optional<std::size_t> alikeRow(const ReportRowSource& rows, const std::vector<std::string>& ids,
                                    const std::string& id, const ReportRowInSection& place);

}  // namespace quiverleaf::ReportRowsInSection
