// The assembly of a block's inline runs into display runs, as a browser lays them out.
#pragma once

#include <vector>

#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"

namespace quiverleaf::ReaderPresentation {

// Display runs: white space collapsed as a browser would, line-break elements as "\n", empty runs dropped, and a
// space between neighbours that belong to different form controls (or navigation items, when separating links).
// Each display run is a copy of its input run with only the text changed. With preservingWhiteSpace the runs come
// back unchanged.
std::vector<InlineRun> inlineText(const std::vector<InlineRun>& runs, bool preservingWhiteSpace,
                                  const IDSet& lineBreakNodeIDs, bool separatingLinks, const IDMap& linkGroups,
                                  const IDMap& controlGroups);

// Whether the display runs keep anything of the run: it is a line break, or holds a character that white-space
// collapsing keeps.
bool runShowsText(const InlineRun& run, const IDSet& lineBreakNodeIDs);

}  // namespace quiverleaf::ReaderPresentation
