// The entries of the report's content pane: the page's blocks, cut into pieces where images interrupt them, and
// its images, in document order, filtered and picked for the top level.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Presentation/ReaderContentItem.h"
#include "Quiverleaf/Model/Presentation/ReaderContentOrder.h"

namespace quiverleaf {

namespace ReaderPresentation {

// --- Content items -------------------------------------------------------------------------------------------

// The page's blocks, split where images interrupt them, and its images, interleaved in document order. mainOnly
// keeps the main content; a non-empty query keeps the blocks and images whose text contains it, ignoring case.
std::vector<ReaderContentItem> items(const PageSnapshot& snapshot, const ParsedDocument* document, bool mainOnly,
                                     const std::string& query);
// The same list from the page's order gathered beforehand.
std::vector<ReaderContentItem> items(const ReaderContentOrder& order, bool mainOnly, const std::string& query);

// The items not drawn inside a table, of all items or of those inside the root; a split table once.
std::vector<ReaderContentItem> topLevelItems(const std::vector<ReaderContentItem>& items,
                                             const std::optional<EvidenceReference>& root);

// What a table shows besides its rows: its own text as a caption and what lies in it outside any row.
std::vector<ReaderContentItem> tableItems(const ContentBlock& table, const std::vector<ReaderContentItem>& items,
                                          const PageSnapshot& snapshot);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
