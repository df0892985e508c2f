/*
 * Checks how the outcome of fetching robots.txt turns into a crawl permission, an explanation and
 * a list of limitations for each user-agent token. One table builds retrievals directly from a
 * status, a text and a redirect count. A second passes fetch results and fetch errors through
 * observe, and also checks whether a time of observation comes out. The last tests run a real
 * fetcher against a local server and send its outcome the same way. In both tables, summary
 * reduces a result to an Expected, which is compared as a whole, so any change of wording in an
 * explanation fails here.
 */
#include "QuiverbedCore/Robots/RobotsRetrieval.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "Support/LocalHTTPServer.h"

namespace quiverbed {
namespace RobotsRetrievalTests {

// Lies under /private on purpose, so that the "*" group of kRules and the GPTBot group give
// opposite answers. With a path outside /private, the expected differences between the tokens
// would vanish.
const std::string kPageURL = "https://example.com/private/page";
// The order matters: both parameterised tests pair kTokens[i] with expected[i].
const std::array<std::string, 3> kTokens = {"Googlebot", "OAI-SearchBot", "GPTBot"};

const std::string kDownloaded = "Downloaded rules apply to the original robots.txt origin, including after redirects.";
// Expected after six redirects but not after five, so a count of exactly five is still within the
// bound.
const std::string kManyRedirects = "More than five redirects were followed; provider redirect limits can differ.";
const std::string kUnavailableLimitation = "This fallback is not an observed Allow rule or evidence of provider access.";
const std::string kNoUsableLimitation = "Provider caching, retry history and network state are unknown.";
const std::string kUnreachableLimitation =
    "RFC 9309 requires a conservative disallow fallback; this does not prove a site's policy disallows this URL.";
const std::string kRedirectLimitLimitation =
    "No downloaded policy is available. RFC 9309 recommends following at least five redirects, including across "
    "authorities.";

// Expected explanation for a 4xx status, which goes with permission true. The one exception in the
// tables is 429 for Googlebot, which gets noUsable instead.
std::string unavailable(int status) {
    return "robots.txt is unavailable (HTTP " + std::to_string(status) +
           "); RFC 9309 permits crawling without retrieved rules.";
}
// Expected explanation when a status arrived but gave nothing to evaluate: 5xx, a final 3xx, a
// status below 200, or a 200 without usable text. The permission is then false.
std::string noUsable(int status) {
    return "No usable robots.txt was retrieved (HTTP " + std::to_string(status) +
           "); automated crawling is paused conservatively.";
}
// The sentence must bring its own full stop, because only a space is put after it. "The request
// failed: Timeout was reached." becomes "robots.txt was unreachable: The request failed: Timeout
// was reached. Automated crawling is paused."
std::string unreachable(const std::string& sentence) {
    return "robots.txt was unreachable: " + sentence + " Automated crawling is paused.";
}

// Googlebot and OAI-SearchBot fall back to "*", which keeps them out of /private; GPTBot may go anywhere.
const std::string kRules = "User-agent: *\nDisallow: /private\n\nUser-agent: GPTBot\nAllow: /\n";

// What one token should get: the permission, and whether downloaded rules were evaluated (and to what).
struct Expected {
    // Absent means that no conclusion was reached, which is a different outcome from false and
    // must not compare equal to it.
    std::optional<bool> permission;
    std::string explanation;
    std::vector<std::string> limitations;
    std::optional<std::string> matchedRule = std::nullopt;
    // Separates two cases that both leave matchedRule absent: rules were evaluated but none
    // matched, and no rules were evaluated at all.
    bool evaluated = false;

    // Being defaulted, the comparison takes in every field, including ones added later.
    bool operator==(const Expected&) const = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ with this. It must stay in the namespace of
// Expected to be found by argument-dependent lookup. The rule appears only after an evaluation,
// with "none" standing for no matching rule.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    out << "{permission: " << (e.permission ? (*e.permission ? "true" : "false") : "absent") << ", explanation: \""
        << e.explanation << "\", limitations: [";
    for (const auto& limitation : e.limitations) out << "\"" << limitation << "\" ";
    out << "]";
    if (e.evaluated) out << ", rule: " << e.matchedRule.value_or("none");
    return out << "}";
}

// The policy must agree with the permission whenever rules were evaluated.
Expected summary(const RobotsRetrieval::Result& result) {
    Expected e{result.allowedForAutomatedCrawl, result.explanation, result.limitations};
    if (result.policy) {
        e.evaluated = true;
        e.matchedRule = result.policy->matchedRule;
        // This has to be an EXPECT: the ASSERT macros return without a value, which does not
        // compile in a function that returns an Expected. Wrapping the policy's bool in an
        // optional makes an absent permission fail the check too.
        EXPECT_EQ(result.allowedForAutomatedCrawl, std::optional<bool>(result.policy->allowed));
    }
    return e;
}

// Expected result once downloaded rules have been evaluated. The braces fill Expected in the order
// of its fields, so reordering those fields means changing this line.
Expected evaluated(bool permission, std::optional<std::string> rule, std::vector<std::string> limitations = {}) {
    return {permission, kDownloaded, std::move(limitations), std::move(rule), true};
}

// For outcomes that do not depend on the token, such as a 404 or a network failure.
std::array<Expected, 3> same(const Expected& e) { return {e, e, e}; }

// Permissions from the rules above for kPageURL: Googlebot and OAI-SearchBot kept out, GPTBot allowed.
std::array<Expected, 3> rulesApplied(std::vector<std::string> limitations = {}) {
    // The limitations are copied into each call. evaluated moves from its own parameter, so moving
    // the list here would leave it empty for the entries that follow.
    return {evaluated(false, "Disallow: /private", limitations), evaluated(false, "Disallow: /private", limitations),
            evaluated(true, "Allow: /", limitations)};
}

// --- Classification of a retrieval ------------------------------------------------------------------------
// RFC 9309 section 2.3.1: successful access (2.3.1.1), redirects (2.3.1.2), "unavailable" 4xx (2.3.1.3),
// "unreachable" 5xx and network errors (2.3.1.4).

struct RetrievalCase {
    // Becomes the last part of the test name, so it must be unique within the table and hold only
    // characters GoogleTest accepts in a name: letters, digits and underscores.
    std::string name;
    RobotsRetrieval retrieval;
    std::array<Expected, 3> expected;  // Googlebot, OAI-SearchBot, GPTBot
};

// GoogleTest prints the parameter of a failing test. The name is enough to find the row, and
// without this operator the output would be a dump of raw bytes.
std::ostream& operator<<(std::ostream& out, const RetrievalCase& c) { return out << c.name; }

class RetrievalCases : public ::testing::TestWithParam<RetrievalCase> {};

// Runs each row twice, once through results with all tokens and once through result with a single
// token, so that the two entry points cannot drift apart.
TEST_P(RetrievalCases, ForTheThreeTokens) {
    const auto& c = GetParam();
    // All tokens at once (one parse) give what each token gives alone.
    const std::array<std::string_view, 4> tokens = {kTokens[0], kTokens[1], kTokens[2], "ChatGPT-User"};
    const auto together = c.retrieval.results(kPageURL, tokens);
    // An ASSERT, because the loop below indexes together by the positions in tokens and would read
    // past its end if it were shorter.
    ASSERT_EQ(together.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto alone = c.retrieval.result(kPageURL, tokens[i]);
        // ChatGPT-User is the fourth token and has no entry in expected. It is checked only for
        // agreement between the two calls; UserTriggeredFetcherIsNeverClassified covers its
        // content.
        if (i < kTokens.size()) {
            EXPECT_EQ(summary(alone), c.expected[i]) << tokens[i];
        }
        EXPECT_EQ(together[i], alone) << tokens[i];
    }
}

// The statuses sit near the edges of each class: 200 and 299 with text are evaluated, 199 and 301
// are not even though they carry text, 400 already counts as unavailable, and 500 pauses crawling.
// Text alone is therefore not enough, and neither is a 200 without it. Redirect counts 5 and 6 sit
// on either side of the extra limitation. Full names read like
// RobotsRetrieval/RetrievalCases.ForTheThreeTokens/NotFound.
INSTANTIATE_TEST_SUITE_P(
    RobotsRetrieval, RetrievalCases,
    ::testing::Values(
        RetrievalCase{"Downloaded", RobotsRetrieval::http(200, kRules, 0), rulesApplied()},
        RetrievalCase{"DownloadedAfterFiveRedirects", RobotsRetrieval::http(299, kRules, 5), rulesApplied()},
        RetrievalCase{"DownloadedAfterSixRedirects", RobotsRetrieval::http(204, kRules, 6),
                      rulesApplied({kManyRedirects})},
        RetrievalCase{"EmptyFileAllowsEverything", RobotsRetrieval::http(200, "", 0),
                      same(evaluated(true, std::nullopt))},
        RetrievalCase{"OkWithoutText", RobotsRetrieval::http(200, std::nullopt, 0),
                      same({false, noUsable(200), {kNoUsableLimitation}})},
        RetrievalCase{"NotFound", RobotsRetrieval::http(404, std::nullopt, 0),
                      same({true, unavailable(404), {kUnavailableLimitation}})},
        // The 4xx rule holds even when the error page came with a text that reads like rules.
        RetrievalCase{"GoneWithText", RobotsRetrieval::http(410, "User-agent: *\nDisallow: /\n", 2),
                      same({true, unavailable(410), {kUnavailableLimitation}})},
        RetrievalCase{"BadRequest", RobotsRetrieval::http(400, std::nullopt, 0),
                      same({true, unavailable(400), {kUnavailableLimitation}})},
        RetrievalCase{"TooManyRequestsPausesGoogleOnly", RobotsRetrieval::http(429, std::nullopt, 0),
                      {Expected{false, noUsable(429), {kNoUsableLimitation}},
                       Expected{true, unavailable(429), {kUnavailableLimitation}},
                       Expected{true, unavailable(429), {kUnavailableLimitation}}}},
        RetrievalCase{"ServerError", RobotsRetrieval::http(500, std::nullopt, 0),
                      same({false, noUsable(500), {kNoUsableLimitation}})},
        RetrievalCase{"ServerErrorWithText", RobotsRetrieval::http(503, "User-agent: *\nAllow: /\n", 0),
                      same({false, noUsable(503), {kNoUsableLimitation}})},
        RetrievalCase{"RedirectNotFollowed", RobotsRetrieval::http(301, "moved", 0),
                      same({false, noUsable(301), {kNoUsableLimitation}})},
        RetrievalCase{"InformationalStatus", RobotsRetrieval::http(199, kRules, 0),
                      same({false, noUsable(199), {kNoUsableLimitation}})},
        RetrievalCase{"MissingStatus", RobotsRetrieval::http(0, std::nullopt, 0),
                      same({false, noUsable(0), {kNoUsableLimitation}})},
        RetrievalCase{"NetworkFailure",
                      RobotsRetrieval::networkFailure("The request failed: Couldn't connect to server"),
                      same({false, unreachable("The request failed: Couldn't connect to server."),
                            {kUnreachableLimitation}})},
        // A description that already ends its sentence gets no second full stop.
        RetrievalCase{"NetworkFailureEndingInAFullStop",
                      RobotsRetrieval::networkFailure("The server did not return an HTTP response."),
                      same({false, unreachable("The server did not return an HTTP response."),
                            {kUnreachableLimitation}})},
        RetrievalCase{"RedirectLimit", RobotsRetrieval::redirectLimitExceeded(5),
                      same({std::nullopt, "robots.txt was not reached after 5 redirects.",
                            {kRedirectLimitLimitation}})},
        RetrievalCase{"NotFetched", RobotsRetrieval::notFetched(),
                      same({std::nullopt, "robots.txt has not been fetched.", {}})}),
    [](const auto& info) { return info.param.name; });

// Compares whole results, so a default-constructed retrieval must give the same explanation and
// the same absent permission as notFetched.
TEST(RobotsRetrieval, DefaultIsNotFetched) {
    EXPECT_EQ(RobotsRetrieval{}.result(kPageURL, "GPTBot"), RobotsRetrieval::notFetched().result(kPageURL, "GPTBot"));
}

// A deviation from RFC 9309 section 2.3.1.3, which lets a crawler crawl anything after any 4xx: Google's crawlers
// take 429 for a server error and pause, and Google tokens are classified as they behave.
TEST(RobotsRetrievalDeviationFromRFC9309, GoogleTokenFamilyIsPausedBy429) {
    auto retrieval = RobotsRetrieval::http(429, std::nullopt, 0);
    // Comparing the optional with false fails when it is absent. EXPECT_FALSE on the optional
    // itself would test only whether it holds a value, and would reject a stored false.
    EXPECT_EQ(retrieval.result(kPageURL, "Googlebot-Image").allowedForAutomatedCrawl, false);
    EXPECT_EQ(retrieval.result(kPageURL, "googlebot").allowedForAutomatedCrawl, false);
    // The family is not a bare prefix match: "Googlebot-Image" and lower-case "googlebot" belong
    // to it, but "Googlebotx" does not and keeps the ordinary 4xx permission.
    EXPECT_EQ(retrieval.result(kPageURL, "Googlebotx").allowedForAutomatedCrawl, true);
}

TEST(RobotsRetrieval, UserTriggeredFetcherIsNeverClassified) {
    // The two absent values are the permission and the policy: no rules are evaluated for this
    // token, even when some were downloaded.
    const RobotsRetrieval::Result notApplicable{
        std::nullopt, std::nullopt,
        "ChatGPT-User is a user-triggered fetcher; automatic crawl policy is not applicable.",
        {"No inference about actual user-triggered access is made."}};
    // One retrieval of each kind: downloaded rules, unavailable, unreachable and not fetched. All
    // must give the same result, so the check on the token has to come before the state of the
    // retrieval is looked at.
    for (const auto& retrieval : {RobotsRetrieval::http(200, "User-agent: *\nDisallow: /\n", 0),
                                  RobotsRetrieval::http(404, std::nullopt, 0),
                                  RobotsRetrieval::networkFailure("x"), RobotsRetrieval::notFetched()}) {
        EXPECT_EQ(retrieval.result(kPageURL, "ChatGPT-User"), notApplicable);
        // The token is recognised whatever its case, and the explanation still spells it
        // "ChatGPT-User" rather than echoing the caller's spelling.
        EXPECT_EQ(retrieval.result(kPageURL, "CHATGPT-USER"), notApplicable);
    }
}

TEST(RobotsRetrieval, EvaluationHandsOnItsOwnLimitations) {
    // An incomplete evaluation never grants permission, and its limitations stay in the policy.
    auto invalidToken = RobotsRetrieval::http(200, kRules, 0).result(kPageURL, "GPTBot/1.0");
    // Stops the test here if there is no policy, since the lines below dereference it.
    ASSERT_TRUE(invalidToken.policy);
    EXPECT_FALSE(invalidToken.policy->evaluationComplete);
    EXPECT_EQ(invalidToken.allowedForAutomatedCrawl, false);
    // The result's own list is for remarks about the retrieval, such as too many redirects, and
    // this one had none. The trouble with the token is reported once, in the policy's list.
    EXPECT_TRUE(invalidToken.limitations.empty());
    EXPECT_EQ(invalidToken.policy->limitations.size(), 1u);

    // GPTBot may go anywhere under kRules, yet a page that is not an absolute URL still gets false
    // and not the group's Allow.
    auto page = RobotsRetrieval::http(200, kRules, 0).result("not a url", "GPTBot");
    EXPECT_EQ(page.allowedForAutomatedCrawl, false);
    EXPECT_EQ(page.policy->limitations, std::vector<std::string>{"Only absolute HTTP(S) URLs can be evaluated."});
}

TEST(RobotsRetrieval, ResultJSON) {
    auto withPolicy = RobotsRetrieval::http(200, kRules, 0).result(kPageURL, "GPTBot");
    auto json = encodeJSON(withPolicy);
    EXPECT_EQ(json["policy"]["matchedRule"], "Allow: /");
    EXPECT_EQ(json["allowedForAutomatedCrawl"], true);
    // The round trip must restore the nested policy as well, since the comparison covers the whole
    // result.
    EXPECT_EQ(decodeJSON<RobotsRetrieval::Result>(json), withPolicy);

    auto noConclusion = RobotsRetrieval::notFetched().result(kPageURL, "GPTBot");
    // Compared as text to show that an absent permission and policy are left out altogether and
    // not written as null, while an empty list of limitations is kept.
    EXPECT_EQ(writeJSON(encodeJSON(noConclusion), false),
              R"({"explanation":"robots.txt has not been fetched.","limitations":[]})");
}

// --- From a fetch outcome ---------------------------------------------------------------------------------

const Timestamp kObservedAt = Timestamp{} + std::chrono::hours{24 * 365 * 55};
const std::string kRobotsURL = "https://example.com/robots.txt";
// Both sentences already end with a full stop, as unreachable expects.
const std::string kTooLarge = "The response exceeded the size limit. A bounded prefix was retained as error evidence.";

// Builds the provenance that fetch results and errors carry. Without a status the content type is
// dropped too, whatever was passed, as in a request that never got a response.
ResponseProvenance provenance(std::optional<std::int64_t> status, const std::string& contentType, int redirects = 0) {
    std::vector<RedirectHop> hops;
    // With redirects = 2 this adds two 301 hops whose targets end in "?0" and "?1". The number of
    // hops is what matters: six bring the redirect limitation, and five appear in the redirect
    // limit's explanation.
    for (int i = 0; i < redirects; ++i) hops.push_back({kRobotsURL, kRobotsURL + "?" + std::to_string(i), 301, {}});
    return ResponseProvenance(ResponseProvenance::Origin::http, kRobotsURL, kRobotsURL, kObservedAt,
                              RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}}, status, {},
                              std::move(hops),
                              status ? std::optional<std::string>(contentType) : std::optional<std::string>());
}

FetchResult fetched(std::int64_t status, const std::string& text, int redirects = 0) {
    return {provenance(status, "text/plain", redirects), SourceCapture::fromHTML(text)};
}

// The body is only 100 bytes long, because observe is told of the excess by the type of the error
// and not by the size of the body.
HTTPFetchError tooLarge(std::int64_t status) {
    return HTTPFetchError(HTTPFetchError::ResponseTooLarge{provenance(status, "text/plain"), Bytes(100, 'x')});
}

struct FetchCase {
    std::string name;
    // Already computed when the table is built, so the test body only asks it about each token.
    RobotsRetrievalObservation observation;
    bool observed;  // whether a time of observation comes with it
    std::array<Expected, 3> expected;
};

std::ostream& operator<<(std::ostream& out, const FetchCase& c) { return out << c.name; }

class FetchCases : public ::testing::TestWithParam<FetchCase> {};

TEST_P(FetchCases, ForTheThreeTokens) {
    const auto& c = GetParam();
    // The time must equal the one in the provenance when the outcome was classified by its status,
    // and be absent when it was classified as unreachable or as a redirect limit, even though most
    // of those errors carry a provenance with a time.
    EXPECT_EQ(c.observation.observedAt, c.observed ? std::optional(kObservedAt) : std::nullopt);
    for (std::size_t i = 0; i < kTokens.size(); ++i) {
        EXPECT_EQ(summary(c.observation.retrieval.result(kPageURL, kTokens[i])), c.expected[i]) << kTokens[i];
    }
}

// The same body problem means different things by status. Too large with 404 is unavailable, but
// with 200 or 500 it is unreachable, so the 500 does not get the noUsable wording. An unsupported
// content type with 200 is noUsable and keeps its time. The 4xx rule covers problems with the body
// only: a transport failure after a 404 is still unreachable. For RedirectLimit, the "5" in the
// explanation agrees with the five hops in its provenance.
INSTANTIATE_TEST_SUITE_P(
    RobotsRetrieval, FetchCases,
    ::testing::Values(
        FetchCase{"OkWithBody", RobotsRetrieval::observe(fetched(200, kRules)), true, rulesApplied()},
        FetchCase{"OkAfterSixRedirects", RobotsRetrieval::observe(fetched(200, kRules, 6)), true,
                  rulesApplied({kManyRedirects})},
        FetchCase{"FinalRedirectResponse", RobotsRetrieval::observe(fetched(302, "moved")), true,
                  same({false, noUsable(302), {kNoUsableLimitation}})},
        FetchCase{"NotFoundAsText", RobotsRetrieval::observe(fetched(404, "not found")), true,
                  same({true, unavailable(404), {kUnavailableLimitation}})},
        FetchCase{"NotFoundServedAsHTML",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::UnsupportedContentType{
                      provenance(404, "text/html; charset=utf-8"), Bytes(10, 'x')})),
                  true, same({true, unavailable(404), {kUnavailableLimitation}})},
        FetchCase{"OkServedAsHTML",
                  RobotsRetrieval::observe(HTTPFetchError(
                      HTTPFetchError::UnsupportedContentType{provenance(200, "text/html"), Bytes(10, 'x')})),
                  true, same({false, noUsable(200), {kNoUsableLimitation}})},
        FetchCase{"TooManyRequests", RobotsRetrieval::observe(fetched(429, "slow down")), true,
                  {Expected{false, noUsable(429), {kNoUsableLimitation}},
                   Expected{true, unavailable(429), {kUnavailableLimitation}},
                   Expected{true, unavailable(429), {kUnavailableLimitation}}}},
        FetchCase{"ServiceUnavailable", RobotsRetrieval::observe(fetched(503, "later")), true,
                  same({false, noUsable(503), {kNoUsableLimitation}})},
        FetchCase{"OkTooLarge", RobotsRetrieval::observe(tooLarge(200)), false,
                  same({false, unreachable(kTooLarge), {kUnreachableLimitation}})},
        FetchCase{"ServerErrorTooLarge", RobotsRetrieval::observe(tooLarge(500)), false,
                  same({false, unreachable(kTooLarge), {kUnreachableLimitation}})},
        // A 4xx keeps its meaning whatever became of its body.
        FetchCase{"NotFoundTooLarge", RobotsRetrieval::observe(tooLarge(404)), true,
                  same({true, unavailable(404), {kUnavailableLimitation}})},
        FetchCase{"TooManyRequestsTooLarge", RobotsRetrieval::observe(tooLarge(429)), true,
                  {Expected{false, noUsable(429), {kNoUsableLimitation}},
                   Expected{true, unavailable(429), {kUnavailableLimitation}},
                   Expected{true, unavailable(429), {kUnavailableLimitation}}}},
        FetchCase{"ForbiddenUndecodable",
                  RobotsRetrieval::observe(HTTPFetchError(
                      HTTPFetchError::InvalidEncoding{provenance(403, "text/plain"), Bytes{0xFF}, "utf-8"})),
                  true, same({true, unavailable(403), {kUnavailableLimitation}})},
        FetchCase{"ForbiddenInUnsupportedEncoding",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::UnsupportedEncoding{
                      provenance(401, "text/plain; charset=koi8-r"), Bytes{0x41}, "koi8-r"})),
                  true, same({true, unavailable(401), {kUnavailableLimitation}})},
        FetchCase{"OkUndecodable",
                  RobotsRetrieval::observe(HTTPFetchError(
                      HTTPFetchError::InvalidEncoding{provenance(200, "text/plain"), Bytes{0xFF}, "utf-8"})),
                  false,
                  same({false, unreachable("The response could not be decoded as utf-8."), {kUnreachableLimitation}})},
        FetchCase{"OkInUnsupportedEncoding",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::UnsupportedEncoding{
                      provenance(200, "text/plain; charset=windows-1252"), Bytes{0x41}, "windows-1252"})),
                  false,
                  same({false, unreachable("The declared character encoding is unsupported: windows-1252."),
                        {kUnreachableLimitation}})},
        FetchCase{"RedirectLimit",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::RedirectLimit{provenance(301, "", 5)})),
                  false,
                  same({std::nullopt, "robots.txt was not reached after 5 redirects.", {kRedirectLimitLimitation}})},
        FetchCase{"UnsafeRedirect",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::UnsafeRedirect{provenance(302, "", 1)})),
                  false,
                  same({false, unreachable("The redirect destination is unsupported or contains credentials."),
                        {kUnreachableLimitation}})},
        FetchCase{"TransportFailure",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::TransportFailure{
                      provenance(std::nullopt, ""), {}, "Could not resolve host: nowhere.invalid"})),
                  false,
                  same({false, unreachable("The request failed: Could not resolve host: nowhere.invalid."),
                        {kUnreachableLimitation}})},
        FetchCase{"TransportFailureAfterAStatus",
                  RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::TransportFailure{
                      provenance(404, "text/plain"), Bytes(3, 'x'), "Timeout was reached"})),
                  false,
                  same({false, unreachable("The request failed: Timeout was reached."), {kUnreachableLimitation}})},
        FetchCase{"InvalidResponse", RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::InvalidResponse{})),
                  false,
                  same({false, unreachable("The server did not return an HTTP response."), {kUnreachableLimitation}})},
        FetchCase{"InvalidURL", RobotsRetrieval::observe(HTTPFetchError(HTTPFetchError::InvalidURL{})), false,
                  same({false, unreachable("Enter an HTTP or HTTPS URL without credentials."),
                        {kUnreachableLimitation}})}),
    [](const auto& info) { return info.param.name; });

// --- Through the fetcher ----------------------------------------------------------------------------------

using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// The bounds of a robots.txt probe.
HTTPFetcher probe() {
    // The local server test depends on these values: its oversized body is one byte longer than
    // 512000, its redirect loop is expected to stop after 5, and its HTML page falls outside the
    // accepted content type.
    return HTTPFetcher{FetchLimits{5.0, 512000, 5}, RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}},
                       {"text/plain"}};
}

// Brings both ways a fetch can end, a returned result and a thrown HTTPFetchError, to one
// observation. Any other exception escapes and fails the test.
RobotsRetrievalObservation observeFetch(const std::string& url) {
    try {
        return RobotsRetrieval::observe(probe().fetch(url));
    } catch (const HTTPFetchError& error) {
        return RobotsRetrieval::observe(error);
    }
}

// Returns the optional unchanged, so callers can tell a refusal from the absence of a conclusion.
std::optional<bool> gptPermission(const RobotsRetrievalObservation& observation, const std::string& page) {
    return observation.retrieval.result(page, "GPTBot").allowedForAutomatedCrawl;
}

TEST(RobotsRetrieval, FetchedFromALocalServer) {
    LocalHTTPServer server;
    // One byte over the limit set in probe.
    const std::string oversized(512001, '#');
    server.route("/ok", Script::response(200, {"Content-Type: text/plain"}, "User-agent: GPTBot\nDisallow: /x\n"));
    server.route("/html404", Script::response(404, {"Content-Type: text/html"}, "<h1>Not found</h1>"));
    server.route("/big404", Script::response(404, {"Content-Type: text/plain"}, oversized));
    server.route("/big200", Script::response(200, {"Content-Type: text/plain"}, oversized));
    // These two bytes are not valid UTF-8, so the body cannot be decoded and only the status is
    // left to classify.
    server.route("/bad404", Script::response(404, {"Content-Type: text/plain"}, "\xFF\xFE"));
    server.route("/error", Script::response(503, {"Content-Type: text/plain"}, "later"));
    server.fallback([&](const auto& request) -> std::optional<Script> {
        // /loop/n redirects to /loop/n+1 for ever.
        if (!request.target.starts_with("/loop/")) return std::nullopt;
        // "/loop/" has six characters, so substr(6) leaves the number: "/loop/0" redirects to
        // "/loop/1". Each target is new, so it is the redirect limit that ends the chain and not
        // the detection of a repeated URL.
        return Script::redirect(302, "/loop/" + std::to_string(std::stoi(request.target.substr(6)) + 1));
    });
    const auto page = server.url("/x/page");

    auto ok = observeFetch(server.url("/ok"));
    EXPECT_TRUE(ok.observedAt);
    EXPECT_EQ(gptPermission(ok, page), false);
    // The group for GPTBot disallows only /x, so /y matches no rule and is allowed by default,
    // while /x/page above is refused.
    EXPECT_EQ(gptPermission(ok, server.url("/y")), true);

    auto html404 = observeFetch(server.url("/html404"));
    EXPECT_TRUE(html404.observedAt);
    EXPECT_EQ(html404.retrieval.result(page, "GPTBot").explanation, unavailable(404));

    // One body is too long and the other undecodable, but the 404 decides in both cases. Googlebot
    // is asked as well because its special treatment applies to 429 and must not spread to other
    // 4xx statuses.
    for (const char* target : {"/big404", "/bad404"}) {
        auto notFound = observeFetch(server.url(target));
        EXPECT_TRUE(notFound.observedAt) << target;
        EXPECT_EQ(notFound.retrieval.result(page, "Googlebot").explanation, unavailable(404)) << target;
        EXPECT_EQ(gptPermission(notFound, page), true) << target;
    }

    auto big200 = observeFetch(server.url("/big200"));
    // The prefix that was read is not evaluated as rules, since a rule beyond the cut could change
    // the answer. The outcome is unreachable and has no time of observation.
    EXPECT_FALSE(big200.observedAt);
    EXPECT_EQ(big200.retrieval.result(page, "GPTBot").explanation, unreachable(kTooLarge));

    auto error = observeFetch(server.url("/error"));
    // The server answered and its text was readable, so the explanation names the status and does
    // not call robots.txt unreachable.
    EXPECT_EQ(error.retrieval.result(page, "GPTBot").explanation, noUsable(503));

    auto loop = observeFetch(server.url("/loop/0"));
    EXPECT_FALSE(loop.observedAt);
    EXPECT_EQ(loop.retrieval.result(page, "GPTBot").explanation, "robots.txt was not reached after 5 redirects.");
    // Absent and not false: running out of redirects leaves the question open, unlike the
    // unreachable outcomes, which pause crawling.
    EXPECT_EQ(gptPermission(loop, page), std::nullopt);
}

TEST(RobotsRetrieval, UnreachableHost) {
    // A port that was just free: nothing listens there.
    std::string url;
    {
        // The inner scope destroys the server before the fetch below, while url is declared
        // outside so that it outlives it.
        LocalHTTPServer server;
        url = server.url("/robots.txt");
    }
    auto observation = observeFetch(url);
    EXPECT_FALSE(observation.observedAt);
    auto result = observation.retrieval.result("https://example.com/", "OAI-SearchBot");
    EXPECT_EQ(result.allowedForAutomatedCrawl, false);
    // Only the start and the end are compared, because the text between them comes from the
    // transport and can vary between systems.
    EXPECT_TRUE(result.explanation.starts_with("robots.txt was unreachable: The request failed: "));
    EXPECT_TRUE(result.explanation.ends_with(" Automated crawling is paused."));
    // Whether or not the transport's message ends with a full stop, the finished sentence must
    // have just one.
    EXPECT_EQ(result.explanation.find(".."), std::string::npos);
}

}  // namespace RobotsRetrievalTests
}  // namespace quiverbed
