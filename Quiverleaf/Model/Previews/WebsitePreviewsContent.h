// What the search-result card, the message link card and the metadata table show for one page: derived from
// the snapshot, its parsed document and the presentation metadata prepared beforehand, afresh on every build.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/PagePresentationMetadata.h"
#include "Quiverleaf/Model/Images/ImageViewerRequest.h"

namespace quiverleaf {

using quiverbed::OpenGraphPreview;
using quiverbed::PagePresentationMetadata;
using quiverbed::PageSnapshot;
using quiverbed::ParsedDocument;

// The URL line of a search result: the host, then the decoded path segments, joined by " › ".
std::string searchDisplayURL(std::string_view finalURL);

struct SearchResultContent {
    std::string siteLabel;
    std::string displayURL;
    std::optional<AbsoluteURL> faviconURL;  // none for a local HTML file
    std::string title;        // the HTML title, white space collapsed, or its looked-up fallback
    std::string description;  // the meta description, white space collapsed, or its looked-up fallback

    bool operator==(const SearchResultContent&) const = default;
};

struct MessagePreviewContent {
    std::optional<AbsoluteURL> imageURL;        // the sharing image, when declared
    std::optional<AbsoluteURL> thumbnailURL;    // the same, except for a local HTML file
    std::optional<ImageViewerRequest> viewerRequest;  // with the sharing image
    std::string title;
    std::optional<std::string> description;  // the Open Graph one only
    std::optional<AbsoluteURL> faviconURL;
    std::string host;
    std::string inspectedURL;
    std::vector<std::string> notes;  // English view texts, looked up when drawn

    bool operator==(const MessagePreviewContent&) const = default;
};

// What a screen reader says where the keys stop on a preview: the search result as drawn under its heading (the
// site, its address, the title and the description), and the message preview under its (what stands in for a
// missing image, empty with one, the title, the description, the host, the address inspected and the notes).
std::string spokenSearchResult(std::string_view heading, const SearchResultContent& result);
std::string spokenMessagePreview(std::string_view heading, const MessagePreviewContent& preview,
                                 std::string_view withoutImage);

struct WebsitePreviewsContent {
    std::optional<PagePresentationMetadata> effectiveMetadata;
    std::optional<std::string> htmlTitle;
    std::optional<std::string> metaDescription;

    // Prepared metadata wins over the document; either may be absent.
    static WebsitePreviewsContent make(const PageSnapshot& snapshot, const ParsedDocument* document,
                                       const std::optional<PagePresentationMetadata>& preparedMetadata);

    SearchResultContent searchResult(const PageSnapshot& snapshot) const;
    MessagePreviewContent messagePreview(const PageSnapshot& snapshot) const;
    // Labels in English, looked up when drawn; values shown as they are.
    std::vector<DetailRow> metadataTable(const PageSnapshot& snapshot) const;
};

}  // namespace quiverleaf
