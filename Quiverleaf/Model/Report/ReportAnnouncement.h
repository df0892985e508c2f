// What a screen reader is told when a report arrives: the page's title, once for each presentation of a history
// entry (a new page, a reload, a step Back or Forward), never for the capture or the original shown again in its
// place, which only redraw the same report.
#pragma once

#include <optional>
#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

namespace quiverleaf::ReportAnnouncement {

// The words for the arrival of a report of the snapshot.
std::string text(const quiverbed::PageSnapshot& snapshot);
// Whether the next arrival is news to the reader.
bool announces(const std::optional<ReportArrival>& shown, const ReportArrival& next);

}  // namespace quiverleaf::ReportAnnouncement
