// Content rows drawn alike from two captures of one page but for the ids the page's nodes give them: a row showing
// one shows the other once it takes the other's ids.
#pragma once

#include <optional>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Model/Report/IDRenaming.h"

namespace quiverleaf::ContentRows {

// The ids the drawn item takes to be the one now: none when the two draw otherwise, or are the same.
std::optional<IDRenaming> renaming(const ContentItemView& drawn, const ContentItemView& now);
// The drawn item renamed, its tables reading the page of those now for the lines they build later: what `renaming`
// found for the two.
void takeNewCapture(ContentItemView& drawn, const ContentItemView& now, const IDRenaming& renaming);
// Every id in the item or table renamed, of the lines built; an image takes its new id.
void rename(ContentItemView& view, const IDRenaming& renaming);
void rename(ContentTable& table, const IDRenaming& renaming);
void rename(ReaderSelection& selection, const IDRenaming& renaming);

}  // namespace quiverleaf::ContentRows
