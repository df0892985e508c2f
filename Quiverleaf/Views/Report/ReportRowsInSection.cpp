/*
 * Records a row's place as its distances from the section starts at or above it, and finds that
 * place again among rows made later. The place carries all that passes between the two steps:
 * rowAt turns it into an index, and alikeRow searches by likeness from that index.
 */
#include "Quiverleaf/Views/Report/ReportRowsInSection.h"

#include <algorithm>

#include "Quiverleaf/Model/Report/ReportRowMatching.h"

namespace quiverleaf::ReportRowsInSection {

ReportRowInSection placeOf(const ReportRowSource& rows, std::size_t row) {
    ReportRowInSection place{{}, row, rows.likeness(row)};
    // Counts down from the row itself to 0, so the nearest section comes first: row 5 with
    // sections starting at 0 and 4 gets offsets 1, then 5.
    for (std::size_t start = row + 1; start-- > 0;) {
        if (rows.startsSection(start)) place.sections.push_back({rows.id(start), row - start});
    }
    return place;
}

std::optional<std::size_t> rowAt(const ReportRowSource& rows, const ReportRowInSection& place) {
    const std::size_t count = rows.count();
    if (count == 0) return std::nullopt;
    for (const auto& below : place.sections) {
        std::size_t start = 0;
        while (start < count && !(rows.startsSection(start) && rows.id(start) == below.sectionID)) ++start;
        // This section is gone, so the next one further up is tried, with its own larger offset.
        if (start == count) continue;
        std::size_t end = start + 1;
        while (end < count && !rows.startsSection(end)) ++end;
        // With start 4, end 7 and offset 5, the result is 6, the section's last row.
        return std::min(start + below.offset, end - 1);
    }
    return std::min(place.index, count - 1);
}

std::optional<std::size_t> alikeRow(const ReportRowSource& rows, const std::vector<std::string>& ids,
                                    const std::string& id, const ReportRowInSection& place) {
    if (place.likeness.empty()) return std::nullopt;
    const auto near = rowAt(rows, place);
    if (!near) return std::nullopt;
    const auto likenessOf = [&rows](std::size_t row) { return rows.likeness(row); };
    const auto found = ReportRowMatching::match({{*near, id, place.likeness}}, ids, likenessOf).front();
    // Refuses a match whose likeness differs, whatever led to it.
    if (!found || rows.likeness(*found) != place.likeness) return std::nullopt;
    return found;
}

}  // namespace quiverleaf::ReportRowsInSection
