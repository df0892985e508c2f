// What the search-result and shared-link previews show beyond the extracted metadata: the page icon and the
// Open Graph card.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// Texts are white-space collapsed and never empty; URLs are absolute HTTP(S) URLs with a host and no
// credentials.
struct OpenGraphPreview {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> siteName;
    std::optional<std::string> type;
    std::optional<AbsoluteURL> url;
    std::optional<AbsoluteURL> imageURL;  // of the first declared image only
    std::optional<std::string> imageAlt;
    // Of "og:title", "og:type", "og:url", "og:image", in that order, those whose field above is absent.
    std::vector<std::string> missingRequiredFields;

    bool operator==(const OpenGraphPreview&) const = default;
};

struct PagePresentationMetadata {
    std::optional<AbsoluteURL> faviconURL;
    std::optional<OpenGraphPreview> openGraph;  // absent when the page declares no og: property

    PagePresentationMetadata() = default;
    PagePresentationMetadata(std::optional<AbsoluteURL> faviconURL, std::optional<OpenGraphPreview> openGraph)
        : faviconURL(std::move(faviconURL)), openGraph(std::move(openGraph)) {}

    // Read from the link and meta elements anywhere outside template content. Never fails: whatever is
    // unusable leaves its field absent. Once the stop is requested it ends with CancellationError within a few
    // hundred nodes.
    explicit PagePresentationMetadata(const ParsedDocument& document, const std::stop_token& stop = {});

    bool operator==(const PagePresentationMetadata&) const = default;
};

}  // namespace quiverbed
