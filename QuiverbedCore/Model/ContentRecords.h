// What a crawler can read in the body of a page: blocks, inline runs, the outline and the main content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct InlineRun;

struct ContentBlock {
    struct Kind {
        struct Heading {
            std::int64_t level;  // 1 is the highest rank
            QUIVERBED_CASE(Heading, "heading", level)
            bool operator==(const Heading&) const = default;
        };
        struct Paragraph {
            QUIVERBED_CASE(Paragraph, "paragraph")
            bool operator==(const Paragraph&) const = default;
        };
        struct List {
            bool ordered;
            QUIVERBED_CASE(List, "list", ordered)
            bool operator==(const List&) const = default;
        };
        struct ListItem {
            QUIVERBED_CASE(ListItem, "listItem")
            bool operator==(const ListItem&) const = default;
        };
        struct Table {
            QUIVERBED_CASE(Table, "table")
            bool operator==(const Table&) const = default;
        };
        struct TableRow {
            QUIVERBED_CASE(TableRow, "tableRow")
            bool operator==(const TableRow&) const = default;
        };
        struct TableCell {
            bool header;
            QUIVERBED_CASE(TableCell, "tableCell", header)
            bool operator==(const TableCell&) const = default;
        };
        struct Quotation {
            QUIVERBED_CASE(Quotation, "quotation")
            bool operator==(const Quotation&) const = default;
        };
        struct Preformatted {
            QUIVERBED_CASE(Preformatted, "preformatted")
            bool operator==(const Preformatted&) const = default;
        };
        struct Landmark {
            std::string name;  // lower-cased element name, or the landmark role's name
            QUIVERBED_CASE(Landmark, "landmark", name)
            bool operator==(const Landmark&) const = default;
        };
        struct Other {
            std::string name;  // lower-cased element name, or "text" for loose text
            QUIVERBED_CASE(Other, "other", name)
            bool operator==(const Other&) const = default;
        };

        std::variant<Heading, Paragraph, List, ListItem, Table, TableRow, TableCell, Quotation, Preformatted, Landmark,
                     Other>
            value;
        bool operator==(const Kind&) const = default;
    };

    // A hint flags content a visitor may not see; it never removes it.
    QUIVERBED_NESTED_ENUM(VisibilityHint, hiddenAttribute, ariaHidden, noscript)

    std::string id;
    std::optional<std::string> parentID;
    Kind kind;
    std::vector<InlineRun> runs;
    std::vector<HTMLAttribute> attributes;
    std::vector<VisibilityHint> visibilityHints;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(ContentBlock, id, parentID, kind, runs, attributes, visibilityHints, evidence)
    bool operator==(const ContentBlock&) const;  // defined once InlineRun is complete
};

struct InlineRun {
    struct Style {
        struct Emphasis {
            QUIVERBED_CASE(Emphasis, "emphasis")
            bool operator==(const Emphasis&) const = default;
        };
        struct Strong {
            QUIVERBED_CASE(Strong, "strong")
            bool operator==(const Strong&) const = default;
        };
        struct Code {
            QUIVERBED_CASE(Code, "code")
            bool operator==(const Code&) const = default;
        };
        // nodeID is the link element's node id, which is also its link record's id.
        struct Link {
            std::string nodeID;
            QUIVERBED_CASE(Link, "link", nodeID)
            bool operator==(const Link&) const = default;
        };

        std::variant<Emphasis, Strong, Code, Link> value;
        bool operator==(const Style&) const = default;
    };

    std::string text;  // as the document holds it: neither trimmed nor collapsed
    std::vector<Style> styles;  // outermost first
    EvidenceReference evidence;
    std::vector<ContentBlock::VisibilityHint> visibilityHints;

    QUIVERBED_FIELDS(InlineRun, text, styles, evidence, visibilityHints)
    bool operator==(const InlineRun&) const = default;
};

inline bool ContentBlock::operator==(const ContentBlock&) const = default;

struct HeadingEntry {
    std::string blockID;
    std::int64_t level = 1;
    std::string text;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(HeadingEntry, blockID, level, text, evidence)
    bool operator==(const HeadingEntry&) const = default;
};

struct ContentSelection {
    std::vector<std::string> blockIDs;  // never empty: no selection means no ContentSelection at all
    std::string method;
    std::vector<std::string> limitations;

    QUIVERBED_FIELDS(ContentSelection, blockIDs, method, limitations)
    bool operator==(const ContentSelection&) const = default;
};

}  // namespace quiverbed
