// The machine-readable data a page declares: JSON-LD blocks and where microdata and RDFa occur.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"
#include "QuiverbedCore/Model/JSONValue.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

// The code of the diagnostic, and of the validation issue, for a JSON-LD block that is not valid JSON.
inline constexpr std::string_view kInvalidJSONCode = "schema.jsonld.invalid-json";

struct StructuredDataBlock {
    struct Syntax {
        // Never produced by the extraction, but every consumer handles it.
        struct NotChecked {
            QUIVERBED_CASE(NotChecked, "notChecked")
            bool operator==(const NotChecked&) const = default;
        };
        struct Valid {
            JSONValue json;
            QUIVERBED_UNLABELLED_CASE(Valid, "valid", json)
            bool operator==(const Valid&) const = default;
        };
        struct Invalid {
            std::string message;
            QUIVERBED_CASE(Invalid, "invalid", message)
            bool operator==(const Invalid&) const = default;
        };

        std::variant<NotChecked, Valid, Invalid> value;
        bool operator==(const Syntax&) const = default;
    };

    std::string id;
    std::string rawJSON;  // as found, not reformatted
    Syntax syntax;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(StructuredDataBlock, id, rawJSON, syntax, evidence)
    bool operator==(const StructuredDataBlock&) const = default;
};

// Located, not interpreted.
struct SchemaFormatOccurrence {
    QUIVERBED_NESTED_ENUM(Format, microdata, rdfa)

    Format format = Format::microdata;
    std::vector<HTMLAttribute> attributes;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(SchemaFormatOccurrence, format, attributes, evidence)
    bool operator==(const SchemaFormatOccurrence&) const = default;
};

}  // namespace quiverbed
