#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/Model/Lighthouse/LighthouseAnswers.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Support/LocalHTTPServer.h"
#include "Support/LocalTLSServer.h"
#include "Support/ThrowawayCertificateAuthority.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace LighthouseClientTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::LocalTLSServer;
using quiverbed::testing::RecordedRequest;
using quiverbed::testing::Script;
using quiverbed::testing::ThrowawayCertificateAuthority;
using Error = LighthouseClientError;

const std::string kPage = "https://example.com/page";
const std::string kEndpointPath = "/pagespeedonline/v5/runPagespeed";
const std::string kCategories = "&category=performance&category=accessibility&category=best-practices&category=seo";

// What an audit ended with: a report, a client error, or (nullopt in both) a cancellation.
struct Outcome {
    std::optional<LighthouseReport> report;
    std::optional<Error> error;
    bool cancelled = false;
};

Outcome audit(const LighthouseClient& client, const std::string& page, std::optional<std::string> key = {},
              std::stop_token stop = {}) {
    Outcome outcome;
    try {
        outcome.report = client.run(page, LighthouseDevice::desktop, key, stop);
    } catch (const Error& error) {
        outcome.error = error;
    } catch (const quiverbed::CancellationError&) {
        outcome.cancelled = true;
    }
    return outcome;
}

const std::string kJSON = "Content-Type: application/json; charset=UTF-8";

// The service played by a scripted server behind TLS, under a certificate for the service host that only
// this test's authority signed.
class LighthouseClientService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        authority_ = std::make_unique<ThrowawayCertificateAuthority>(std::string(LighthouseClient::kServiceHost));
    }
    static void TearDownTestSuite() { authority_.reset(); }

    void answer(Script script) {
        backend_.fallback([script = std::move(script)](const RecordedRequest&) { return script; });
    }

    LighthouseTransportSettings settings() const {
        return {authority_->authorityFile(), front_.port(), 30s};
    }
    LighthouseClient client() const { return LighthouseClient(LighthouseClient::configuredTransport(settings())); }

    static std::unique_ptr<ThrowawayCertificateAuthority> authority_;
    LocalHTTPServer backend_;
    LocalTLSServer front_{backend_.port(), authority_->certificateFile(), authority_->keyFile()};
};

std::unique_ptr<ThrowawayCertificateAuthority> LighthouseClientService::authority_;

TEST_F(LighthouseClientService, AuditsThroughALockedDownRequest) {
    answer(Script::response(200, {kJSON}, testing::successAnswer()));
    const auto before = std::chrono::system_clock::now();
    const auto outcome = audit(client(), kPage, "secret key+1");
    ASSERT_TRUE(outcome.report) << (outcome.error ? outcome.error->what() : "cancelled");
    EXPECT_EQ(outcome.report->requestedURL, kPage);
    EXPECT_EQ(outcome.report->device, LighthouseDevice::desktop);
    EXPECT_GE(outcome.report->fetchedAt, before);
    EXPECT_EQ(outcome.report->categories.size(), 4u);
    EXPECT_EQ(outcome.report->audits.size(), 4u);

    const auto requests = backend_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kEndpointPath + "?url=https%3A%2F%2Fexample.com%2Fpage&strategy=desktop" +
                                  kCategories + "&key=secret%20key%2B1");
    EXPECT_EQ(request.header("Host"), std::string(LighthouseClient::kServiceHost));
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("User-Agent"), std::nullopt);
}

TEST_F(LighthouseClientService, AnswersOfTheService) {
    const std::string referrerBlocked =
        R"({"error":{"code":403,"details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo",)"
        R"("domain":"googleapis.com","reason":"API_KEY_HTTP_REFERRER_BLOCKED"}]}})";
    const std::string keyInvalid = R"({"error":{"code":400,"errors":[{"reason":"keyInvalid"}]}})";
    const std::string complete = testing::successAnswer();
    struct Case {
        const char* name;
        Script script;
        std::optional<Error> expected;  // nullopt: a report
    };
    const std::vector<Case> cases = {
        {"each category scored", Script::response(200, {kJSON}, complete), std::nullopt},
        {"runtime error", Script::response(200, {kJSON}, testing::answer(testing::fourCategories(), "{}",
                                                                              R"("runtimeError":{"code":"NO_FCP"})")),
         Error(Error::RuntimeError{})},
        {"invalid report", Script::response(200, {kJSON}, R"({"lighthouseResult":{"audits":{}}})"),
         Error(Error::InvalidReport{})},
        {"key rejected", Script::response(400, {kJSON}, keyInvalid),
         Error(Error::KeyRejected{400, PageSpeedKeyProblem::invalid})},
        {"website restriction", Script::response(403, {kJSON}, referrerBlocked),
         Error(Error::KeyRejected{403, PageSpeedKeyProblem::websiteRestriction})},
        {"403 without reasons", Script::response(403, {kJSON}, R"({"error":{"code":403}})"),
         Error(Error::ProviderFailure{403})},
        {"quota", Script::response(429, {kJSON}, R"({"error":{"code":429}})"), Error(Error::QuotaExceeded{})},
        {"server error", Script::response(500, {"Content-Type: text/html"}, "<h1>oops</h1>"),
         Error(Error::ProviderFailure{500})},
        {"redirect not followed", Script::redirect(301, "https://www.googleapis.com/elsewhere"),
         Error(Error::ProviderFailure{301})},
        {"truncated JSON", Script::response(200, {kJSON}, complete.substr(0, complete.size() / 2)),
         Error(Error::InvalidReport{})},
        {"connection closed inside the body",
         Script::raw(Script::head(200, {kJSON}, complete.size()) + complete.substr(0, 100)),
         Error(Error::ProviderFailure{0})},
        {"oversized, announced", Script::raw(Script::head(200, {kJSON}, LighthouseClient::kMaximumAnswerBytes + 1)),
         Error(Error::ResponseTooLarge{})},
    };
    for (const auto& c : cases) {
        answer(c.script);
        const auto outcome = audit(client(), kPage);
        EXPECT_FALSE(outcome.cancelled) << c.name;
        EXPECT_EQ(outcome.error, c.expected) << c.name;
        EXPECT_EQ(outcome.report.has_value(), !c.expected.has_value()) << c.name;
    }
    // One request per audit: the redirect was answered, not followed.
    EXPECT_EQ(backend_.requests().size(), cases.size());
}

TEST_F(LighthouseClientService, UnannouncedBodyLimitIsExact) {
    std::string body = testing::successAnswer();
    body.append(LighthouseClient::kMaximumAnswerBytes - body.size(), ' ');
    // No Content-Length: the body ends when the connection closes.
    answer(Script::raw(Script::head(200, {kJSON}, std::nullopt) + body));
    EXPECT_TRUE(audit(client(), kPage).report);

    answer(Script::raw(Script::head(200, {kJSON}, std::nullopt) + body + " "));
    EXPECT_EQ(audit(client(), kPage).error, Error(Error::ResponseTooLarge{}));
}

TEST_F(LighthouseClientService, TransportFailures) {
    // A certificate the client does not trust is a failed connection, never an answer.
    answer(Script::response(200, {kJSON}, testing::successAnswer()));
    auto untrusting = settings();
    untrusting.certificateAuthorityFile = authority_->unrelatedAuthorityFile();
    EXPECT_EQ(audit(LighthouseClient(LighthouseClient::configuredTransport(untrusting)), kPage).error,
              Error(Error::ProviderFailure{0}));
    EXPECT_TRUE(backend_.requests().empty());

    // Nobody listening.
    auto nowhere = settings();
    {
        LocalHTTPServer closed;
        nowhere.loopbackPort = closed.port();
    }
    EXPECT_EQ(audit(LighthouseClient(LighthouseClient::configuredTransport(nowhere)), kPage).error,
              Error(Error::Offline{}));

    // An answer that never comes.
    answer(Script{{}, false}.hold());
    auto impatient = settings();
    impatient.timeout = 300ms;
    EXPECT_EQ(audit(LighthouseClient(LighthouseClient::configuredTransport(impatient)), kPage).error,
              Error(Error::TimedOut{}));
}

TEST_F(LighthouseClientService, CancellationEndsTheAuditWithoutAReport) {
    std::stop_source before;
    before.request_stop();
    answer(Script::response(200, {kJSON}, testing::successAnswer()));
    EXPECT_TRUE(audit(client(), kPage, std::nullopt, before.get_token()).cancelled);
    EXPECT_TRUE(backend_.requests().empty());

    // While waiting for the head, and while the body streams: the stop comes once the service has sent this much.
    const std::string body = testing::successAnswer();
    const std::string head = Script::head(200, {kJSON}, body.size());
    const std::vector<std::pair<Script, std::size_t>> scripts = {
        {Script{{}, false}.hold(), 0},
        {Script::raw(head + body.substr(0, 10)).trickle(body.substr(10), 50ms), head.size() + 11},
    };
    for (const auto& [script, sentBeforeTheStop] : scripts) {
        answer(script);
        const std::size_t askedBefore = backend_.requests().size();
        const std::size_t sentBefore = backend_.sentByteCount();
        std::stop_source stop;
        auto running =
            std::async(std::launch::async, [&] { return audit(client(), kPage, std::nullopt, stop.get_token()); });
        EXPECT_TRUE(quiverbed::testing::waitUntil([&] {
            return backend_.requests().size() > askedBefore &&
                   backend_.sentByteCount() >= sentBefore + sentBeforeTheStop;
        }));
        stop.request_stop();
        const auto outcome = running.get();
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.report);
        EXPECT_FALSE(outcome.error);
        backend_.fallback({});
    }
}

TEST(LighthouseClient, RefusesAnUnsafePageBeforeSending) {
    bool called = false;
    const LighthouseClient client([&](const std::string&, std::stop_token) {
        called = true;
        return LighthouseAnswer{testing::successAnswer(), 200};
    });
    for (const char* page : {"http://localhost/", "http://127.0.0.1/", "https://user:pass@example.com/",
                             "ftp://example.com/", "http://intranet/"}) {
        EXPECT_EQ(audit(client, page).error, Error(Error::UnsafeURL{})) << page;
    }
    EXPECT_FALSE(called);
}

TEST(LighthouseClient, JudgesWhatTheTransportReturns) {
    std::optional<std::string> lastRequest;
    const auto answering = [&](LighthouseAnswer answer) {
        return LighthouseClient([&lastRequest, answer](const std::string& request, std::stop_token) {
            lastRequest = request;
            return answer;
        });
    };
    EXPECT_EQ(audit(answering({"{}", 404}), kPage).error, Error(Error::ProviderFailure{404}));
    EXPECT_EQ(audit(answering({std::string(LighthouseClient::kMaximumAnswerBytes + 1, ' '), 500}), kPage).error,
              Error(Error::ResponseTooLarge{}));
    EXPECT_TRUE(audit(answering({testing::successAnswer(), 200}), kPage).report);

    // Cancelled while the transport worked: its answer is dropped.
    std::stop_source stop;
    const LighthouseClient late([&](const std::string&, std::stop_token) {
        stop.request_stop();
        return LighthouseAnswer{testing::successAnswer(), 200};
    });
    EXPECT_TRUE(audit(late, kPage, std::nullopt, stop.get_token()).cancelled);
}

TEST(LighthouseClient, RequestURLEscapesEveryNameAndValue) {
    const std::string prefix = "https://www.googleapis.com/pagespeedonline/v5/runPagespeed?url=";
    struct Case {
        const char* page;
        std::optional<std::string> key;
        std::string query;  // after "url="
    };
    const std::vector<Case> cases = {
        {"https://example.com/search?q=c++", std::nullopt,
         "https%3A%2F%2Fexample.com%2Fsearch%3Fq%3Dc%2B%2B&strategy=mobile" + kCategories},
        {"https://example.com/?a=1&b=2#top", std::nullopt,
         "https%3A%2F%2Fexample.com%2F%3Fa%3D1%26b%3D2%23top&strategy=mobile" + kCategories},
        // As a URL holds them: a space and letters beyond ASCII escaped in the page URL, then again as a value.
        {"https://example.com/a b", std::nullopt, "https%3A%2F%2Fexample.com%2Fa%2520b&strategy=mobile" + kCategories},
        {"https://example.com/café", std::nullopt,
         "https%3A%2F%2Fexample.com%2Fcaf%25C3%25A9&strategy=mobile" + kCategories},
        {"https://example.com/caf%C3%A9", std::nullopt,
         "https%3A%2F%2Fexample.com%2Fcaf%25C3%25A9&strategy=mobile" + kCategories},
        {"https://example.com/~a_b-c.d", std::nullopt,
         "https%3A%2F%2Fexample.com%2F~a_b-c.d&strategy=mobile" + kCategories},
        {"https://example.com/", "", "https%3A%2F%2Fexample.com%2F&strategy=mobile" + kCategories},
        {"https://example.com/", " k+y/= ",
         "https%3A%2F%2Fexample.com%2F&strategy=mobile" + kCategories + "&key=%20k%2By%2F%3D%20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LighthouseClient::requestURL(c.page, LighthouseDevice::mobile, c.key), prefix + c.query) << c.page;
    }
}

TEST(LighthouseClient, DefaultTransportTalksOnlyToTheServiceOverHTTPS) {
    for (const char* request : {"http://www.googleapis.com/pagespeedonline/v5/runPagespeed?url=x",
                                "https://example.com/pagespeedonline/v5/runPagespeed",
                                "https://WWW.GOOGLEAPIS.COM/pagespeedonline/v5/runPagespeed", "not a url"}) {
        try {
            LighthouseClient::defaultTransport(request, {});
            ADD_FAILURE() << request;
        } catch (const Error& error) {
            EXPECT_EQ(error, Error(Error::InvalidAPIEndpoint{})) << request;
        }
    }
    EXPECT_EQ(LighthouseClient::endpoint(), "https://www.googleapis.com/pagespeedonline/v5/runPagespeed");
}

}  // namespace LighthouseClientTests
}  // namespace quiverleaf
