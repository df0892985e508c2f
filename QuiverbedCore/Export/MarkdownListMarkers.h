// The markers of list items: the bullet, or the number of an item in an ordered list as a reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Export/MarkdownListMarkerLimits.h"
#include "QuiverbedCore/Model/ContentRecords.h"

namespace quiverbed::SnapshotExporter {

// How one list item is written: the marker a Markdown reader reads ("-" or a number and "."), and the number of
// an ordered item that no marker can carry, written as escaped text at the start of the item, else nothing.
struct ItemMarker {
    std::string marker;
    std::string label;
};

// The items of an ordered list, in order. A counter step that leaves the 64-bit range leaves that item and every
// later one without a number. A reader takes no marker of more than nine digits or with a sign, and would read
// such a line and the indented lines under it as text or code: a list with any such number is written as a
// bulleted one whose items begin with their numbers as text, so it stays a list and keeps the page's numbers.
std::vector<ItemMarker> orderedListMarkers(const ContentBlock& list, const std::vector<const ContentBlock*>& items);

// Whether the block is an ordered list.
bool isOrderedList(const ContentBlock& block);

// The marker a Markdown reader reads: "-", or the item's number in its ordered list followed by ".". An ordered
// list with a number no marker can carry (more than nine digits, or below zero) is bulleted, and its items'
// numbers are written as text.
std::string listMarker(const ContentBlock& item, const std::vector<ContentBlock>& blocks);

}  // namespace quiverbed::SnapshotExporter
