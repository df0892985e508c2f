#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quiverleaf {

// The report item selected for the markup inspector. Ids are those of the snapshot; the integer keys are the row
// keys the report rows hand over, stored without interpretation.
struct ReaderSelection {
    struct Review {
        std::string id;
        bool operator==(const Review&) const = default;
    };
    struct Block {
        std::string id;
        bool operator==(const Block&) const = default;
    };
    struct Link {
        std::string id;
        bool operator==(const Link&) const = default;
    };
    struct Image {
        std::string id;
        bool operator==(const Image&) const = default;
    };
    struct Schema {
        std::string id;
        bool operator==(const Schema&) const = default;
    };
    struct Metadata {
        std::int64_t row;
        bool operator==(const Metadata&) const = default;
    };
    struct Policy {
        std::int64_t row;
        bool operator==(const Policy&) const = default;
    };
    struct Finding {
        std::int64_t row;
        bool operator==(const Finding&) const = default;
    };

    std::variant<Review, Block, Link, Image, Schema, Metadata, Policy, Finding> value;

    bool operator==(const ReaderSelection&) const = default;
};

} // namespace quiverleaf
