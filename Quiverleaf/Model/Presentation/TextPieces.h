// Where a long block of text is cut into pieces, each drawn on a row of its own. A screen reader is given a row's
// text as one name, read whole only up to a bound; and the toolkit lays a text out in time that grows faster than
// its links, so a paragraph of thousands of links held the window for seconds. Pieces keep the text, its links and
// their order: each ends where the text may break, a sentence's end when one lies near.
#pragma once

#include <cstddef>
#include <vector>

#include "QuiverbedCore/Model/ContentRecords.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"

namespace quiverleaf::TextPieces {

using quiverbed::InlineRun;

// The words of a piece, white space counted once a stretch, stay below this many bytes: with the row's place they
// make a name a screen reader is given whole.
inline constexpr std::size_t kMaximumBytes = 400;
// At most this many links start in a piece: their addresses, its description, are read whole too.
inline constexpr std::size_t kMaximumLinks = 10;

// The runs of each piece, in order; one piece, the runs unchanged, for a text within the bounds. A run too long
// for a piece is cut at the last break within the bound (after a line break in preformatted text, at white space
// or after a sentence's end in other text), or where its characters meet when it has none; a link's run stays
// whole. Preformatted text loses the one line break it is cut at, which the next row stands for.
std::vector<std::vector<InlineRun>> pieces(const std::vector<InlineRun>& runs, bool preformatted);

// Each block item whose text is too long for one row as several, in order, in its place: every piece but the last
// `continues`; a block's later items are numbered on after its pieces. A heading stays whole, one stop of the
// page's outline.
std::vector<ReaderPlacedItem> split(std::vector<ReaderPlacedItem> items);
std::vector<ReaderContentItem> split(std::vector<ReaderContentItem> items);

}  // namespace quiverleaf::TextPieces
