/*
 * Counts and locates find results in a list of report rows and words the count for display.
 * Counting and locating share one test, so the count is zero exactly when there is no first
 * result.
 */
#include "Quiverleaf/Model/Report/FindResults.h"

#include <algorithm>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf::FindResults {

namespace {
constexpr const char* kNoResults = "No results";
constexpr CountedText kResults{"%lld result", "%lld results"};

// Works by exclusion: any other kind of row held in the variant counts as a result.
bool isResult(const ReportRow& row) {
    return !std::holds_alternative<ReportRow::Section>(row.value) &&
           !std::holds_alternative<ReportRow::Preview>(row.value) &&
           !std::holds_alternative<ReportRow::SectionEnd>(row.value);
}
}  // namespace

std::size_t count(const std::vector<ReportRow>& rows) {
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), isResult));
}

std::optional<std::size_t> first(const std::vector<ReportRow>& rows) {
    const auto found = std::find_if(rows.begin(), rows.end(), isResult);
    if (found == rows.end()) return std::nullopt;
    // A position among all rows, not among results: after a Section and a Preview, the first
    // result is at 2.
    return static_cast<std::size_t>(found - rows.begin());
}

std::string description(const std::string& findText, std::size_t count) {
    // Checked before the count, so with nothing typed even a nonzero count gives no text.
    if (findText.empty()) return {};
    if (count == 0) return L10n::string(kNoResults);
    return localizedCount(kResults, static_cast<std::int64_t>(count));
}

}  // namespace quiverleaf::FindResults
