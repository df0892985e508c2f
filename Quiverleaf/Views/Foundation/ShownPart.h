// What part of an item a scroller shows, handed to the content that builds itself as it comes into view as it is
// made: a row of the report list, a card of a lazy column. The content builds that part as it is mapped, and no
// more.
#pragma once

namespace quiverleaf {

// The part of an item about to be shown, in the item's own coordinates, and the item's height as the one showing
// it knows it.
struct ShownPart {
    double top = 0;
    double bottom = 0;
    double itemHeight = 0;

    bool operator==(const ShownPart&) const = default;
};

}  // namespace quiverleaf
