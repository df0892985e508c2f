// The copyable fix prompt: fixed instructions for an LLM of the user's choosing, closed by a fenced JSON
// evidence packet that summarises one inspection within fixed caps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "QuiverbedCore/Review/ReviewIssue.h"

namespace quiverbed {

// Pure functions of their arguments: no state, any thread. Nothing here fails.
struct FixPromptBuilder {
    // List caps. Cut silently; the packet's fixed limits texts say so.
    static constexpr std::size_t kMaximumDiagnosticLines = 16;
    static constexpr std::size_t kMaximumCoverageLines = 16;
    static constexpr std::size_t kMaximumMetadataLines = 20;
    static constexpr std::size_t kMaximumExamplesPerIssue = 3;
    static constexpr std::size_t kMaximumLimitationsPerCoverageLine = 3;
    static constexpr std::size_t kMaximumMatchedRules = 3;

    // Text cuts, in user-perceived characters (extended grapheme clusters); nothing marks a cut.
    static constexpr std::size_t kMaximumCodeCharacters = 100;
    static constexpr std::size_t kMaximumMessageCharacters = 600;
    static constexpr std::size_t kMaximumNameCharacters = 100;
    static constexpr std::size_t kMaximumValueCharacters = 600;
    static constexpr std::size_t kMaximumLimitationCharacters = 400;
    static constexpr std::size_t kMaximumObservationCharacters = 1200;
    static constexpr std::size_t kMaximumImageSourceCharacters = 500;
    static constexpr std::size_t kMaximumAltCharacters = 300;
    static constexpr std::size_t kMaximumJSONLDCharacters = 1600;
    static constexpr std::size_t kMaximumAnchorTextCharacters = 300;
    static constexpr std::size_t kMaximumHrefCharacters = 500;
    static constexpr std::size_t kMaximumBlockTextCharacters = 700;
    static constexpr std::size_t kMaximumMatchedRulesCharacters = 600;

    // One review issue as the packet carries it (its category is left out).
    struct Issue {
        std::string id;
        std::string priority;
        std::string title;
        std::string observation;
        std::string whyItMatters;
        std::string suggestedChange;
        std::string validation;
        bool requiresIntentConfirmation = false;
        std::vector<std::string> examples;

        QUIVERBED_FIELDS(Issue, id, priority, title, observation, whyItMatters, suggestedChange, validation,
                         requiresIntentConfirmation, examples)
        bool operator==(const Issue&) const = default;
    };

    // Only ever encoded. Holds no raw HTML, cookies, request headers or user agent.
    struct EvidencePacket {
        std::string requestedURL;
        std::string finalURL;
        std::string inspectedAt;  // whole seconds, UTC
        std::string requestProfile;  // the profile's name only
        std::optional<std::int64_t> httpStatus;
        std::string scope;
        std::string sourceCompleteness;
        std::vector<std::string> extractionDiagnostics;
        std::vector<std::string> coverageLimits;
        std::vector<std::string> metadata;
        std::vector<Issue> issues;  // every given issue, in the given order
        std::vector<std::string> limits;

        QUIVERBED_FIELDS(EvidencePacket, requestedURL, finalURL, inspectedAt, requestProfile, httpStatus, scope,
                         sourceCompleteness, extractionDiagnostics, coverageLimits, metadata, issues, limits)
        bool operator==(const EvidencePacket&) const = default;
    };

    // The whole prompt; never empty, never ends with a line feed. Packs exactly the issues given, in their
    // order: the review is never run here. A rendered-DOM capture given the response of its original has that
    // response's status, and its issues' header evidence reads that response's headers.
    static std::string prompt(const PageSnapshot& snapshot, const std::vector<ReviewIssue>& issues,
                              const OriginalResponse* original = nullptr);

    static EvidencePacket makePacket(const PageSnapshot& snapshot, const std::vector<ReviewIssue>& issues,
                                     const OriginalResponse* original = nullptr);

    // Pretty-printed JSON with sorted keys; "{}" should the writer fail.
    static std::string packetText(const EvidencePacket& packet);

    // "<capability>: <state>", then " · " and the first limitations, each cut.
    static std::string coverageLine(const Coverage& row);

    // One text for each of the first references of an issue's evidence, in order.
    static std::vector<std::string> evidenceExamples(const std::vector<EvidenceReference>& evidence,
                                                     const PageSnapshot& snapshot,
                                                     const OriginalResponse* original = nullptr);

    // Backticks long enough that no run inside the text can close the block early: at least three, and
    // one more than the longest run of backtick characters (whole grapheme clusters) in the text.
    static std::string fence(std::string_view text);
};

}  // namespace quiverbed
