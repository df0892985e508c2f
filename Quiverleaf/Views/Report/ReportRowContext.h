// What every row of one evaluation of the report shares, as its row views draw it.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Model/Report/ReportRow.h"

namespace quiverleaf {

class ImageViewer;
class LaterDisposal;
class ReaderModel;
class ReaderPreferences;

// What every row of one evaluation of the report shares. The report owns all of it, and keeps it as long as its
// row views live.
struct ReportRowContext {
    ReaderModel& model;
    std::shared_ptr<const PageSnapshot> snapshot;  // the snapshot on display, never null
    const std::unordered_set<std::string>& lastRowIDs;
    const std::vector<LinkGroup>& linkGroups;
    ImageViewer& imageViewer;
    ImageCardReaderModel& imageCards;
    ReaderPreferences& preferences;
    ReportDisclosures& disclosures;
    // The review issues the finding rows point into, kept alive by whoever owns them.
    std::shared_ptr<const std::vector<quiverbed::ReviewIssue>> reviewIssues = nullptr;
    // Where a row view's replaced content goes to be destroyed in a later step, and what keeps everything above
    // alive until then; without a disposal the content is destroyed at once.
    LaterDisposal* disposal = nullptr;
    std::weak_ptr<const void> keeper;
};

} // namespace quiverleaf
