// Turns every image of a parsed page (img elements and outermost inline svg drawings) into an ImageOccurrence.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Holds no state: the indexes live for one call, so extractions may run concurrently.
struct ImageExtractor {
    // A picture's candidates go to every img inside it and an svg's labelled-by pieces may name one large
    // element many times, so a page could multiply its text many times over. Each copied text costs its length
    // plus kCopiedTextOverheadBytes: a candidate counts its URL texts, descriptor, media and type (its evidence
    // path is shared, not copied), and a picture's candidates are counted once more when the picture is first
    // read; a figure's caption is counted once, however many images share it. From the first text that no
    // longer fits within kMaximumCopiedBytes for the call, nothing more is copied: later candidates and
    // labelled-by pieces are left out and later captions are absent, and the result says so.
    static constexpr std::size_t kMaximumCopiedBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kCopiedTextOverheadBytes = 32;
    static constexpr std::string_view kCopyBudgetLimitation =
        "Image text extraction reached its copy budget; later candidates, labels and captions were left out.";

    struct Extraction {
        std::vector<ImageOccurrence> images;
        bool copyBudgetReached = false;  // some texts were left out, see kMaximumCopiedBytes
    };

    // One occurrence per image outside template content, in document order. Never fails.
    std::vector<ImageOccurrence> extract(const ParsedDocument& document) const;
    // The same with the document's names already read.
    std::vector<ImageOccurrence> extract(const ParsedDocument& document, const ElementNames& names) const;
    // The same, saying whether the copy budget cut any text.
    Extraction extractWithBudget(const ParsedDocument& document) const;
    // Once the stop is requested it ends with CancellationError within a few hundred nodes or images.
    Extraction extractWithBudget(const ParsedDocument& document, const ElementNames& names,
                                 const std::stop_token& stop = {}) const;

    // Whether an inline drawing without a label may only have lost it to the copy budget: once texts were cut,
    // a drawing labelled by other elements alone (no aria-label) cannot be told apart from an unlabelled one.
    static bool labelMayHaveBeenCut(const ImageOccurrence& image, bool textsWereCut);
};

}  // namespace quiverbed
