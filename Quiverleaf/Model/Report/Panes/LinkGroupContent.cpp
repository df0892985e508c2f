/*
 * Turns a group of link occurrences into the values one row shows. The row's own label, direction,
 * badges and destination come from the first link; a group of two or more also gets a line for
 * each link. ReaderLinkPresentation words both the row and its lines, and TextDirections gives
 * their directions.
 */
#include "Quiverleaf/Model/Report/Panes/LinkGroupContent.h"

#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"

namespace quiverleaf {

namespace {
constexpr const char* kDownloadBadge = "Download";
}  // namespace

LinkGroupContent LinkGroupContent::make(const std::vector<const quiverbed::LinkOccurrence*>& group,
                                       const quiverbed::ParsedDocument* document) {
    LinkGroupContent content;
    // Calling front() on an empty vector is undefined, so an empty group gives the default content
    // instead.
    if (group.empty()) return content;
    const auto& first = *group.front();
    content.firstLinkID = first.id;
    content.direction = TextDirections::ofLink(first, document);
    content.markdownLabel = ReaderLinkPresentation::markdownLabel(first, content.direction);
    content.spokenLabel = ReaderLinkPresentation::anchorLabel(first);
    content.spokenDestination = ReaderLinkPresentation::destinationText(first);
    content.badges.push_back(ReaderLinkPresentation::kindLabel(first.classification));
    content.badges.insert(content.badges.end(), first.relationTokens.begin(), first.relationTokens.end());
    if (first.isExplicitDownload) content.badges.emplace_back(kDownloadBadge);
    content.inspectableDestination = ReaderLinkPresentation::clickableURL(first);
    // A single link leaves occurrenceCount unset and occurrences empty.
    if (group.size() >= 2) {
        content.occurrenceCount = static_cast<std::int64_t>(group.size());
        for (const auto* link : group) {
            // Each line takes its own link's direction, which may differ from the row's.
            const auto direction = TextDirections::ofLink(*link, document);
            content.occurrences.push_back({link->id, ReaderLinkPresentation::markdownLabel(*link, direction),
                                           ReaderLinkPresentation::annotation(*link),
                                           ReaderLinkPresentation::anchorLabel(*link),
                                           ReaderLinkPresentation::destinationText(*link), direction});
        }
    }
    return content;
}

}  // namespace quiverleaf
