// Whether the report keeps the reader's place when the model shows another snapshot: a new page (another address, a
// followed link, a local file) opens at the top, while the rendered capture that replaces the report of the same
// page keeps where the reader was and what they opened.
#pragma once

#include <optional>
#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

namespace ReportReadingPosition {

// What tells one page from another: the address the page was obtained from in the end, however it was obtained.
std::string pageOf(const quiverbed::PageSnapshot& snapshot);
// Whether the report of the shown page, if any, keeps its place for the next snapshot.
bool keeps(const std::optional<std::string>& shownPage, const quiverbed::PageSnapshot& next);

}  // namespace ReportReadingPosition

}  // namespace quiverleaf
