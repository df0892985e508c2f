// One Lighthouse audit through the PageSpeed Insights service: the public-URL test, the request, the
// transfer and the reading of the answer into a report or an error.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Quiverleaf/Model/Lighthouse/LighthouseClientError.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseReport.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

// The raw body and status of the one answer a transport received, whatever the status.
struct LighthouseAnswer {
    std::string body;
    std::int64_t status = 0;

    bool operator==(const LighthouseAnswer&) const = default;
};

// Sends one request URL and waits for the answer; callable from any thread. Throws quiverbed::CancellationError
// once the stop token is triggered, the invalidAPIEndpoint or responseTooLarge client error, or any error that
// describes the transport's failure (LighthouseTransportError for the default one).
using LighthouseTransport = std::function<LighthouseAnswer(const std::string& requestURL, std::stop_token)>;

// How the default transport reaches the service. Only tests change these, to answer from a loopback server
// under a throwaway certificate authority; nothing a user enters reaches them.
struct LighthouseTransportSettings {
    std::optional<std::string> certificateAuthorityFile;  // trusted instead of the system's authorities
    std::optional<std::uint16_t> loopbackPort;            // the service host's connections go to 127.0.0.1 here
    std::chrono::milliseconds timeout{120'000};           // for the whole transfer
};

class LighthouseClient {
public:
    static constexpr std::string_view kServiceHost = "www.googleapis.com";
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

    explicit LighthouseClient(LighthouseTransport transport = defaultTransport) : transport(std::move(transport)) {}

    // One audit of a public page URL. Blocks the calling thread until the report is read; throws a
    // LighthouseClientError, or quiverbed::CancellationError once the stop token is triggered. Keeps no state,
    // so any number of audits may run at once. An empty or absent key is not sent; no key is built in.
    LighthouseReport run(const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                         const std::optional<std::string>& apiKey, std::stop_token stopToken = {}) const;

    // The service's runPagespeed address, without a query.
    static const std::string& endpoint();

    // The request URL of an audit: the endpoint with the page URL, the strategy, the four categories and the
    // key when one is given, each name and value escaped so that only unreserved characters stay as they are.
    // Throws the invalidAPIEndpoint error when the endpoint is not the service's over HTTPS.
    static std::string requestURL(const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                                  const std::optional<std::string>& apiKey);

    // A locked-down HTTPS GET of the service only: no cookies, credentials, cache or redirects, TLS verified,
    // at most kMaximumAnswerBytes of body and two minutes.
    static LighthouseAnswer defaultTransport(const std::string& requestURL, std::stop_token stopToken);
    // The default transport under other settings (tests).
    static LighthouseTransport configuredTransport(LighthouseTransportSettings settings);

    LighthouseTransport transport;
};

}  // namespace quiverleaf
