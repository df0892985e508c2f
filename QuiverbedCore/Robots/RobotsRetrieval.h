// How a robots.txt fetch ended, and the crawl permission that outcome gives one crawler (RFC 9309 access rules).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Robots/RobotsPolicy.h"
#include "QuiverbedCore/Model/Timestamp.h"

namespace quiverbed {

struct RobotsRetrievalObservation;

struct RobotsRetrieval {
    // A response was received.
    struct HTTP {
        std::int64_t status = 0;          // 0 when the fetch recorded none
        std::optional<std::string> text;  // the decoded body, when it was usable
        std::int64_t redirectCount = 0;
    };
    // No response: the transport error's description.
    struct NetworkFailure {
        std::string description;
    };
    // The fetch gave up after following `count` redirects.
    struct RedirectLimitExceeded {
        std::int64_t count = 0;
    };
    struct NotFetched {};

    // The crawl permission for one token.
    struct Result {
        std::optional<RobotsPolicy::Result> policy;    // only for a 2xx response with a body
        std::optional<bool> allowedForAutomatedCrawl;  // absent when no conclusion can be drawn
        std::string explanation;
        std::vector<std::string> limitations;  // what the classification does not establish

        QUIVERBED_FIELDS(Result, policy, allowedForAutomatedCrawl, explanation, limitations)
        bool operator==(const Result&) const = default;
    };

    std::variant<HTTP, NetworkFailure, RedirectLimitExceeded, NotFetched> value = NotFetched{};

    static RobotsRetrieval http(std::int64_t status, std::optional<std::string> text, std::int64_t redirectCount) {
        return {HTTP{status, std::move(text), redirectCount}};
    }
    static RobotsRetrieval networkFailure(std::string description) { return {NetworkFailure{std::move(description)}}; }
    static RobotsRetrieval redirectLimitExceeded(std::int64_t count) { return {RedirectLimitExceeded{count}}; }
    static RobotsRetrieval notFetched() { return {NotFetched{}}; }

    // What a finished robots.txt fetch amounts to. A cancelled fetch is not classified: the caller ends there.
    static RobotsRetrievalObservation observe(const FetchResult& result);
    static RobotsRetrievalObservation observe(const HTTPFetchError& error);

    // `url` is the page URL (not the robots.txt URL); `productToken` a crawler token such as "GPTBot".
    Result result(std::string_view url, std::string_view productToken) const;

    // result() for each token in turn, with the downloaded file parsed once for all of them.
    std::vector<Result> results(std::string_view url, std::span<const std::string_view> productTokens) const;
};

// A retrieval, and when the robots.txt response behind it was observed (absent when none was).
struct RobotsRetrievalObservation {
    RobotsRetrieval retrieval;
    std::optional<Timestamp> observedAt;
};

}  // namespace quiverbed
