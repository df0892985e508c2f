// What the report needs to draw a page's text: the presentation index derived once per page, the content items
// in report order, and the assembly of a block's inline runs into display runs. Pure computations over a
// snapshot and its optional parsed document: no state, no failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

using quiverbed::ContentBlock;
using quiverbed::EvidenceReference;
using quiverbed::ImageOccurrence;
using quiverbed::InlineRun;
using quiverbed::LinkOccurrence;
using quiverbed::PageSnapshot;
using quiverbed::ParsedDocument;

using IDSet = std::unordered_set<std::string>;
using IDMap = std::unordered_map<std::string, std::string>;

struct ReaderPresentationIndex {
    IDSet lineBreakNodeIDs;
    // Node id to the innermost enclosing navigation item (the node itself when it is one).
    IDMap navigationItemIDs;
    // Node id to the innermost enclosing form control.
    IDMap formControlItemIDs;
    IDSet navigationBlockIDs;
    std::unordered_map<std::string, LinkOccurrence> linksByID;  // of links sharing an id, the first is kept
    std::unordered_map<std::string, std::vector<ContentBlock>> childrenByParent;  // in snapshot order
    IDMap listMarkers;  // list-item block id to "•" or a number and "."

    ReaderPresentationIndex() = default;
    // Without a document the document-derived sets and maps stay empty.
    ReaderPresentationIndex(const PageSnapshot& snapshot, const ParsedDocument* document);

    bool operator==(const ReaderPresentationIndex&) const = default;
};

namespace ReaderPresentation {

// --- Navigation items, navigation blocks and list markers, one question at a time ----------------------------

// Node id to the id of its innermost enclosing navigation item; empty without a document.
IDMap navigationItemIDs(const ParsedDocument* document);

bool isNavigationBlock(const ContentBlock& block, const ParsedDocument* document);

// "•", or the item's number and "." inside an ordered list.
std::string listMarker(const ContentBlock& item, const PageSnapshot& snapshot);

// --- Inline text -----------------------------------------------------------------------------------------------

// Display runs: white space collapsed as a browser would, line-break elements as "\n", empty runs dropped, and a
// space between neighbours that belong to different form controls (or navigation items, when separating links).
// Each display run is a copy of its input run with only the text changed. With preservingWhiteSpace the runs come
// back unchanged.
std::vector<InlineRun> inlineText(const std::vector<InlineRun>& runs, bool preservingWhiteSpace,
                                  const IDSet& lineBreakNodeIDs, bool separatingLinks, const IDMap& linkGroups,
                                  const IDMap& controlGroups);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
