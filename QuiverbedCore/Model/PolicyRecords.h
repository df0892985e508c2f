// Crawl and indexing conclusions per crawler, and the analyzer's findings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// The crawlers whose indexing and crawl permission every snapshot records, in this order.
inline constexpr std::array<std::string_view, 3> kCrawlerTokens = {"Googlebot", "OAI-SearchBot", "GPTBot"};

// One conclusion about one crawler in one dimension, so crawl permission and indexing for the same
// crawler are separate records and may differ.
struct PolicyEvidence {
    // The enumerator names are also the text toString returns and fromString accepts, so renaming
    // one changes that text.
    QUIVERBED_NESTED_ENUM(Dimension, robotsCrawlPermission, indexingDirective, observedHTTPAccess,
                          verifiedProviderAccess)
    QUIVERBED_NESTED_ENUM(Conclusion, unknown, allowed, disallowed, observed, unavailable)

    Dimension dimension = Dimension::indexingDirective;
    // Starts as unknown, so a record not yet filled in does not read as allowed.
    Conclusion conclusion = Conclusion::unknown;
    std::string profile;  // the crawler token, e.g. "Googlebot"
    AbsoluteURL origin;
    // Takes part in operator==: records that differ only in this time are unequal.
    std::optional<Timestamp> observedAt;
    std::vector<std::string> rawValues;
    // Absent and empty are distinct and compare unequal.
    std::optional<std::string> matchedRule;
    std::string explanation;
    std::vector<std::string> limitations;
    std::vector<EvidenceReference> evidence;

    QUIVERBED_FIELDS(PolicyEvidence, dimension, conclusion, profile, origin, observedAt, rawValues, matchedRule,
                     explanation, limitations, evidence)
    bool operator==(const PolicyEvidence&) const = default;
};

struct Finding {
    // Built-in comparison follows declaration order: information < review < warning < error.
    QUIVERBED_NESTED_ENUM(Severity, information, review, warning, error)

    std::string code;  // e.g. "metadata.title.missing"
    Severity severity = Severity::review;
    std::string explanation;
    std::vector<std::string> limitations;
    // A list, so one finding can point to several places; its order counts when findings are
    // compared.
    std::vector<EvidenceReference> evidence;

    QUIVERBED_FIELDS(Finding, code, severity, explanation, limitations, evidence)
    bool operator==(const Finding&) const = default;
};

}  // namespace quiverbed
