/*
 * Writes a block's runs as text in which links can be seen, and makes the labels for a single
 * link. The walk over the runs joins neighbours of the same known link into one bracketed group
 * and adds its destination and annotation right behind the group or, when combined, after all the
 * text. Those texts come from the label functions here. Where a link has no address or no label
 * text, fixed wording takes its place, so neither comes out empty.
 */
#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"

#include "QuiverbedCore/Export/MarkdownReport.h"

#include <string_view>

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Presentation/InlineRunLink.h"

namespace quiverleaf::ReaderLinkPresentation {

using quiverbed::InlineRun;
using quiverbed::LinkOccurrence;

namespace {

using Classification = LinkOccurrence::Classification;

constexpr std::string_view kSeparator = " \u00b7 ";
constexpr std::string_view kNoHref = "No href attribute";
constexpr std::string_view kImageAltPrefix = "Image alt: ";
constexpr std::string_view kMarkupLabelPrefix = "Markup label: ";
constexpr std::string_view kNoAnchorLabel = "No extracted anchor label";
constexpr std::string_view kRelationPrefix = "rel: ";
constexpr std::string_view kDownload = "Download";
constexpr TextDirection kAddressDirection = TextDirection::leftToRight;

ReaderLinkPart plain(std::string text, std::vector<InlineRun::Style> styles = {}) {
    return {std::move(text), std::move(styles), false, std::nullopt};
}

// Text of nothing but spaces counts as leading in full, and as trailing in full below. The caller
// therefore cuts the leading spaces before it counts the trailing ones; otherwise the same spaces
// would be counted twice.
std::size_t leadingSpaces(std::string_view text) {
    const std::size_t end = text.find_first_not_of(' ');
    return end == std::string_view::npos ? text.size() : end;
}

std::size_t trailingSpaces(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

}  // namespace

std::string kindLabel(Classification classification) {
    return std::string(quiverbed::SnapshotExporter::classificationLabel(classification));
}

// For a download link with the relation tokens nofollow and ugc, the kind label is followed by " ·
// rel: nofollow ugc" and " · Download".
std::string annotation(const LinkOccurrence& link) {
    std::string text = kindLabel(link.classification);
    if (!link.relationTokens.empty()) {
        text += kSeparator;
        text += kRelationPrefix;
        for (std::size_t i = 0; i < link.relationTokens.size(); ++i) {
            if (i > 0) text += ' ';
            text += link.relationTokens[i];
        }
    }
    if (link.isExplicitDownload) {
        text += kSeparator;
        text += kDownload;
    }
    return text;
}

std::string destinationText(const LinkOccurrence& link) {
    std::string text;
    // The resolved URL wins over the address as written. An empty result reads the same as a link
    // without a destination.
    if (link.destination) text = link.destination->url.value_or(link.destination->original);
    return text.empty() ? std::string(kNoHref) : text;
}

// The first source that holds text wins: the link's own text, an image's alt, then a title or
// aria-label. The last two are taken in attribute order, so a title that stands first wins over an
// aria-label.
std::string anchorLabel(const LinkOccurrence& link) {
    if (std::string text = quiverbed::collapseUnicodeWhiteSpace(link.text); !text.empty()) return text;
    for (const auto& alt : link.imageAltDescriptions) {
        if (!alt.empty()) return std::string(kImageAltPrefix) + alt;
    }
    for (const auto& attribute : link.attributes) {
        if ((attribute.name == "aria-label" || attribute.name == "title") && !attribute.value.empty()) {
            return std::string(kMarkupLabelPrefix) + attribute.value;
        }
    }
    return std::string(kNoAnchorLabel);
}

// Passing the address's own direction leaves the destination without isolation.
std::string markdownLabel(const LinkOccurrence& link) { return markdownLabel(link, kAddressDirection); }

std::string markdownLabel(const LinkOccurrence& link, TextDirection direction) {
    const std::string destination = destinationText(link);
    return "[" + anchorLabel(link) + "](" +
           (direction == kAddressDirection ? destination : TextDirections::isolated(destination, kAddressDirection)) +
           ")";
}

std::optional<std::string> clickableURL(const LinkOccurrence& link) {
    if (!link.destination || link.destination->kind != quiverbed::ResolvedReference::Kind::documentNavigation ||
        !link.destination->url) {
        return std::nullopt;
    }
    // Parsing serves only to refuse URLs that do not parse or that name a user or password; the
    // string returned is the resolved URL as it stood.
    auto components = quiverbed::parseURLComponents(*link.destination->url);
    if (!components || components->user || components->password) return std::nullopt;
    return link.destination->url;
}

std::vector<ReaderLinkPart> parts(const std::vector<InlineRun>& runs, const std::vector<LinkOccurrence>& links,
                                  bool combinedAnnotation) {
    LinksByID linksByID;
    // When ids repeat, emplace keeps the first link.
    for (const auto& link : links) linksByID.emplace(link.id, &link);
    return parts(runs, linksByID, combinedAnnotation);
}

std::vector<ReaderLinkPart> parts(const std::vector<InlineRun>& runs, const LinksByID& linksByID,
                                  bool combinedAnnotation) {
    std::vector<ReaderLinkPart> result;
    std::vector<ReaderLinkPart> annotations;
    std::size_t i = 0;
    while (i < runs.size()) {
        const std::string* linkID = linkNodeID(runs[i]);
        auto link = linkID ? linksByID.find(*linkID) : linksByID.end();
        // A run outside links, or one whose link id is not in the map, passes through without
        // brackets.
        if (link == linksByID.end()) {
            result.push_back(plain(runs[i].text, runs[i].styles));
            ++i;
            continue;
        }

        std::size_t end = i + 1;
        // The group ends at the first run of another link or of none, so a link interrupted by
        // unlinked text gives two groups, each with its own destination.
        while (end < runs.size()) {
            const std::string* next = linkNodeID(runs[end]);
            if (!next || *next != *linkID) break;
            ++end;
        }
        // The runs " a" and "b " of one link become " ", "[", "a", "b", "]", then the destination
        // and annotation, then " ".
        std::vector<std::string> texts;
        for (std::size_t k = i; k < end; ++k) texts.push_back(runs[k].text);
        // Spaces at the link's edges move outside the brackets.
        const std::size_t leading = leadingSpaces(texts.front());
        texts.front().erase(0, leading);
        const std::size_t trailing = trailingSpaces(texts.back());
        texts.back().erase(texts.back().size() - trailing);

        if (leading > 0) {
            result.push_back(plain(std::string(leading, ' ')));
        } else if (!result.empty() && result.back().annotation) {
            // A link never starts right after the previous link's annotation.
            result.push_back(plain(" "));
        }
        result.push_back({"[", {}, false, *linkID});
        for (std::size_t k = i; k < end; ++k) result.push_back({std::move(texts[k - i]), runs[k].styles, false, *linkID});
        result.push_back({"]", {}, false, *linkID});

        const std::string destination = destinationText(*link->second);
        if (combinedAnnotation) {
            // Here destination and annotation form one part that carries the link id; in the
            // direct form below they are two, and only the destination carries it.
            annotations.push_back(
                {"(" + destination + ")" + std::string(kSeparator) + annotation(*link->second), {}, true, *linkID});
        } else {
            result.push_back({"(" + destination + ")", {}, true, *linkID});
            result.push_back({std::string(kSeparator) + annotation(*link->second), {}, true, std::nullopt});
        }
        if (trailing > 0) result.push_back(plain(std::string(trailing, ' ')));
        i = end;
    }
    for (auto& part : annotations) {
        result.push_back(plain("\n"));
        result.push_back(std::move(part));
    }
    return result;
}

}  // namespace quiverleaf::ReaderLinkPresentation
