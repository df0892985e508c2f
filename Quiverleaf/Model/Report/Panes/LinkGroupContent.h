// What a Links pane row shows of one destination group: its first link's label, badges and destination action,
// and every occurrence for the disclosure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"

namespace quiverleaf {

struct LinkOccurrenceLine {
    std::string linkID;
    std::string markdownLabel;
    std::string annotation;
    // As a screen reader reads the line: the link's words, with its destination as the description.
    std::string spokenLabel;
    std::string spokenDestination;
    TextDirection direction = TextDirection::leftToRight;  // the link's, which its label reads in

    bool operator==(const LinkOccurrenceLine&) const = default;
};

struct LinkGroupContent {
    std::string firstLinkID;
    TextDirection direction = TextDirection::leftToRight;  // the first link's, which the row reads in
    std::string markdownLabel;
    // The label as a screen reader reads it: the link's words, with its destination as the description.
    std::string spokenLabel;
    std::string spokenDestination;
    std::vector<std::string> badges;  // kind label, relation tokens in order, "Download"; shown verbatim
    // The address "Inspect destination" opens; none hides the button.
    std::optional<quiverbed::AbsoluteURL> inspectableDestination;
    // Two or more occurrences: the disclosure's count and its lines, the first occurrence included.
    std::optional<std::int64_t> occurrenceCount;
    std::vector<LinkOccurrenceLine> occurrences;

    // The group is never empty. The document, when there is one, tells the direction the links' elements declare.
    static LinkGroupContent make(const std::vector<const quiverbed::LinkOccurrence*>& group,
                                 const quiverbed::ParsedDocument* document);

    bool operator==(const LinkGroupContent&) const = default;
};

}  // namespace quiverleaf
