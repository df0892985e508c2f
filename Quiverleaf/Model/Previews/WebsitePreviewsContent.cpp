/*
 * Turns one page's snapshot and metadata into the contents of a search-result card, a message card
 * and a metadata table, and joins the cards' texts for speech. `make` comes first: it settles
 * which presentation metadata counts and picks the HTML title and description. The three const
 * methods then combine these with the snapshot, which they are given again and which must be the
 * one `make` saw. Fallback values are looked up here, while table labels and notes leave in
 * English.
 */
#include "Quiverleaf/Model/Previews/WebsitePreviewsContent.h"

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {

namespace {

using quiverbed::MetadataOccurrence;
using Origin = quiverbed::ResponseProvenance::Origin;

// Looked up.
constexpr const char* kNoHTMLTitle = "No HTML title declared";
constexpr const char* kNoMetaDescription = "No meta description declared";
constexpr const char* kDocument = "Document";
constexpr const char* kNoOpenGraphTitle = "No Open Graph title declared";
constexpr const char* kNoOpenGraphDescription = "No Open Graph description declared";
constexpr const char* kNoImageAlt = "No Open Graph image alternative text declared";
// View texts.
constexpr const char* kNoOpenGraphNote = "No Open Graph metadata detected in this HTML.";
constexpr const char* kHTMLTitleNote = "Uses the supplied HTML title; no Open Graph title was declared.";
constexpr const char* kPageURLNote = "Uses the inspected page URL; no Open Graph URL was declared.";
// Table labels.
constexpr const char* kHTMLTitleLabel = "HTML title";
constexpr const char* kMetaDescriptionLabel = "Meta description";
constexpr const char* kCanonicalLabel = "Canonical URL";
constexpr const char* kOpenGraphTitleLabel = "Open Graph title";
constexpr const char* kOpenGraphDescriptionLabel = "Open Graph description";
constexpr const char* kSiteNameLabel = "Site name";
constexpr const char* kOpenGraphURLLabel = "Open Graph URL";
constexpr const char* kOpenGraphTypeLabel = "Open Graph type";
constexpr const char* kSharingImageLabel = "Sharing image URL";
constexpr const char* kImageAltLabel = "Image alternative text";
constexpr const char* kMissingFieldsLabel = "Missing Open Graph fields";

constexpr std::string_view kPathSeparator = " \u203A ";

// Takes the first value of the kind that is not empty, in the snapshot's order: an empty title
// followed by "Home" gives "Home". A value of blanks only is not empty and is returned.
std::optional<std::string> firstValue(const PageSnapshot& snapshot, MetadataOccurrence::Kind kind) {
    for (const auto& occurrence : snapshot.metadata) {
        if (occurrence.kind == kind && !occurrence.value.empty()) return occurrence.value;
    }
    return std::nullopt;
}

// An empty host counts as none, so that callers can chain their fallbacks with `value_or`.
std::optional<std::string> hostOf(std::string_view url) {
    auto components = quiverbed::parseURLComponents(url);
    if (!components || !components->host || components->host->empty()) return std::nullopt;
    return components->host;
}

// One percent-decoding, or none when the text holds an invalid escape or decodes to something other than UTF-8.
std::optional<std::string> decodedOnce(std::string_view text) {
    // Each percent sign is checked before anything is decoded, so one bad escape rejects the whole
    // text: "a%20b" passes, "50%" does not.
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
        if (quiverbed::percentEscapedByte(text, at) < 0) return std::nullopt;
    }
    auto decoded = quiverbed::percentDecode(text);
    // Well-formed escapes can still give bytes that are no text: "%FF" decodes to a lone byte that
    // UTF-8 does not allow.
    if (!quiverbed::isValidUTF8(decoded)) return std::nullopt;
    return decoded;
}

// The pointer leads into the optional passed in and is valid only while that lives unchanged; the
// methods below pass their own member. Null stands both for no metadata and for metadata without
// an Open Graph part.
const OpenGraphPreview* openGraphOf(const std::optional<PagePresentationMetadata>& metadata) {
    return metadata && metadata->openGraph ? &*metadata->openGraph : nullptr;
}

}  // namespace

std::string searchDisplayURL(std::string_view finalURL) {
    auto components = quiverbed::parseURLComponents(finalURL);
    if (!components || !components->host || components->host->empty()) return std::string(finalURL);
    std::string line = *components->host;
    // The path is decoded once before it is split, and each segment once more.
    const std::string path = decodedOnce(components->path).value_or(components->path);
    // This view points into `path`, which therefore has to be a named local that outlives the
    // loop.
    std::string_view rest = path;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        // Leading, doubled and trailing slashes give empty segments, which would otherwise show as
        // separators with nothing between them.
        if (!segment.empty()) {
            line += kPathSeparator;
            // The second decoding can fail where the first succeeded: "100%25" has become "100%"
            // by now, whose lone percent sign is no escape, so the segment stands as it is.
            line += decodedOnce(segment).value_or(std::string(segment));
        }
        // The last segment has no slash after it. Without this exit `slash + 1` would wrap round
        // to zero, nothing would be removed and the loop would not end.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return line;
}

WebsitePreviewsContent WebsitePreviewsContent::make(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                    const std::optional<PagePresentationMetadata>& preparedMetadata) {
    WebsitePreviewsContent content;
    // Prepared metadata without an Open Graph part still keeps the document from being read. With
    // neither source the member stays empty, and the methods below use their fallbacks.
    if (preparedMetadata) {
        content.effectiveMetadata = preparedMetadata;
    } else if (document) {
        content.effectiveMetadata = PagePresentationMetadata(*document);
    }
    // These two come from the snapshot, so they are there even when no document or prepared
    // metadata is.
    content.htmlTitle = firstValue(snapshot, MetadataOccurrence::Kind::title);
    content.metaDescription = firstValue(snapshot, MetadataOccurrence::Kind::description);
    return content;
}

SearchResultContent WebsitePreviewsContent::searchResult(const PageSnapshot& snapshot) const {
    SearchResultContent result;
    const auto* openGraph = openGraphOf(effectiveMetadata);
    const auto& finalURL = snapshot.provenance.finalURL;
    if (openGraph && openGraph->siteName) {
        result.siteLabel = *openGraph->siteName;
    } else {
        // Without a declared site name the host stands in, and the looked-up word for a document
        // when the URL has no host.
        result.siteLabel = hostOf(finalURL).value_or(L10n::string(kDocument));
    }
    result.displayURL = searchDisplayURL(finalURL);
    if (effectiveMetadata && snapshot.provenance.origin != Origin::localFixture) {
        result.faviconURL = effectiveMetadata->faviconURL;
    }
    // Shown as running text, as a result list shows it: the line ends and indentation of the page's source go. A
    // value of blanks only still stands, as an empty line.
    result.title = htmlTitle ? quiverbed::collapseUnicodeWhiteSpace(*htmlTitle) : L10n::string(kNoHTMLTitle);
    result.description =
        metaDescription ? quiverbed::collapseUnicodeWhiteSpace(*metaDescription) : L10n::string(kNoMetaDescription);
    return result;
}

MessagePreviewContent WebsitePreviewsContent::messagePreview(const PageSnapshot& snapshot) const {
    MessagePreviewContent preview;
    const auto* openGraph = openGraphOf(effectiveMetadata);
    const bool localFile = snapshot.provenance.origin == Origin::localFixture;
    // The three image fields hang together: without a sharing image all stay empty. For a local
    // file only the thumbnail is left out; the address and the viewer's request remain.
    if (openGraph && openGraph->imageURL) {
        preview.imageURL = openGraph->imageURL;
        if (!localFile) preview.thumbnailURL = openGraph->imageURL;
        // The values are matched by position, so their order has to follow the fields of
        // `ImageViewerRequest`.
        preview.viewerRequest = ImageViewerRequest{openGraph->imageURL,
                                                   std::nullopt,
                                                   openGraph->imageAlt.value_or(L10n::string(kNoImageAlt)),
                                                   openGraph->title,
                                                   openGraph->description,
                                                   std::nullopt};
    }
    if (openGraph && openGraph->title) {
        preview.title = *openGraph->title;
    } else {
        // The HTML title stands in as declared, its white space not collapsed as in the search
        // result.
        preview.title = htmlTitle.value_or(L10n::string(kNoOpenGraphTitle));
    }
    // The meta description does not stand in here; without an Open Graph description the field
    // stays empty.
    if (openGraph) preview.description = openGraph->description;
    if (effectiveMetadata && !localFile) preview.faviconURL = effectiveMetadata->faviconURL;
    std::optional<std::string> host;
    // A declared URL without a host gives none as well, and the next line then tries the inspected
    // page's.
    if (openGraph && openGraph->url) host = hostOf(*openGraph->url);
    if (!host) host = hostOf(snapshot.provenance.finalURL);
    preview.host = host.value_or(L10n::string(kDocument));
    preview.inspectedURL = snapshot.provenance.finalURL;
    if (!openGraph) preview.notes.push_back(kNoOpenGraphNote);
    // Added only when the HTML title really stood in; with neither title, the fallback text
    // already tells what is missing. A page with an HTML title but no Open Graph metadata gets all
    // three notes, in this order.
    if ((!openGraph || !openGraph->title) && htmlTitle) preview.notes.push_back(kHTMLTitleNote);
    if (!openGraph || !openGraph->url) preview.notes.push_back(kPageURLNote);
    return preview;
}

// The order of the calls is the order of the rows. The HTML title and description have a row even
// when undeclared; the canonical URL has one only when declared.
std::vector<DetailRow> WebsitePreviewsContent::metadataTable(const PageSnapshot& snapshot) const {
    std::vector<DetailRow> rows;
    rows.push_back({kHTMLTitleLabel, htmlTitle.value_or(L10n::string(kNoHTMLTitle))});
    rows.push_back({kMetaDescriptionLabel, metaDescription.value_or(L10n::string(kNoMetaDescription))});
    for (const auto& occurrence : snapshot.metadata) {
        if (occurrence.kind != MetadataOccurrence::Kind::canonical) continue;
        const auto& resolved = occurrence.resolvedURL;
        // Prefers the resolved address and shows the value as written when there is none. Only the
        // first canonical entry gets a row.
        rows.push_back({kCanonicalLabel, resolved && resolved->url ? *resolved->url : occurrence.value});
        break;
    }
    const auto* openGraph = openGraphOf(effectiveMetadata);
    // All rows below read through the pointer, so a page without Open Graph metadata has to end
    // here.
    if (!openGraph) return rows;
    rows.push_back({kOpenGraphTitleLabel, openGraph->title.value_or(L10n::string(kNoOpenGraphTitle))});
    rows.push_back(
        {kOpenGraphDescriptionLabel, openGraph->description.value_or(L10n::string(kNoOpenGraphDescription))});
    // From here on an undeclared field has no row, unlike the title and description above, which
    // show a fallback.
    if (openGraph->siteName) rows.push_back({kSiteNameLabel, *openGraph->siteName});
    if (openGraph->url) rows.push_back({kOpenGraphURLLabel, *openGraph->url});
    if (openGraph->type) rows.push_back({kOpenGraphTypeLabel, *openGraph->type});
    if (openGraph->imageURL) rows.push_back({kSharingImageLabel, *openGraph->imageURL});
    if (openGraph->imageAlt) rows.push_back({kImageAltLabel, *openGraph->imageAlt});
    if (!openGraph->missingRequiredFields.empty()) {
        std::string joined;
        for (const auto& field : openGraph->missingRequiredFields) {
            // The separator goes before every field but the first: "a" and "b" give "a, b".
            if (!joined.empty()) joined += ", ";
            joined += field;
        }
        rows.push_back({kMissingFieldsLabel, joined});
    }
    return rows;
}

std::string spokenSearchResult(std::string_view heading, const SearchResultContent& result) {
    std::string spoken(heading);
    // Pointers spare copying the four strings; their order is the order spoken.
    for (const auto* part : {&result.siteLabel, &result.displayURL, &result.title, &result.description})
        spoken = spokenSentences(spoken, *part);
    return spoken;
}

std::string spokenMessagePreview(std::string_view heading, const MessagePreviewContent& preview,
                                 std::string_view withoutImage) {
    auto spoken = spokenSentences(heading, withoutImage);
    // The list holds copies, since `value_or` makes a temporary that a pointer could not outlive.
    // An absent description is passed on as an empty string.
    for (const auto& part : {preview.title, preview.description.value_or(std::string()), preview.host,
                             preview.inspectedURL})
        spoken = spokenSentences(spoken, part);
    // Notes are stored in English and need looking up here; the title and host already hold
    // looked-up fallbacks.
    for (const auto& note : preview.notes) spoken = spokenSentences(spoken, L10n::string(note));
    return spoken;
}

}  // namespace quiverleaf
