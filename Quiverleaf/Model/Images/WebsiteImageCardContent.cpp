/*
 * Builds the full content of an image card in one pass, from the extracted image and whatever the
 * render cache or parsed document adds. The metadata is settled first, because the thumbnail, the
 * rows, the source lines and the viewer request all draw on it. The description follows and is
 * reused in the button's label and the viewer request. Nothing is stored outside the returned
 * value.
 */
#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/Overloaded.h"

namespace quiverleaf {

namespace {

// Shown as built.
constexpr const char* kOpenImagePrefix = "Open image: ";
constexpr const char* kNoUsableURL = "No usable image URL";
constexpr const char* kCandidatePrefix = "Responsive source: ";
constexpr const char* kDescriptorSeparator = " · ";
// Looked up.
constexpr const char* kAddressLabel = "Address";
constexpr const char* kMissingAccessibleLabel = "Missing accessible label";
constexpr const char* kHiddenFromAccessibility = "Hidden from accessibility · may be decorative";

// Missing and empty text are kept apart: a missing label is reported as such, while an empty one
// marks the drawing as hidden. Text from the page is returned as it stands, without a lookup.
std::string inlineSVGDescription(const ImageOccurrence::AlternativeText& alt) {
    return std::visit(Overloaded{[](const ImageOccurrence::AlternativeText::Missing&) {
                                     return L10n::string(kMissingAccessibleLabel);
                                 },
                                 [](const ImageOccurrence::AlternativeText::Empty&) {
                                     return L10n::string(kHiddenFromAccessibility);
                                 },
                                 [](const ImageOccurrence::AlternativeText::Text& text) { return text.text; }},
                      alt.value);
}

ImagePresentationMetadata metadataOf(const ImageOccurrence& image, const ReaderRenderCache* renderCache,
                                     const ParsedDocument* document) {
    // A cached entry is used as it is, and the document is then not consulted. A null cache and a
    // cache without this image both fall through to building the metadata.
    if (renderCache) {
        auto entry = renderCache->imageMetadata().find(image.id);
        if (entry != renderCache->imageMetadata().end()) return entry->second;
    }
    return ImagePresentationMetadata(image, document);
}

// The order matters: inline SVG is named as such even if a URL exists, then the metadata's URL is
// preferred to the source as written in the page. The fixed text remains for an image with
// neither.
std::string sourceLine(const ImageOccurrence& image, const ImagePresentationMetadata& metadata) {
    if (image.inlineSVG) return ImageTexts::kInlineSVGSource;
    if (metadata.url) return *metadata.url;
    if (!image.source) return kNoUsableURL;
    return image.source->original;
}

}  // namespace

WebsiteImageCardContent WebsiteImageCardContent::make(const ImageOccurrence& image,
                                                      quiverbed::ResponseProvenance::Origin origin,
                                                      const ReaderRenderCache* renderCache,
                                                      const ParsedDocument* document, bool showSourceDetails) {
    WebsiteImageCardContent content;
    content.metadata = metadataOf(image, renderCache, document);
    // A reference into content, so it must be bound after the assignment above and sees the same
    // metadata the card returns.
    const auto& metadata = content.metadata;
    content.descriptionText = image.inlineSVG ? inlineSVGDescription(image.alt) : readerDescription(image.alt);
    content.altLabel = L10n::string(image.inlineSVG ? ImageTexts::kAccessibleLabel : ImageTexts::kAlternativeText);
    content.direction = TextDirections::ofImage(image, document);
    // A local file's images are never requested on their own; the viewer still gets the URL on request.
    if (origin != quiverbed::ResponseProvenance::Origin::localFixture) content.thumbnailURL = metadata.url;
    // Inline SVG carries its own drawing, so it can be opened without a URL.
    content.canOpen = metadata.url || image.inlineSVG;
    content.buttonAccessibilityLabel = kOpenImagePrefix + content.descriptionText;
    if (metadata.title) content.rows.push_back({ImageTexts::kTitle, *metadata.title});
    if (metadata.description) content.rows.push_back({ImageTexts::kDescription, *metadata.description});
    if (metadata.caption) content.rows.push_back({ImageTexts::kCaption, *metadata.caption});
    if (showSourceDetails) {
        content.sourceLines.push_back(sourceLine(image, metadata));
        // True exactly when sourceLine returned a URL or the original source, so the fixed texts
        // are not announced as an address.
        const bool isAddress = !image.inlineSVG && (metadata.url || image.source);
        content.spokenSourceLines.push_back(isAddress ? L10n::string(kAddressLabel) + ": " + content.sourceLines.back()
                                                      : content.sourceLines.back());
        // Candidates read alike on screen and aloud, for example "Responsive source: a.jpg · 2x".
        // Both lists grow together, so an index means the same line in each.
        for (const auto& candidate : image.candidates) {
            auto line = kCandidatePrefix + candidate.original;
            if (candidate.descriptor) line += kDescriptorSeparator + *candidate.descriptor;
            content.sourceLines.push_back(line);
            // The line is moved only here, after sourceLines has taken its copy.
            content.spokenSourceLines.push_back(std::move(line));
        }
    }
    // Filled in last because it repeats the description and metadata settled above, so the viewer
    // shows the same texts as the card.
    content.viewerRequest = {metadata.url,   image.inlineSVG,      content.descriptionText,
                             metadata.title, metadata.description, metadata.caption};
    return content;
}

}  // namespace quiverleaf
