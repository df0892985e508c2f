// Which block opens a list item's line. A browser draws a list item's marker beside the item's first line of text,
// wherever in the item that text lies ("<li><a>Menu</a><ul>…</ul></li>", "<li><div><p>Text</p></div></li>"): an
// item without text of its own has its line, marker and label opened by the first block that shows text in it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

using BlocksByID = std::unordered_map<std::string_view, const quiverbed::ContentBlock*>;

struct ListItemLines {
    std::unordered_map<std::string, std::string> textBlocks;  // list-item id to the block that opens its line
    std::unordered_map<std::string, std::string> listItems;   // and back

    bool operator==(const ListItemLines&) const = default;
};

namespace ReaderPresentation {

// An item without runs or visibility hints of its own, and so with nothing to show on a row of its own, is paired
// with the first block in it that shows text when that block is one of text (a paragraph, heading, preformatted
// text, loose text or a landmark) and no list, quotation or table lies between them; anything else leaves the item
// on its own row. blocksByID maps the blocks' ids to the first block with each.
ListItemLines listItemLines(const std::vector<quiverbed::ContentBlock>& blocks, const BlocksByID& blocksByID);

using BlockWithID = std::function<const quiverbed::ContentBlock*(const std::string& id)>;

// Whether the block stands in a list item below the line the item's marker opens ("<li><h3>Title</h3>Text</li>",
// "<li><p>One</p><p>Two</p></li>"): a browser draws it in the item's text column, past the marker, as it draws a
// quotation inside the item. A list, a table or a block inside either stands where its own nesting puts it.
// lineOpeners maps the blocks that open an item's line to their items; the walk up the parents stops after
// maximumSteps, as a damaged page's parent ids may loop.
bool standsInListItem(const quiverbed::ContentBlock& block, const BlockWithID& blockWithID,
                      const std::unordered_map<std::string, std::string>& lineOpeners, std::size_t maximumSteps);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
