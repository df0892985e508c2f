/*
 * Turns the way a robots.txt fetch ended into a crawl permission for each product token. observe()
 * first reduces a fetch result or fetch error to one case of the retrieval variant, plus the time
 * of the response if there is one. result() and results() then go through resultFor(), which
 * answers the user-triggered token at once and hands other tokens to the classify() overload for
 * the stored case. The parsed policy lives in a local of the calling method and is passed down by
 * reference, so the tokens of one results() call share it and the retrieval itself stays
 * unchanged.
 */
#include "QuiverbedCore/Robots/RobotsRetrieval.h"

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kUserTriggeredExplanation =
    "ChatGPT-User is a user-triggered fetcher; automatic crawl policy is not applicable.";
constexpr std::string_view kUserTriggeredLimitation = "No inference about actual user-triggered access is made.";
constexpr std::string_view kDownloadedExplanation =
    "Downloaded rules apply to the original robots.txt origin, including after redirects.";
constexpr std::string_view kManyRedirectsLimitation =
    "More than five redirects were followed; provider redirect limits can differ.";
// Prefix and suffix enclose the status, and the suffix closes the bracket the prefix opens: 404
// gives "robots.txt is unavailable (HTTP 404); RFC 9309 permits ...".
constexpr std::string_view kUnavailablePrefix = "robots.txt is unavailable (HTTP ";
constexpr std::string_view kUnavailableSuffix = "); RFC 9309 permits crawling without retrieved rules.";
constexpr std::string_view kUnavailableLimitation =
    "This fallback is not an observed Allow rule or evidence of provider access.";
constexpr std::string_view kNoUsableFilePrefix = "No usable robots.txt was retrieved (HTTP ";
constexpr std::string_view kNoUsableFileSuffix = "); automated crawling is paused conservatively.";
constexpr std::string_view kNoUsableFileLimitation = "Provider caching, retry history and network state are unknown.";
constexpr std::string_view kUnreachablePrefix = "robots.txt was unreachable: ";
constexpr std::string_view kUnreachableSuffix = " Automated crawling is paused.";
constexpr std::string_view kUnreachableLimitation =
    "RFC 9309 requires a conservative disallow fallback; this does not prove a site's policy disallows this URL.";
constexpr std::string_view kRedirectLimitPrefix = "robots.txt was not reached after ";
constexpr std::string_view kRedirectLimitSuffix = " redirects.";
constexpr std::string_view kRedirectLimitLimitation =
    "No downloaded policy is available. RFC 9309 recommends following at least five redirects, including across "
    "authorities.";
constexpr std::string_view kNotFetchedExplanation = "robots.txt has not been fetched.";

// RFC 9309 section 2.3.1.2: crawlers should follow at least five consecutive redirects.
constexpr std::int64_t kNotedRedirectCount = 5;

std::string text(std::string_view prefix, std::int64_t number, std::string_view suffix) {
    return std::string(prefix) + std::to_string(number) + std::string(suffix);
}

// `parsed` holds the file once it has been parsed, for the next token.
RobotsRetrieval::Result classify(const RobotsRetrieval::HTTP& http, std::string_view url, std::string_view productToken,
                                 bool googleToken, std::optional<RobotsPolicy>& parsed) {
    RobotsRetrieval::Result result;
    // RFC 9309 section 2.3.1.1 (successful access), 2.3.1.3 ("unavailable": 4xx, crawl anything) and 2.3.1.4
    // ("unreachable": 5xx, assume complete disallow). A 429 for a Google token is a deviation from section 2.3.1.3,
    // kept because Google's crawlers behave so: they take it for a server error, and pause.
    if (http.status >= 200 && http.status <= 299 && http.text) {
        // The first token to get here pays for the parse and later ones reuse it. A `parsed` that
        // is already filled must therefore come from this same `http.text`.
        if (!parsed) parsed = RobotsPolicy::parse(*http.text);
        result.policy = parsed->evaluate(url, productToken);
        // An undecided evaluation counts as not allowed, so it gives false here rather than an
        // absent value; `policy` still tells the two apart through evaluationComplete.
        result.allowedForAutomatedCrawl = result.policy->allowed;
        result.explanation = kDownloadedExplanation;
        // Exactly five redirects add no note; the sixth does.
        if (http.redirectCount > kNotedRedirectCount) result.limitations.emplace_back(kManyRedirectsLimitation);
    } else if (http.status >= 400 && http.status <= 499 && !(http.status == 429 && googleToken)) {
        result.allowedForAutomatedCrawl = true;
        result.explanation = text(kUnavailablePrefix, http.status, kUnavailableSuffix);
        result.limitations.emplace_back(kUnavailableLimitation);
    } else {
        // Takes what the branches above leave over: 5xx, 3xx, a status of 0, a 2xx without a body,
        // and 429 for a Google token.
        result.allowedForAutomatedCrawl = false;
        result.explanation = text(kNoUsableFilePrefix, http.status, kNoUsableFileSuffix);
        result.limitations.emplace_back(kNoUsableFileLimitation);
    }
    return result;
}

// RFC 9309 section 2.3.1.4: a network error leaves the file unreachable.
RobotsRetrieval::Result classify(const RobotsRetrieval::NetworkFailure& failure) {
    RobotsRetrieval::Result result;
    result.allowedForAutomatedCrawl = false;
    // Error messages often end in a full stop of their own; the sentence must not end in two.
    result.explanation = std::string(kUnreachablePrefix) + failure.description;
    // "timed out" and "timed out." both end up as "robots.txt was unreachable: timed out.
    // Automated crawling is paused."
    if (!failure.description.ends_with('.')) result.explanation += '.';
    result.explanation += kUnreachableSuffix;
    result.limitations.emplace_back(kUnreachableLimitation);
    return result;
}

// The permission stays absent here, unlike after a network failure, which sets it to false.
RobotsRetrieval::Result classify(const RobotsRetrieval::RedirectLimitExceeded& exceeded) {
    RobotsRetrieval::Result result;
    result.explanation = text(kRedirectLimitPrefix, exceeded.count, kRedirectLimitSuffix);
    result.limitations.emplace_back(kRedirectLimitLimitation);
    return result;
}

RobotsRetrieval::Result classify(const RobotsRetrieval::NotFetched&) {
    RobotsRetrieval::Result result;
    result.explanation = kNotFetchedExplanation;
    return result;
}

std::int64_t redirectCountOf(const ResponseProvenance& provenance) {
    return static_cast<std::int64_t>(provenance.redirects.size());
}

// A response without a usable body: its status still says what it is.
RobotsRetrievalObservation statusOnly(const ResponseProvenance& provenance) {
    // With no text, a 2xx status cannot reach the parsing branch of classify() and pauses
    // crawling, while a 4xx is classified just as it would be with a body.
    return {RobotsRetrieval::http(provenance.status.value_or(0), std::nullopt, redirectCountOf(provenance)),
            provenance.fetchedAt};
}

// A response without a recorded status does not count as a client error.
bool isClientError(const ResponseProvenance& provenance) {
    return provenance.status && *provenance.status >= 400 && *provenance.status <= 499;
}

}  // namespace

RobotsRetrievalObservation RobotsRetrieval::observe(const FetchResult& result) {
    const auto& provenance = result.provenance;
    // The body is passed on whatever the status; classify() reads it only for a 2xx.
    return {http(provenance.status.value_or(0), result.source.decodedHTML, redirectCountOf(provenance)),
            provenance.fetchedAt};
}

RobotsRetrievalObservation RobotsRetrieval::observe(const HTTPFetchError& error) {
    using Kind = HTTPFetchError::Kind;
    const ResponseProvenance* provenance = error.provenance();
    if (provenance) {
        switch (error.kind()) {
            case Kind::redirectLimit:
                // No observation time is given, although the provenance is at hand, because the
                // robots.txt response itself was not reached.
                return {redirectLimitExceeded(redirectCountOf(*provenance)), std::nullopt};
            case Kind::unsupportedContentType:
                // The status decides alone: 404 still permits crawling, while 200 with an
                // unsupported type counts as no usable file.
                return statusOnly(*provenance);
            case Kind::responseTooLarge:
            case Kind::unsupportedEncoding:
            case Kind::invalidEncoding:
                // A 4xx answer means "no rules" whatever its body holds; an oversized or undecodable error
                // page must not turn it into an unreachable file that pauses crawling.
                if (isClientError(*provenance)) return statusOnly(*provenance);
                break;
            default:
                break;
        }
    }
    // Reached by errors without provenance, by oversized or undecodable bodies outside 4xx, and by
    // the kinds the switch does not name.
    return {networkFailure(error.message()), std::nullopt};
}

namespace {

RobotsRetrieval::Result resultFor(const RobotsRetrieval& retrieval, std::string_view url,
                                  std::string_view productToken, std::optional<RobotsPolicy>& parsed) {
    using Result = RobotsRetrieval::Result;
    // Both token checks below compare against lower-case text; the policy evaluation still
    // receives the token as the caller wrote it.
    const auto token = toLowercase(productToken);
    // Checked before the retrieval is looked at, so this token gets the same answer even when
    // nothing was fetched. Its permission is absent, neither true nor false.
    if (token == kUserTriggeredToken) {
        return Result{std::nullopt, std::nullopt, std::string(kUserTriggeredExplanation),
                      {std::string(kUserTriggeredLimitation)}};
    }
    const bool googleToken = RobotsPolicy::isGoogleToken(token);
    // The lambda's parameter hides the outer `retrieval` and is the stored case itself. Only the
    // HTTP case depends on the token, so a new case in the variant needs a one-argument classify()
    // overload to compile.
    return std::visit(
        [&](const auto& retrieval) {
            using Case = std::decay_t<decltype(retrieval)>;
            if constexpr (std::is_same_v<Case, RobotsRetrieval::HTTP>) {
                return classify(retrieval, url, productToken, googleToken, parsed);
            } else {
                return classify(retrieval);
            }
        },
        retrieval.value);
}

}  // namespace

RobotsRetrieval::Result RobotsRetrieval::result(std::string_view url, std::string_view productToken) const {
    // Starts empty on each call, so repeated calls parse the file again; results() avoids that for
    // several tokens.
    std::optional<RobotsPolicy> parsed;
    return resultFor(*this, url, productToken, parsed);
}

std::vector<RobotsRetrieval::Result> RobotsRetrieval::results(std::string_view url,
                                                              std::span<const std::string_view> productTokens) const {
    std::optional<RobotsPolicy> parsed;
    std::vector<Result> results;
    results.reserve(productTokens.size());
    // One result per token, in the order given, with repeated tokens answered again; an empty span
    // gives an empty vector.
    for (auto token : productTokens) results.push_back(resultFor(*this, url, token, parsed));
    return results;
}

}  // namespace quiverbed
