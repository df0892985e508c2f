// Reads a page's robots meta elements and X-Robots-Tag headers for one crawler token.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

// Only Google's semantics are interpreted ("googlebot" and "googlebot-news"); for any other token the
// directives are collected and the answer is unknown.
struct IndexingDirectives {
    struct Result {
        std::vector<std::string> rawValues;  // one line per robots meta, then per X-Robots-Tag header
        std::optional<bool> prohibitsIndexing;  // absent: unknown
        std::vector<EvidenceReference> evidence;  // one per raw value, same order
        std::string explanation;
        std::vector<std::string> limitations;

        QUIVERBED_FIELDS(Result, rawValues, prohibitsIndexing, evidence, explanation, limitations)
        bool operator==(const Result&) const = default;
    };

    // Pure and total: metadata is the snapshot's list (only robots items are read), headers the final
    // response's in stored order, token the crawler's user-agent token in any case and spacing.
    static Result interpret(const std::vector<MetadataOccurrence>& metadata, const std::vector<HTTPHeader>& headers,
                            std::string_view token);

    // Whether interpret() reads a header of this name: "X-Robots-Tag" in any case.
    static bool isRobotsHeaderName(std::string_view name);

    IndexingDirectives() = delete;
};

}  // namespace quiverbed
