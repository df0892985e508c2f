// Links made visible in block text: "[" link text "]" followed by where the link goes and what kind of link it is,
// and the labels that link rows and copied Markdown use. Pure functions; the labels are fixed English texts.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/Model/ContentRecords.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"

namespace quiverleaf {

// One piece of a block's displayed text.
struct ReaderLinkPart {
    std::string text;
    std::vector<quiverbed::InlineRun::Style> styles;  // of the run the text came from; none for decoration
    bool annotation = false;  // a destination or annotation that follows a link
    // The link the part belongs to; absent outside links, for moved or inserted spaces and line breaks, and for
    // the annotation that follows a link's destination.
    std::optional<std::string> linkID;

    bool operator==(const ReaderLinkPart&) const = default;
};

namespace ReaderLinkPresentation {

// Points into the links it was made from.
using LinksByID = std::unordered_map<std::string, const quiverbed::LinkOccurrence*>;

std::vector<ReaderLinkPart> parts(const std::vector<quiverbed::InlineRun>& runs,
                                  const std::vector<quiverbed::LinkOccurrence>& links, bool combinedAnnotation);

// With combinedAnnotation (headings) the destinations and annotations follow the text, each on its own line;
// otherwise each follows its link directly.
std::vector<ReaderLinkPart> parts(const std::vector<quiverbed::InlineRun>& runs, const LinksByID& linksByID,
                                  bool combinedAnnotation);

std::string kindLabel(quiverbed::LinkOccurrence::Classification classification);
std::string annotation(const quiverbed::LinkOccurrence& link);
std::string destinationText(const quiverbed::LinkOccurrence& link);
std::string anchorLabel(const quiverbed::LinkOccurrence& link);
std::string markdownLabel(const quiverbed::LinkOccurrence& link);
// The same, shown in text of the direction: in right-to-left text the destination, an address, is isolated.
std::string markdownLabel(const quiverbed::LinkOccurrence& link, TextDirection direction);
// The page a link opens inside the reader: a navigation to a resolved URL that carries no credentials.
std::optional<std::string> clickableURL(const quiverbed::LinkOccurrence& link);

}  // namespace ReaderLinkPresentation

}  // namespace quiverleaf
