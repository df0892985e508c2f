// What the Schema pane shows for one snapshot: the vocabulary check's summary, the Schema.org entities that the
// find text keeps, the presentation's limitations, each JSON-LD block with its syntax outcome and raw text, and
// the microdata and RDFa carriers. Plain values derived afresh on every build; texts ready to draw.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ExternalInspectionTool.h"
#include "QuiverbedCore/Schema/SchemaPresentation.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf {

using quiverbed::ExternalInspectionTool;
using quiverbed::PageSnapshot;
using quiverbed::SchemaEntityPresentation;
using quiverbed::SchemaPresentation;

enum class StatusTint { green, secondary, orange };

// A titled row of values: the label alone when there are none; equal values repeat.
struct SchemaPropertyRow {
    std::string id;
    std::string label;
    std::vector<std::string> values;

    bool operator==(const SchemaPropertyRow&) const = default;
};

struct SchemaEntityCard {
    std::string id;
    std::string title;
    std::string typesLine;  // the types joined with " · ", or "Entity type not declared"
    std::optional<SchemaPropertyRow> identifier;
    std::vector<SchemaPropertyRow> properties;
    std::string markupTitle;
    ReaderSelection markupAction;  // the entity's JSON-LD block

    bool operator==(const SchemaEntityCard&) const = default;
};

struct SchemaVocabularySummary {
    struct Issue {
        std::string id;
        std::string message;
        std::string pathLine;  // "JSON path: " and the pointer, "/" for the block as a whole

        bool operator==(const Issue&) const = default;
    };

    std::string title;
    Symbol symbol = Symbol::information;
    StatusTint tint = StatusTint::secondary;
    std::string countsLine;
    std::vector<Issue> issues;
    std::vector<std::string> limitations;

    bool operator==(const SchemaVocabularySummary&) const = default;
};

// One JSON-LD script as captured. A block that did not parse keeps its raw text with the parser's message;
// nothing here re-formats it.
struct JSONLDBlockView {
    struct Status {
        std::string title;
        Symbol symbol;
        StatusTint tint;
        std::optional<std::string> message;  // the parser's, for a block that did not parse

        bool operator==(const Status&) const = default;
    };

    std::string id;
    std::optional<Status> status;         // none for valid JSON
    std::optional<std::string> noteLine;  // "JSON syntax not checked"
    std::string disclosureTitle;
    // What the disclosure and its button say: every block's title is the same, and a list of them is told apart by
    // the entity each holds first ("Developer source of Concert, MusicEvent"), or by its place.
    std::string spokenDisclosureTitle;
    std::string rawJSON;
    std::string inspectTitle;
    std::string spokenInspectTitle;
    ReaderSelection inspectAction;

    bool operator==(const JSONLDBlockView&) const = default;
};

struct StructuredMarkupSection {
    struct Occurrence {
        std::string format;  // "Microdata" or "RDFa"
        std::vector<std::string> attributeLines;

        bool operator==(const Occurrence&) const = default;
    };

    std::string heading;
    std::string note;
    std::vector<Occurrence> occurrences;

    bool operator==(const StructuredMarkupSection&) const = default;
};

struct SchemaPaneContent {
    std::string title;
    std::string detail;
    std::string toolsTitle;  // English, looked up by the tool links
    std::vector<ExternalInspectionTool> tools;
    std::optional<SchemaVocabularySummary> summary;
    std::vector<std::string> limitations;    // the presentation's
    std::vector<JSONLDBlockView> blocks;     // every block, never filtered
    std::optional<StructuredMarkupSection> otherMarkup;
    std::optional<std::string> emptyState;

    // The presentation is the reader model's (absent before one is derived). The entity cards are not here: the
    // pane builds each as it comes into view, for the entities a SchemaEntityFilter keeps.
    static SchemaPaneContent make(const PageSnapshot& snapshot, const SchemaPresentation* presentation);

    bool operator==(const SchemaPaneContent&) const = default;
};

// A stored property label as a card shows it: "url" is "URL", "@id" is "Identifier", otherwise words split
// before an upper-case letter that follows a lower-case one or precedes one, and the first letter upper-cased.
std::string propertyLabel(const std::string& label);

SchemaVocabularySummary vocabularySummary(const quiverbed::SchemaValidationReport& report);
SchemaEntityCard entityCard(const SchemaEntityPresentation& entity);
// The block's view; `first` is the first entity the block holds, if any, and `number` its place among the blocks,
// from 1, which tell the block apart when spoken.
JSONLDBlockView blockView(const quiverbed::StructuredDataBlock& block,
                          const quiverbed::SchemaEntityPresentation* first = nullptr, std::size_t number = 1);
StructuredMarkupSection structuredMarkupSection(const std::vector<quiverbed::SchemaFormatOccurrence>& occurrences);

}  // namespace quiverleaf
