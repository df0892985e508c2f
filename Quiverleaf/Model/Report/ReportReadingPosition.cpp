#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

namespace quiverleaf::ReportReadingPosition {

std::string pageOf(const quiverbed::PageSnapshot& snapshot) { return snapshot.provenance.finalURL; }

bool keeps(const std::optional<std::string>& shownPage, const quiverbed::PageSnapshot& next) {
    return shownPage == pageOf(next);
}

}  // namespace quiverleaf::ReportReadingPosition
