// The result of checking a page's JSON-LD against the Schema.org vocabulary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

struct SchemaValidationLimits {
    std::int64_t maximumVisitedNodes = 0;  // over all blocks together
    std::int64_t maximumDepth = 0;         // a block's top value is at depth 0
    std::int64_t maximumIssues = 0;

    // The budgets every caller passes.
    static const SchemaValidationLimits standard;

    QUIVERBED_FIELDS(SchemaValidationLimits, maximumVisitedNodes, maximumDepth, maximumIssues)
    bool operator==(const SchemaValidationLimits&) const = default;
};

inline const SchemaValidationLimits SchemaValidationLimits::standard{50000, 64, 200};

struct SchemaValidationIssue {
    QUIVERBED_NESTED_ENUM(Severity, error, warning, advisory)

    std::string code;
    Severity severity = Severity::error;
    std::string blockID;
    std::string jsonPointer;  // RFC 6901; empty for the block as a whole
    std::optional<std::string> term;
    std::string message;
    std::vector<std::string> expectedTerms;

    SchemaValidationIssue() = default;
    // Sorts the expected terms, so callers may pass them in any order.
    SchemaValidationIssue(std::string code, Severity severity, std::string blockID, std::string jsonPointer,
                          std::optional<std::string> term, std::string message,
                          std::vector<std::string> expectedTerms);

    // blockID:jsonPointer:code:term, with an absent term as the empty text.
    std::string id() const;

    QUIVERBED_FIELDS(SchemaValidationIssue, code, severity, blockID, jsonPointer, term, message, expectedTerms)
    bool operator==(const SchemaValidationIssue&) const = default;
};

struct SchemaValidationReport {
    QUIVERBED_NESTED_ENUM(Status, noIssuesFound, issuesFound, partial, notChecked)

    std::string vocabularyVersion;
    Status status = Status::notChecked;
    std::int64_t checkedEntityCount = 0;
    std::int64_t checkedTermCount = 0;
    std::vector<SchemaValidationIssue> issues;
    std::vector<std::string> limitations;

    QUIVERBED_FIELDS(SchemaValidationReport, vocabularyVersion, status, checkedEntityCount, checkedTermCount, issues,
                     limitations)
    bool operator==(const SchemaValidationReport&) const = default;
};

}  // namespace quiverbed
