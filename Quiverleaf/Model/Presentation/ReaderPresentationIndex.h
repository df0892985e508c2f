// What the report looks up of a page again and again, derived once per page: line breaks, navigation items and
// blocks, form controls, links and blocks by id, children by parent and list markers.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
    // Both point into the snapshot the index was made from, which must outlive it: a page has thousands of links
    // and blocks, and copying them was most of the index's cost.
    std::unordered_map<std::string, const LinkOccurrence*> linksByID;  // of links sharing an id, the first is kept
    std::unordered_map<std::string, std::vector<const ContentBlock*>> childrenByParent;  // in snapshot order
    std::unordered_map<std::string_view, const ContentBlock*> blocksByID;  // the first of blocks sharing an id
    IDMap listMarkers;  // list-item block id to "•" or a number and "."
    // A list item without text of its own shows its first text on its marker line, as a browser draws
    // "<li><a>Menu</a><ul>…</ul></li>": list-item id to the block holding that text, and back.
    IDMap listItemTextBlocks;
    IDMap textBlockListItems;
    // Tables with a block that declares a row or column span, among their own blocks or themselves.
    IDSet tablesWithSpans;

    ReaderPresentationIndex() = default;
    // Without a document the document-derived sets and maps stay empty. Once the stop is requested it ends with
    // quiverbed::CancellationError within a few hundred nodes or blocks.
    ReaderPresentationIndex(const PageSnapshot& snapshot, const ParsedDocument* document,
                            const std::stop_token& stop = {});

private:
    void pairListItemsWithTheirText(const PageSnapshot& snapshot);
    void findTablesWithSpans(const PageSnapshot& snapshot);
};

}  // namespace quiverleaf
