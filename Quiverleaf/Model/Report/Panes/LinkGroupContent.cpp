#include "Quiverleaf/Model/Report/Panes/LinkGroupContent.h"

#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"

namespace quiverleaf {

namespace {
constexpr const char* kDownloadBadge = "Download";
}  // namespace

std::optional<quiverbed::AbsoluteURL> inspectableDestination(const quiverbed::LinkOccurrence& link) {
    const auto& destination = link.destination;
    if (!destination || destination->kind != quiverbed::ResolvedReference::Kind::documentNavigation ||
        !destination->url) {
        return std::nullopt;
    }
    const auto components = quiverbed::parseURLComponents(*destination->url);
    if (!components || components->user || components->password) return std::nullopt;
    return destination->url;
}

LinkGroupContent LinkGroupContent::make(const std::vector<const quiverbed::LinkOccurrence*>& group) {
    LinkGroupContent content;
    if (group.empty()) return content;
    const auto& first = *group.front();
    content.firstLinkID = first.id;
    content.markdownLabel = ReaderLinkPresentation::markdownLabel(first);
    content.badges.push_back(ReaderLinkPresentation::kindLabel(first.classification));
    content.badges.insert(content.badges.end(), first.relationTokens.begin(), first.relationTokens.end());
    if (first.isExplicitDownload) content.badges.emplace_back(kDownloadBadge);
    content.inspectableDestination = quiverleaf::inspectableDestination(first);
    if (group.size() >= 2) {
        content.occurrenceCount = static_cast<std::int64_t>(group.size());
        for (const auto* link : group) {
            content.occurrences.push_back({link->id, ReaderLinkPresentation::markdownLabel(*link),
                                           ReaderLinkPresentation::annotation(*link)});
        }
    }
    return content;
}

}  // namespace quiverleaf
