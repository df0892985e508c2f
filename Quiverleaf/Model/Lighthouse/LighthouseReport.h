// The result of one Lighthouse audit: plain values, kept only in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

// The audit's strategy; the raw value is the request's "strategy" and the report's device text.
QUIVERBED_ENUM(LighthouseDevice, desktop, mobile)

// A score as a whole percent (halves away from zero), in plain digits whatever the locale: 0.875 gives "88".
std::string scorePercent(double score);

struct LighthouseCategory {
    std::string id;                // the fixed category id it was read under
    std::string name;              // the category's "title"
    std::optional<double> score;   // a fraction from 0 to 1, as sent; absent when the service sent null

    bool operator==(const LighthouseCategory&) const = default;
};

struct LighthouseMetric {
    std::string id;     // a metric audit id
    std::string name;   // that audit's "title"
    std::string value;  // its "displayValue", or else the text of its "numericValue"

    bool operator==(const LighthouseMetric&) const = default;
};

// An audit below full marks.
struct LighthouseAudit {
    std::string id;  // the audit's member name in the answer
    std::string title;
    std::string description;  // exactly as sent
    std::optional<double> score;  // in a parsed report always present, at least 0 and below 1
    std::optional<std::string> displayValue;

    bool operator==(const LighthouseAudit&) const = default;
};

struct LighthouseReport {
    quiverbed::AbsoluteURL requestedURL;  // as passed to the client, never the service's own URL
    std::optional<quiverbed::AbsoluteURL> finalURL;
    quiverbed::Timestamp fetchedAt;  // when the client received the successful answer
    std::optional<std::string> engineVersion;
    LighthouseDevice device = LighthouseDevice::desktop;  // as requested, not read from the answer
    std::vector<LighthouseCategory> categories;           // always the four of the category table, in its order
    std::vector<LighthouseMetric> metrics;                // those of the metric table the answer supplies
    std::vector<LighthouseAudit> audits;                  // ascending by id

    // A plain Markdown summary (no trailing newline); the same report always gives the same text.
    std::string markdown() const;
    // The summary behind fixed instructions for a language model that marks it as untrusted data.
    std::string fixPrompt() const;

    bool operator==(const LighthouseReport&) const = default;
};

}  // namespace quiverleaf
