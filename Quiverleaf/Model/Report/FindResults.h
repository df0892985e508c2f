// What the find text keeps of the report, told to a screen reader by the find field: the screen shows the kept
// rows, and a sighted reader sees at a glance how many there are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReportRow.h"

namespace quiverleaf::FindResults {

// The item rows the find text keeps: content items, headings, destination groups and images. The section rows and
// the previews stay whatever the text, and the panes that filter inside their section (Schema, Access, What to
// improve) keep their one row.
std::size_t count(const std::vector<ReportRow>& rows);
// The first of those rows, where Enter or Down in the find field takes the reader; none when the text keeps none.
std::optional<std::size_t> first(const std::vector<ReportRow>& rows);

// "No results", "1 result", "12 results"; nothing while the find text is empty, which keeps every row.
std::string description(const std::string& findText, std::size_t count);

}  // namespace quiverleaf::FindResults
