/*
 * Checks how a failed PageSpeed request becomes a LighthouseClientError and what the user is told
 * about it. An HTTP answer is mapped from its status and, for some statuses, from the reasons in
 * its JSON body; a transfer that failed without an answer is mapped from its exception and from
 * whether the audit was cancelled. The messages are compared in full, and a separate test covers
 * how they are looked up for translation.
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"

namespace quiverleaf {
namespace LighthouseClientErrorTests {

using Error = LighthouseClientError;

// Builds one entry of the error details. The default domain and type are the ones whose reasons
// are read; a test overrides one of them to show that the entry is then passed over.
std::string errorInfo(const std::string& reason, const std::string& domain = "googleapis.com",
                      const std::string& type = "type.googleapis.com/google.rpc.ErrorInfo") {
    return R"({"@type":")" + type + R"(","domain":")" + domain + R"(","reason":")" + reason + R"("})";
}

// Both arguments are JSON lists given as text. The second is the older list of errors, left empty
// unless a test needs both lists to see which is read first.
std::string errorBody(const std::string& details, const std::string& errors = "[]") {
    return R"({"error":{"code":403,"message":"ignored","details":)" + details + R"(,"errors":)" + errors + "}}";
}

// For 400, 401 and 403 the body is searched for a known reason, and without one the result is a
// ProviderFailure with the status. The rows for 429, 404 and 500 carry a valid key reason to prove
// that it does not count there.
TEST(LighthouseClientError, MapsStatusAndErrorBody) {
    struct Case {
        const char* name;
        std::int64_t status;
        std::string body;
        Error expected;
    };
    // The details are read before the older list, and an unknown reason is skipped: RATE_LIMITED
    // followed by SERVICE_DISABLED gives apiDisabled. One entry that is not an object spoils the
    // whole details list, even with a valid entry ahead of it. Reasons are compared with their
    // case.
    const std::vector<Case> cases = {
        {"referrer detail", 403, errorBody("[" + errorInfo("API_KEY_HTTP_REFERRER_BLOCKED") + "]"),
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::websiteRestriction})},
        {"legacy errors list only", 400, R"({"error":{"errors":[{"reason":"keyInvalid"}]}})",
         Error(Error::KeyRejected{400, PageSpeedKeyProblem::invalid})},
        {"API_KEY_INVALID", 400, errorBody("[" + errorInfo("API_KEY_INVALID") + "]"),
         Error(Error::KeyRejected{400, PageSpeedKeyProblem::invalid})},
        {"IP restriction", 403, errorBody("[" + errorInfo("API_KEY_IP_ADDRESS_BLOCKED") + "]"),
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::ipRestriction})},
        {"accessNotConfigured", 403, R"({"error":{"errors":[{"reason":"accessNotConfigured"}]}})",
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::apiDisabled})},
        {"401 also reads reasons", 401, errorBody("[" + errorInfo("SERVICE_DISABLED") + "]"),
         Error(Error::KeyRejected{401, PageSpeedKeyProblem::apiDisabled})},
        {"other domain ignored", 400, errorBody("[" + errorInfo("API_KEY_INVALID", "example.com") + "]"),
         Error(Error::ProviderFailure{400})},
        {"other type ignored", 400,
         errorBody("[" + errorInfo("API_KEY_INVALID", "googleapis.com", "type.googleapis.com/google.rpc.Help") + "]"),
         Error(Error::ProviderFailure{400})},
        {"details before errors", 403,
         errorBody("[" + errorInfo("API_KEY_SERVICE_BLOCKED") + "]", R"([{"reason":"keyInvalid"}])"),
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::restricted})},
        {"unknown reason passed over", 403,
         errorBody("[" + errorInfo("RATE_LIMITED") + "," + errorInfo("SERVICE_DISABLED") + "]"),
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::apiDisabled})},
        {"reason case matters", 400, errorBody("[" + errorInfo("api_key_invalid") + "]"),
         Error(Error::ProviderFailure{400})},
        {"details with a non-object entry contribute nothing", 400,
         errorBody("[" + errorInfo("API_KEY_INVALID") + ",1]"), Error(Error::ProviderFailure{400})},
        {"not JSON", 401, "<html>denied</html>", Error(Error::ProviderFailure{401})},
        {"error not an object", 403, R"({"error":"API_KEY_INVALID"})", Error(Error::ProviderFailure{403})},
        {"top level a list", 403, R"([{"error":{}}])", Error(Error::ProviderFailure{403})},
        {"empty body", 400, "", Error(Error::ProviderFailure{400})},
        {"429 whatever the body", 429, errorBody("[" + errorInfo("API_KEY_INVALID") + "]"),
         Error(Error::QuotaExceeded{})},
        {"404 body not read", 404, errorBody("[" + errorInfo("API_KEY_INVALID") + "]"),
         Error(Error::ProviderFailure{404})},
        {"refused redirect", 302, "", Error(Error::ProviderFailure{302})},
        {"500", 500, R"({"error":{"errors":[{"reason":"keyInvalid"}]}})", Error(Error::ProviderFailure{500})},
    };
    // The row's name is printed on a failure, as the rows share one check and many share a status.
    for (const auto& c : cases) {
        EXPECT_EQ(Error::ofFailedAnswer(c.status, c.body), c.expected) << c.name;
    }
}

TEST(LighthouseClientError, MessagesOfEveryCase) {
    using P = PageSpeedKeyProblem;
    // ProviderFailure picks its text by status: 0 stands for a connection that gave no HTTP
    // answer, 400, 401 and 403 have advice of their own, and 500 to 599 count as unavailable. The
    // rows for 599 and 600 mark the upper edge of that range; 600, 404, 302 and -1 get the general
    // text.
    const std::vector<std::pair<Error, std::string>> cases = {
        {Error(Error::KeyRejected{400, P::invalid}),
         "Google rejected the PageSpeed API key (HTTP 400). Replace it in Settings, then choose Save API Key."},
        {Error(Error::KeyRejected{403, P::restricted}),
         "This API key does not permit PageSpeed Insights (HTTP 403). Check the key's API restrictions in Google "
         "Cloud."},
        {Error(Error::KeyRejected{403, P::websiteRestriction}),
         "This API key only permits requests from specified websites (HTTP 403). Quiverleaf makes native requests "
         "without a website referrer. Use a key configured for this native client."},
        {Error(Error::KeyRejected{401, P::ipRestriction}),
         "Google blocked this computer's request under the API key's IP restrictions (HTTP 401). Check the key's "
         "permitted client IP addresses in Google Cloud."},
        {Error(Error::KeyRejected{403, P::apiDisabled}),
         "PageSpeed Insights API is disabled for this key's Google Cloud project (HTTP 403). Enable that API in the "
         "project that owns the key, then try again."},
        {Error(Error::ProviderFailure{0}), "Could not complete the connection to Google PageSpeed. Try again."},
        {Error(Error::ProviderFailure{400}),
         "Google rejected the audit request (HTTP 400). Check the saved API key and public website URL."},
        {Error(Error::ProviderFailure{401}),
         "Google denied the audit request (HTTP 401). Check that PageSpeed Insights is enabled and the saved API "
         "key permits this native client."},
        {Error(Error::ProviderFailure{403}),
         "Google denied the audit request (HTTP 403). Check that PageSpeed Insights is enabled and the saved API "
         "key permits this native client."},
        {Error(Error::ProviderFailure{500}), "Google PageSpeed is unavailable (HTTP 500). Try again later."},
        {Error(Error::ProviderFailure{503}), "Google PageSpeed is unavailable (HTTP 503). Try again later."},
        {Error(Error::ProviderFailure{599}), "Google PageSpeed is unavailable (HTTP 599). Try again later."},
        {Error(Error::ProviderFailure{600}), "Google PageSpeed could not complete the audit (HTTP 600)."},
        {Error(Error::ProviderFailure{404}), "Google PageSpeed could not complete the audit (HTTP 404)."},
        {Error(Error::ProviderFailure{302}), "Google PageSpeed could not complete the audit (HTTP 302)."},
        {Error(Error::ProviderFailure{-1}), "Google PageSpeed could not complete the audit (HTTP -1)."},
        {Error(Error::UnsafeURL{}), "Enter a public HTTP or HTTPS website URL."},
        {Error(Error::InvalidAPIEndpoint{}), "The PageSpeed service endpoint was invalid."},
        {Error(Error::InvalidReport{}), "Google returned an incomplete or invalid Lighthouse report."},
        {Error(Error::RuntimeError{}), "Lighthouse could not audit this page."},
        {Error(Error::QuotaExceeded{}),
         "Google PageSpeed quota was exceeded. Try again later, or check the PageSpeed quota for your API key's "
         "Google Cloud project."},
        {Error(Error::TimedOut{}),
         "Google PageSpeed did not finish within two minutes. Try again; some websites take longer to audit."},
        {Error(Error::Offline{}),
         "Could not connect to Google PageSpeed. Check your internet connection and try again."},
        {Error(Error::ResponseTooLarge{}), "The PageSpeed report exceeded the 12 MiB response limit."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.errorDescription(), message);
        // The text from what() must be the same English message, so a log or a test that catches a
        // std::exception reads the full wording.
        EXPECT_EQ(std::string(error.what()), message);
    }
}

// The lookup must see the text with its %d still in place, as a translation table cannot hold an
// entry for each status. The number is filled into whatever the lookup returns.
TEST(LighthouseClientError, LooksUpBeforeFillingTheStatus) {
    std::vector<std::string> keys;
    // Records each key and answers with a template of its own that keeps the %d, followed by the
    // first six characters of the English text. For status 503 that ends up as "Übersetzt (HTTP
    // 503): Google".
    const InterfaceTextLookup reversed = [&](const std::string& english) {
        keys.push_back(english);
        return std::string("Übersetzt (HTTP %d): ") + english.substr(0, 6);
    };
    EXPECT_EQ(Error(Error::ProviderFailure{503}).errorDescription(reversed), "Übersetzt (HTTP 503): Google");
    // The 400 text carries its number in the wording: the key is the finished sentence.
    Error(Error::ProviderFailure{400}).errorDescription(reversed);
    // One lookup for each of the two calls, so keys[0] belongs to status 503 and keys[1] to status
    // 400.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], "Google PageSpeed is unavailable (HTTP %d). Try again later.");
    EXPECT_EQ(keys[1], "Google rejected the audit request (HTTP 400). Check the saved API key and public website URL.");
}

// The tables above rely on this equality: were the status or the key problem left out of it, a
// wrong payload would pass there unnoticed.
TEST(LighthouseClientError, EqualityComparesCaseAndPayload) {
    EXPECT_NE(Error(Error::KeyRejected{400, PageSpeedKeyProblem::invalid}),
              Error(Error::KeyRejected{403, PageSpeedKeyProblem::invalid}));
    EXPECT_NE(Error(Error::KeyRejected{403, PageSpeedKeyProblem::invalid}),
              Error(Error::KeyRejected{403, PageSpeedKeyProblem::restricted}));
    EXPECT_NE(Error(Error::ProviderFailure{400}), Error(Error::ProviderFailure{401}));
    EXPECT_EQ(Error(Error::Offline{}), Error(Error::Offline{}));
    EXPECT_EQ(Error(Error::TimedOut{}).kind(), Error::Kind::timedOut);
}

// What the audit ends with: a client error, or (nullopt) a cancellation.
std::optional<Error> outcome(std::exception_ptr mapped) {
    // An exception of another type is not caught here, so it leaves the helper and fails the test
    // instead of passing for a cancellation.
    try {
        std::rethrow_exception(mapped);
    } catch (const Error& error) {
        return error;
    } catch (const quiverbed::CancellationError&) {
        return std::nullopt;
    }
}

// A cancelled audit turns timeouts, lost connections and TLS failures into a cancellation, since
// the transfer may have failed because of the stop. A client error that was already decided passes
// through unchanged, cancelled or not.
TEST(LighthouseClientError, MapsTransportFailures) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool cancelled;
        std::optional<Error> expected;
    };
    // Wraps a libcurl result code the way the transport reports it, so each row names just the
    // code.
    const auto transport = [](CURLcode code) { return std::make_exception_ptr(LighthouseTransportError(code)); };
    const auto client = [](Error::Case value) { return std::make_exception_ptr(Error(value)); };
    // Timeouts and connection errors get cases of their own. TLS failures and unknown exceptions
    // become ProviderFailure with status 0, whose message says that the connection could not be
    // completed.
    const std::vector<Case> cases = {
        {"timeout", transport(CURLE_OPERATION_TIMEDOUT), false, Error(Error::TimedOut{})},
        {"timeout after cancel", transport(CURLE_OPERATION_TIMEDOUT), true, std::nullopt},
        {"unresolved host", transport(CURLE_COULDNT_RESOLVE_HOST), false, Error(Error::Offline{})},
        {"refused connection", transport(CURLE_COULDNT_CONNECT), false, Error(Error::Offline{})},
        {"send error", transport(CURLE_SEND_ERROR), false, Error(Error::Offline{})},
        {"receive error", transport(CURLE_RECV_ERROR), false, Error(Error::Offline{})},
        {"nothing received", transport(CURLE_GOT_NOTHING), false, Error(Error::Offline{})},
        {"offline after cancel", transport(CURLE_COULDNT_CONNECT), true, std::nullopt},
        {"TLS verification", transport(CURLE_PEER_FAILED_VERIFICATION), false, Error(Error::ProviderFailure{0})},
        {"TLS handshake", transport(CURLE_SSL_CONNECT_ERROR), false, Error(Error::ProviderFailure{0})},
        {"TLS failure after cancel", transport(CURLE_SSL_CONNECT_ERROR), true, std::nullopt},
        {"cancellation", std::make_exception_ptr(quiverbed::CancellationError()), false, std::nullopt},
        {"own error passes", client(Error::ResponseTooLarge{}), false, Error(Error::ResponseTooLarge{})},
        {"own error passes after cancel", client(Error::InvalidAPIEndpoint{}), true,
         Error(Error::InvalidAPIEndpoint{})},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), false, Error(Error::ProviderFailure{0})},
    };
    for (const auto& c : cases) {
        // Two empty optionals compare equal, so a row that expects nullopt passes only if the
        // mapped exception was a cancellation.
        EXPECT_EQ(outcome(mappedTransportFailure(c.failure, c.cancelled)), c.expected) << c.name;
    }
}

}  // namespace LighthouseClientErrorTests
}  // namespace quiverleaf
