/*
 * Puts the page's title into the localized sentence, and decides by comparing presentations alone
 * whether an arrival is to be spoken.
 */
#include "Quiverleaf/Model/Report/ReportAnnouncement.h"

#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"

namespace quiverleaf::ReportAnnouncement {

namespace {
constexpr const char* kReportReady = "Report ready: %@";
}  // namespace

std::string text(const quiverbed::PageSnapshot& snapshot) {
    return localizedFormat(kReportReady, {pageTitle(snapshot)});
}

bool announces(const std::optional<ReportArrival>& shown, const ReportArrival& next) {
    // With nothing shown yet, the first test answers and the empty optional is not dereferenced.
    return !shown || shown->presentation != next.presentation;
}

}  // namespace quiverleaf::ReportAnnouncement
