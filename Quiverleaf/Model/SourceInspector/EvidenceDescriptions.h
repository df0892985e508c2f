// What the source inspector shows for one evidence reference: rows that name what it points at, resolved against
// the snapshot's provenance or the parsed document, and for a parsed node its attributes and rebuilt markup.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// How a row of text is drawn; the view maps each to its font, weight and colour.
enum class EvidenceTextStyle {
    nodeTitle,          // subheadline, semibold
    locator,            // monospaced caption, secondary
    headline,           // headline
    caption,            // caption
    secondaryCaption,   // caption, secondary
    captionHeading,     // caption, medium weight
    monospacedCaption,  // monospaced caption
    secondaryBody,      // body, secondary
    note,               // second caption size, secondary
};

struct EvidenceRow {
    struct Text {
        std::string text;  // looked up and filled, or taken from the page as it is
        EvidenceTextStyle style = EvidenceTextStyle::caption;
        bool selectable = false;
        bool operator==(const Text&) const = default;
    };
    // A name in monospaced secondary caption over its selectable value in caption.
    struct Attribute {
        std::string name;
        std::string value;
        bool operator==(const Attribute&) const = default;
    };
    struct Divider {
        bool operator==(const Divider&) const = default;
    };

    std::variant<Text, Attribute, Divider> value;

    bool operator==(const EvidenceRow&) const = default;
};

// The rows for one reference. Header, redirect and document rows read the snapshot (a capture's headers and
// redirects are the original response's it carries); node rows the parsed document (none: the locator rows
// alone); the raw policy text appears only while a policy record is selected.
std::vector<EvidenceRow> evidenceRows(const quiverbed::EvidenceReference& reference,
                                      const quiverbed::PageSnapshot& snapshot,
                                      const quiverbed::ParsedDocument* document,
                                      const std::optional<ReaderSelection>& selection,
                                      const quiverbed::OriginalResponse* original = nullptr);

// "0.1.3"; empty for an empty path.
std::string childPathText(const quiverbed::ChildPath& path);

}  // namespace quiverleaf
