// The Schema.org entities a page's JSON-LD blocks describe, as the Schema pane lists them: each node object
// with its types, a title, its identifier and short texts for its property values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SchemaValidationRecords.h"
#include "QuiverbedCore/Model/StructuredDataRecords.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// One key of a node object.
struct SchemaPropertyPresentation {
    std::string id;     // block id, ":", the entity's path, "/", the key as a JSON pointer token
    std::string key;    // as written
    std::string label;  // the Schema.org short name the key expands to, else the key as written
    std::vector<std::string> values;

    QUIVERBED_FIELDS(SchemaPropertyPresentation, id, key, label, values)
    bool operator==(const SchemaPropertyPresentation&) const = default;
};

// One JSON-LD node object.
struct SchemaEntityPresentation {
    std::string id;  // block id, ":", path
    std::string blockID;
    std::string path;  // JSON pointer of the node inside its block; empty for the block's top-level value
    std::vector<std::string> types;
    std::string title;
    std::optional<std::string> identifier;               // "@id", resolved against the base URL unless a blank node
    std::vector<SchemaPropertyPresentation> properties;  // ascending key order

    QUIVERBED_FIELDS(SchemaEntityPresentation, id, blockID, path, types, title, identifier, properties)
    bool operator==(const SchemaEntityPresentation&) const = default;
};

struct SchemaPresentation {
    // Paths and property ids repeat the keys of every enclosing node, so one long key above many nodes would
    // be copied once per node, and a language tag once per value text. Every text the presentation holds is
    // charged by its length; once kMaximumPresentedBytes is spent the walk ends as if its node budget were.
    static constexpr std::size_t kMaximumPresentedBytes = 64 * 1024 * 1024;

    std::vector<SchemaEntityPresentation> entities;  // blocks in order, each block's nodes in pre-order
    std::vector<std::string> limitations;            // distinct, sorted ascending

    // Never fails: what cannot be shown is named in the limitations. The node and depth budgets of `limits`
    // bound the whole presentation, over all blocks together.
    static SchemaPresentation make(const std::vector<StructuredDataBlock>& blocks,
                                   const std::optional<AbsoluteURL>& baseURL, const SchemaValidationLimits& limits);

    QUIVERBED_FIELDS(SchemaPresentation, entities, limitations)
    bool operator==(const SchemaPresentation&) const = default;
};

}  // namespace quiverbed
