// The ids of the nested anchors a content item's widget carries once built: its own and those of the items of its
// table, at any depth. A part built later is asked for them before it exists.
#pragma once

#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf::ContentAnchorIDs {

std::vector<std::string> of(const ContentItemView& item);
std::vector<std::string> of(const ContentTableRow& row);
// A line of the table, built or not.
std::vector<std::string> of(const ContentTable& table, std::size_t line);
std::vector<std::string> of(const ContentTableCell& cell);

}  // namespace quiverleaf::ContentAnchorIDs
