#include "Quiverleaf/Model/Report/Panes/LinkGroupContent.h"

#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"

namespace quiverleaf {

namespace {
constexpr const char* kDownloadBadge = "Download";
}  // namespace

LinkGroupContent LinkGroupContent::make(const std::vector<const quiverbed::LinkOccurrence*>& group) {
    LinkGroupContent content;
    if (group.empty()) return content;
    const auto& first = *group.front();
    content.firstLinkID = first.id;
    content.markdownLabel = ReaderLinkPresentation::markdownLabel(first);
    content.spokenLabel = ReaderLinkPresentation::anchorLabel(first);
    content.spokenDestination = ReaderLinkPresentation::destinationText(first);
    content.badges.push_back(ReaderLinkPresentation::kindLabel(first.classification));
    content.badges.insert(content.badges.end(), first.relationTokens.begin(), first.relationTokens.end());
    if (first.isExplicitDownload) content.badges.emplace_back(kDownloadBadge);
    content.inspectableDestination = ReaderLinkPresentation::clickableURL(first);
    if (group.size() >= 2) {
        content.occurrenceCount = static_cast<std::int64_t>(group.size());
        for (const auto* link : group) {
            content.occurrences.push_back({link->id, ReaderLinkPresentation::markdownLabel(*link),
                                           ReaderLinkPresentation::annotation(*link),
                                           ReaderLinkPresentation::anchorLabel(*link),
                                           ReaderLinkPresentation::destinationText(*link)});
        }
    }
    return content;
}

}  // namespace quiverleaf
