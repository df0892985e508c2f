// What the source inspector resolves before it draws: the evidence of the selected report item, and the caption
// of the full source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// The references behind the selection, in their item's order (repeated ones kept). Review issues are looked up
// in `reviewIssues`, everything else in the snapshot, whose policy records and findings a capture follows with those
// of the original response it carries; an unknown id or an index out of range gives nothing.
std::vector<quiverbed::EvidenceReference> selectedEvidence(const std::optional<ReaderSelection>& selection,
                                                           const quiverbed::PageSnapshot& snapshot,
                                                           const std::vector<quiverbed::ReviewIssue>& reviewIssues,
                                                           const quiverbed::OriginalResponse* original = nullptr);

// Where the source came from, in English (looked up when drawn).
std::string sourceCaption(quiverbed::ResponseProvenance::Origin origin);

// A whole number with the digit grouping of the locale (the default locale when none is given).
std::string groupedNumber(std::uint64_t value, const std::string& localeID = "");

// "Original response source · 12,345 bytes": the looked-up caption and the count of the captured bytes.
std::string fullSourceCaption(const quiverbed::PageSnapshot& snapshot, const std::string& localeID = "");

}  // namespace quiverleaf
