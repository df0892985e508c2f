// Elements the page itself hides from sight and from a screen reader: by the `hidden` attribute, `aria-hidden`, or an
// inline style of `display: none` or `visibility: hidden`, which is how a page script folds a part away.
#pragma once

#include "QuiverbedCore/Model/ContentRecords.h"

namespace quiverleaf::PageHiddenElements {

// Whether the page hides the block's element, by its own attributes or those of an element around it.
bool hiddenByThePage(const quiverbed::ContentBlock& block);

}  // namespace quiverleaf::PageHiddenElements
