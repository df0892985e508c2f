/*
 * Picks a page icon and builds an Open Graph card from the link and meta elements of a parsed
 * document. The constructor gathers the nodes outside templates once and hands the same list to
 * chosenFavicon() and openGraphPreview(), with one stop check serving both walks. Each walk first
 * collects candidates in document order and resolves them afterwards. The URLs that end up in the
 * result have passed isPresentable(), and a candidate that fails it is skipped rather than
 * reported as an error.
 */
#include "QuiverbedCore/Review/PagePresentationMetadata.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Open Graph property names ---
constexpr std::string_view kOpenGraphTitle = "og:title";
constexpr std::string_view kType = "og:type";
constexpr std::string_view kURL = "og:url";
constexpr std::string_view kImage = "og:image";
constexpr std::string_view kImageURL = "og:image:url";
constexpr std::string_view kImageSecureURL = "og:image:secure_url";
constexpr std::string_view kImageAlt = "og:image:alt";
constexpr std::string_view kDescription = "og:description";
constexpr std::string_view kSiteName = "og:site_name";

// --- Icons ---
constexpr std::string_view kIconRelation = "icon";
constexpr std::string_view kTouchIconRelation = "apple-touch-icon";
constexpr std::string_view kDefaultFaviconPath = "/favicon.ico";
// Formats every preview can draw; an SVG icon is used only when no icon of these resolves.
constexpr std::array<std::string_view, 7> kRasterIconExtensions = {"png", "ico", "jpg", "jpeg", "gif", "webp", "avif"};

// An HTTP(S) URL with a host and no user information at all.
bool isPresentable(std::string_view url) {
    if (!DocumentURLResolver::isHTTPURL(url)) return false;
    auto components = parseURLComponents(url);
    return components && !components->user && !components->password;
}

std::optional<AbsoluteURL> presentationURL(std::string_view reference, const DocumentURLResolver& resolver) {
    // Blank references are dropped before resolving, because by the URL standard an empty
    // reference names the base document itself, which is neither an icon nor an image.
    if (isBlank(reference)) return std::nullopt;
    auto resolved = resolver.resolve(reference, true);
    if (!resolved.url || !isPresentable(*resolved.url)) return std::nullopt;
    return std::move(resolved.url);
}

// Derives the conventional icon location from the final URL, keeping scheme, host and port. A page
// at path /a/b with query x=1 gives path /favicon.ico and no query. Nothing here tells whether an
// icon exists there.
std::optional<AbsoluteURL> defaultFaviconURL(const AbsoluteURL& finalURL) {
    if (!isPresentable(finalURL)) return std::nullopt;
    auto components = parseURLComponents(finalURL);
    if (!components) return std::nullopt;
    components->path = std::string(kDefaultFaviconPath);
    components->query.reset();
    components->fragment.reset();
    AbsoluteURL url = composeURL(*components);
    if (!isPresentable(url)) return std::nullopt;
    return url;
}

// The text after the last dot of the last path segment, lower-cased; empty without a dot.
std::string pathExtension(std::string_view url) {
    auto components = parseURLComponents(url);
    if (!components) return {};
    std::string_view path = components->path;
    // Cutting at the last slash first keeps dots in directory names out: "/img/logo.v2.PNG" gives
    // "png", but "/v1.2/icon" gives an empty extension.
    const auto slash = path.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = segment.rfind('.');
    if (dot == std::string_view::npos) return {};
    return toLowercase(segment.substr(dot + 1));
}

bool isRasterIcon(std::string_view url) {
    const std::string extension = pathExtension(url);
    return std::find(kRasterIconExtensions.begin(), kRasterIconExtensions.end(), extension) !=
           kRasterIconExtensions.end();
}

// Tries the candidates in a fixed order: the first "icon" link with a raster extension, the first
// other "icon" link that resolves, the first touch icon that resolves, then the default favicon
// path.
std::optional<AbsoluteURL> chosenFavicon(const std::vector<const ParsedNode*>& nodes, const ParsedDocument& document,
                                         PeriodicStopCheck& stop) {
    std::vector<std::string_view> icons;
    std::vector<std::string_view> touchIcons;
    for (const ParsedNode* node : nodes) {
        stop.step();
        if (node->kind != ParsedNode::Kind::element || !node->isElement("link")) continue;
        auto href = node->attributeValue("href");
        if (!href) continue;
        const std::string relation = toLowercase(node->attributeValue("rel").value_or(""));
        // The rel value is a list of tokens, so "shortcut icon" counts as an icon, while
        // "apple-touch-icon" is a single token and does not match "icon".
        const auto tokens = splitAtUnicodeWhiteSpace(relation);
        const auto has = [&](std::string_view token) {
            return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
        };
        if (has(kIconRelation)) {
            icons.push_back(*href);
        } else if (has(kTouchIconRelation)) {
            touchIcons.push_back(*href);
        }
    }

    const DocumentURLResolver& resolver = document.urlResolver;
    std::optional<AbsoluteURL> firstResolvable;
    for (std::string_view icon : icons) {
        auto url = presentationURL(icon, resolver);
        if (!url) continue;
        if (isRasterIcon(*url)) return url;
        // An icon without a known raster extension is only remembered, since a later link may
        // still offer a raster one. A URL with no extension at all is treated the same way as an
        // SVG here.
        if (!firstResolvable) firstResolvable = std::move(url);
    }
    if (firstResolvable) return firstResolvable;
    for (std::string_view icon : touchIcons) {
        if (auto url = presentationURL(icon, resolver)) return url;
    }
    return defaultFaviconURL(document.finalURL);
}

// One declared image with the structured properties that follow it.
struct ImageGroup {
    // Absent when the image's content was blank. The group is opened all the same, so that the
    // properties after it do not attach to the image before it.
    std::optional<std::string> primaryURL;
    std::vector<std::string> secureURLs;
    std::optional<std::string> alt;
};

// Works in two passes: the loop sorts the properties into image groups and a table of first
// values, then the card is filled from both. Order matters for images, because a structured
// property belongs to the image declared last before it.
std::optional<OpenGraphPreview> openGraphPreview(const std::vector<const ParsedNode*>& nodes,
                                                 const DocumentURLResolver& resolver, PeriodicStopCheck& stop) {
    bool declared = false;
    std::vector<ImageGroup> images;
    std::map<std::string, std::string, std::less<>> table;  // the first value of each other key
    for (const ParsedNode* node : nodes) {
        stop.step();
        if (node->kind != ParsedNode::Kind::element || !node->isElement("meta")) continue;
        auto property = node->attributeValue("property");
        auto content = node->attributeValue("content");
        if (!property || !content) continue;
        std::string key = toLowercase(collapseUnicodeWhiteSpace(*property));
        if (!key.starts_with(kOpenGraphPrefix)) continue;
        std::string value = collapseUnicodeWhiteSpace(*content);
        // Set even for a blank value or a property the card does not show. A page declaring
        // nothing but og:locale therefore gets a card, with all four required fields listed as
        // missing.
        declared = true;

        if (key == kImage || key == kImageURL) {
            images.push_back(ImageGroup{nonEmpty(std::move(value)), {}, std::nullopt});
        } else if (key == kImageSecureURL) {
            // Without an image declared before it, a secure URL has nothing to belong to and is
            // dropped; the same goes for the alt text below.
            if (!images.empty() && !value.empty()) images.back().secureURLs.push_back(std::move(value));
        } else if (key == kImageAlt) {
            if (!images.empty() && !images.back().alt && !value.empty()) images.back().alt = std::move(value);
        } else {
            table.try_emplace(std::move(key), std::move(value));
        }
    }
    if (!declared) return std::nullopt;

    OpenGraphPreview preview;
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        auto found = table.find(key);
        if (found == table.end() || found->second.empty()) return std::nullopt;
        return found->second;
    };
    preview.title = text(kOpenGraphTitle);
    preview.description = text(kDescription);
    preview.siteName = text(kSiteName);
    preview.type = text(kType);
    // A declared address that does not resolve to a presentable URL leaves the field absent, so
    // og:url is then listed as missing too.
    if (auto found = table.find(kURL); found != table.end()) preview.url = presentationURL(found->second, resolver);

    if (!images.empty()) {
        const ImageGroup& image = images.front();
        for (const auto& secureURL : image.secureURLs) {
            auto url = presentationURL(secureURL, resolver);
            auto components = url ? parseURLComponents(*url) : std::nullopt;
            // The scheme is checked after resolving, because a relative value takes the scheme of
            // its base and may turn out as plain HTTP. Values that fail are passed over for the
            // next one, and the image's primary URL is the last resort.
            if (components && toASCIILowercase(components->scheme) == "https") {
                preview.imageURL = std::move(url);
                break;
            }
        }
        if (!preview.imageURL && image.primaryURL) preview.imageURL = presentationURL(*image.primaryURL, resolver);
        preview.imageAlt = image.alt;
    }

    // Presence is judged on the finished fields, not on the declarations, so this must run after
    // all of them are filled. The array order is the order of the reported names.
    const std::array<std::pair<std::string_view, bool>, 4> required = {{
        {kOpenGraphTitle, preview.title.has_value()},
        {kType, preview.type.has_value()},
        {kURL, preview.url.has_value()},
        {kImage, preview.imageURL.has_value()},
    }};
    for (const auto& [name, present] : required) {
        if (!present) preview.missingRequiredFields.emplace_back(name);
    }
    return preview;
}

}  // namespace

PagePresentationMetadata::PagePresentationMetadata(const ParsedDocument& document, const std::stop_token& stop) {
    PeriodicStopCheck stopCheck(stop);
    stopCheck.step();
    const auto nodes = document.nodesOutsideTemplates();
    faviconURL = chosenFavicon(nodes, document, stopCheck);
    openGraph = openGraphPreview(nodes, document.urlResolver, stopCheck);
}

}  // namespace quiverbed
