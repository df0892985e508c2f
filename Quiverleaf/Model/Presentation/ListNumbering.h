// The markers of list items: a bullet, or inside an ordered list the item's number as its "start", "reversed" and
// "value" attributes give it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

namespace ListNumbering {

inline constexpr std::string_view kBullet = "\u2022";

bool isListItem(const quiverbed::ContentBlock& block);
bool isOrderedList(const quiverbed::ContentBlock& block);

// The markers of an ordered list's items, in order; once a number would leave the 64-bit range the remaining
// items keep the bullet. itemCount is the number of the list's items, where a reversed list starts counting.
std::vector<std::string> orderedListMarkers(const quiverbed::ContentBlock& list, std::size_t itemCount,
                                            const std::vector<const quiverbed::ContentBlock*>& items);

}  // namespace ListNumbering

namespace ReaderPresentation {

// "\u2022", or the item's number and "." inside an ordered list.
std::string listMarker(const quiverbed::ContentBlock& item, const quiverbed::PageSnapshot& snapshot);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
