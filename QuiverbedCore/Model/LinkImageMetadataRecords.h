// The page's links, images and head metadata as a crawler meets them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/ResolvedReference.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct LinkOccurrence {
    QUIVERBED_NESTED_ENUM(Classification, sameOrigin, relatedSubdomain, external, samePageFragment, mail, telephone,
                          otherAction, invalid, scriptAction)

    std::string id;  // the link element's node id; inline runs inside the link name it in their link style
    std::string text;
    std::optional<ResolvedReference> destination;
    Classification classification = Classification::invalid;
    std::optional<std::string> regionNodeID;
    std::vector<std::string> relationTokens;
    bool isExplicitDownload = false;
    std::vector<std::string> imageAltDescriptions;
    // Present and empty when the named elements hold no text; absent when nothing is named. Links that name
    // one and the same element share its text.
    std::optional<Shared<std::string>> resolvedAriaLabelledByText;
    std::vector<HTMLAttribute> attributes;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(LinkOccurrence, id, text, destination, classification, regionNodeID, relationTokens,
                     isExplicitDownload, imageAltDescriptions, resolvedAriaLabelledByText, attributes, evidence)
    bool operator==(const LinkOccurrence&) const = default;
};

struct ImageOccurrence {
    struct AlternativeText {
        struct Missing {
            QUIVERBED_CASE(Missing, "missing")
            bool operator==(const Missing&) const = default;
        };
        // Explicitly empty: the image declares itself decorative.
        struct Empty {
            QUIVERBED_CASE(Empty, "empty")
            bool operator==(const Empty&) const = default;
        };
        struct Text {
            std::string text;  // not trimmed
            QUIVERBED_UNLABELLED_CASE(Text, "text", text)
            bool operator==(const Text&) const = default;
        };

        std::variant<Missing, Empty, Text> value;
        bool operator==(const AlternativeText&) const = default;
    };

    struct Candidate {
        std::string original;
        ResolvedReference destination;
        std::optional<std::string> descriptor;  // as written, never interpreted
        std::optional<std::string> media;
        std::optional<std::string> type;
        EvidenceReference evidence;

        QUIVERBED_FIELDS(Candidate, original, destination, descriptor, media, type, evidence)
        bool operator==(const Candidate&) const = default;
    };

    std::string id;
    std::optional<ResolvedReference> source;
    std::optional<std::string> inlineSVG;
    std::vector<Candidate> candidates;
    AlternativeText alt;
    std::optional<Shared<std::string>> caption;  // shared by the images of one figure
    // Size texts exactly as written; never parsed as numbers.
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::optional<std::string> loading;
    std::vector<HTMLAttribute> attributes;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(ImageOccurrence, id, source, inlineSVG, candidates, alt, caption, width, height, loading,
                     attributes, evidence)
    bool operator==(const ImageOccurrence&) const = default;
};

// The name prefix of Open Graph metadata ("og:title", "og:image", ...).
inline constexpr std::string_view kOpenGraphPrefix = "og:";

struct MetadataOccurrence {
    QUIVERBED_NESTED_ENUM(Kind, title, description, language, canonical, hreflang, social, robots, other)

    Kind kind = Kind::other;
    std::string name;
    std::string value;
    std::optional<ResolvedReference> resolvedURL;
    std::vector<HTMLAttribute> attributes;
    EvidenceReference evidence;

    QUIVERBED_FIELDS(MetadataOccurrence, kind, name, value, resolvedURL, attributes, evidence)
    bool operator==(const MetadataOccurrence&) const = default;
};

}  // namespace quiverbed
