// One Lighthouse audit through the PageSpeed Insights service: the public-URL test, the request, the
// transfer and the reading of the answer into a report or an error.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Quiverleaf/Model/Lighthouse/LighthouseClientError.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseReport.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

class LighthouseClient {
public:
    // The categories of every audit, in report order; one "category" item of the request each.
    static constexpr std::array<std::string_view, 4> categoryIDs = {"performance", "accessibility", "best-practices",
                                                                     "seo"};
    // The Lighthouse audits read as key metrics, in report order.
    static constexpr std::array<std::string_view, 7> metricIDs = {
        "first-contentful-paint", "largest-contentful-paint", "speed-index",           "total-blocking-time",
        "cumulative-layout-shift", "interactive",             "server-response-time",
    };
    // The largest answer body accepted, while it is read and before it is parsed.
    static constexpr std::size_t kMaximumAnswerBytes = 12'582'912;

    // The report of a successful answer's body (status 200). Throws the unsafeURL, responseTooLarge,
    // invalidReport or runtimeError error and keeps nothing of a failed answer.
    static LighthouseReport parseReport(std::string_view data, const quiverbed::AbsoluteURL& requestedURL,
                                        LighthouseDevice device,
                                        quiverbed::Timestamp fetchedAt = std::chrono::system_clock::now());

    // Returns when the URL names a public HTTP or HTTPS website; otherwise throws the unsafeURL error. Local
    // and single-label names, private and special-purpose addresses and credentials are refused.
    static void validatePublicURL(const quiverbed::AbsoluteURL& url);

    // The error for a failed answer (any status but 200), from its status and, for 400, 401 and 403, the
    // reasons its error body gives. Nothing of the body is kept or shown.
    static LighthouseClientError error(std::int64_t status, std::string_view body);
};

}  // namespace quiverleaf
