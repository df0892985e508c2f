// Rows found by how far into their section they stand, where their ids may have changed: the page's rendered capture
// names its blocks otherwise than its HTML does, while the sections keep their ids.
#pragma once

#include <cstddef>
#include <optional>

#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf::ReportRowsInSection {

// Where the row stands among the rows.
ReportRowInSection placeOf(const ReportRowSource& rows, std::size_t row);
// The row standing there among the rows: as far into the nearest of its sections that stays as it was, no further
// than that section's end; at its index when none stays. None without rows.
std::optional<std::size_t> rowAt(const ReportRowSource& rows, const ReportRowInSection& place);

}  // namespace quiverleaf::ReportRowsInSection
