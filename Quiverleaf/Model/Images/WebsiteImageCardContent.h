// Everything an image card shows and does for one extracted image, derived afresh each time the card is built.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ImagePresentationMetadata.h"
#include "Quiverleaf/Model/Images/ImageViewerRequest.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

using quiverbed::ImageOccurrence;
using quiverbed::ImagePresentationMetadata;

// What an image card reads from the window's reader model when it is built, and asks of it.
class ImageCardReaderModel {
public:
    virtual ~ImageCardReaderModel() = default;
    virtual const ReaderRenderCache* renderCache() const = 0;
    virtual const ParsedDocument* parsedDocument() const = 0;
    // Shows the markup inspector for the selection in reading mode; does nothing in live mode.
    virtual void inspectMarkup(const ReaderSelection& selection) = 0;
};

struct WebsiteImageCardContent {
    ImagePresentationMetadata metadata;
    std::string descriptionText;  // the alternative text as the card, its button and the viewer show it
    TextDirection direction = TextDirection::leftToRight;  // the image's, which its page texts read in
    std::string altLabel;
    std::optional<AbsoluteURL> thumbnailURL;  // none for a local HTML file
    bool canOpen = false;
    std::string buttonAccessibilityLabel;
    std::vector<DetailRow> rows;  // title, description, caption: each whenever present, also when empty
    std::vector<std::string> sourceLines;  // the source line, then the candidate lines; only with source details
    // The source lines as a screen reader says them: an address after its label, which the card leaves unsaid.
    std::vector<std::string> spokenSourceLines;
    ImageViewerRequest viewerRequest;

    bool operator==(const WebsiteImageCardContent&) const = default;

    // The render cache's entry for the image when it has one, else metadata built from the image and the
    // document (either may be null).
    static WebsiteImageCardContent make(const ImageOccurrence& image, quiverbed::ResponseProvenance::Origin origin,
                                        const ReaderRenderCache* renderCache, const ParsedDocument* document,
                                        bool showSourceDetails);
};

}  // namespace quiverleaf
