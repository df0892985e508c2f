// One prioritised, evidence-backed suggestion derived from a page snapshot.
#pragma once

#include <string>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct ReviewIssue {
    // Declaration order is the rank: high first. No ordering operator is meant beyond that.
    QUIVERBED_NESTED_ENUM(Priority, high, medium, review)

    std::string id;        // the rule's identifier, also the issue's identity
    Priority priority = Priority::review;
    std::string category;  // short group label, e.g. "Page title"
    std::string title;
    std::string observation;
    std::string whyItMatters;
    std::string recommendation;
    std::string validation;
    // The observed state may be the owner's own access or indexing choice: confirm before changing it.
    bool requiresIntentConfirmation = false;
    std::vector<EvidenceReference> evidence;  // no duplicates, in order of first occurrence; may be empty

    // The references in order of first occurrence, each once. An empty list stays empty.
    static std::vector<EvidenceReference> deduplicatedEvidence(const std::vector<EvidenceReference>& evidence);

    // Stable: by priority rank, then by id in NFC scalar order; equal keys keep their order.
    static void sort(std::vector<ReviewIssue>& issues);

    QUIVERBED_FIELDS(ReviewIssue, id, priority, category, title, observation, whyItMatters, recommendation,
                     validation, requiresIntentConfirmation, evidence)
    bool operator==(const ReviewIssue&) const = default;
};

}  // namespace quiverbed
