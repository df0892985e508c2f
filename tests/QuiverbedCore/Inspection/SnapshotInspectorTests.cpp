/*
 * Drives a whole inspection against real local HTTP servers and checks the snapshot, the thrown
 * error and the requests that arrived. Each test scripts a page and, as a rule, a robots.txt, runs
 * the inspector once or more, then reads back the policy rows and the server's request log. The
 * log matters as much as the result: it shows which origin was probed, and that a page failure or
 * an early stop led to no probe. Routes have to be in place before the inspection starts, because
 * the inspector fetches the page and the robots.txt within the one call.
 */
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"

#include <chrono>
#include <cstdlib>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "Support/LocalHTTPServer.h"
#include "Support/WaitUntil.h"

namespace quiverbed {
namespace SnapshotInspectorTests {

using testing::LocalHTTPServer;
using testing::RecordedRequest;
using testing::Script;
using Conclusion = PolicyEvidence::Conclusion;
using Dimension = PolicyEvidence::Dimension;
using namespace std::chrono_literals;

// Compared with the last limitation of a crawl row, so both the wording and its place at the end
// of the list are fixed.
constexpr std::string_view kRowLimitation =
    "Local policy interpretation; verified provider network access is unknown. Explicit URL inspection is separate "
    "from automated crawling.";
// Expected as the sole limitation of the robots coverage row, hence a whole-list comparison rather
// than a search.
constexpr std::string_view kCoverageLimitation =
    "Current-origin robots.txt probed anonymously with 5 s/500 KiB/5 redirect bounds; retrieval failures stay "
    "unknown. No provider access verification or automatic crawling.";
const std::string kPage =
    "<!doctype html><html lang=\"en\"><head><title>Page</title></head><body><h1>Hi</h1>"
    "<p>Text <a href=\"/x\">link</a></p></body></html>";

Script htmlPage(const std::string& html = kPage) {
    return Script::response(200, {"Content-Type: text/html; charset=utf-8"}, html);
}
Script robotsText(const std::string& text) { return Script::response(200, {"Content-Type: text/plain"}, text); }

// Keeps the snapshot's order, so index 0 is Googlebot's row and the indexes line up with
// kCrawlerTokens. The rows are copies and don't depend on the snapshot afterwards.
std::vector<PolicyEvidence> crawlRows(const PageSnapshot& snapshot) {
    std::vector<PolicyEvidence> rows;
    for (const auto& row : snapshot.policy) {
        if (row.dimension == Dimension::robotsCrawlPermission) rows.push_back(row);
    }
    return rows;
}

// Matches the full request target, query included, so "/page" would not find "/page?q=1". An empty
// result means that the server never saw such a request.
std::vector<RecordedRequest> requestsTo(const LocalHTTPServer& server, std::string_view target) {
    std::vector<RecordedRequest> found;
    for (const auto& request : server.requests()) {
        if (request.target == target) found.push_back(request);
    }
    return found;
}

class SnapshotInspectorTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Clients differ in which spelling of the variable
    // they read, so both are set, and the final 1 replaces a value already in the environment.
    // Without this, a proxy configured on the machine could receive the loopback requests.
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
    }

    // GoogleTest builds a new fixture for each test, so routes and recorded requests never carry
    // over from one test to the next.
    LocalHTTPServer server;
};

TEST_F(SnapshotInspectorTest, DisallowAllGivesThreeCrawlRowsAfterTheIndexingRows) {
    const std::string rules = "User-agent: *\nDisallow: /\n";
    server.route("/dir/page?q=1", htmlPage());
    server.route("/robots.txt", robotsText(rules));

    // The URL carries a path, a query and a fragment to show what becomes of each: the page is
    // requested as "/dir/page?q=1" without "#part", and the robots.txt URL keeps the origin alone.
    const auto snapshot = SnapshotInspector{}.inspect(server.url("/dir/page?q=1#part"));
    const std::string robotsURL = server.url("/robots.txt");

    // Fatal on purpose, since the loops below index up to row 5.
    ASSERT_EQ(snapshot.policy.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(snapshot.policy[i].dimension, Dimension::indexingDirective);
        EXPECT_EQ(snapshot.policy[i].profile, kCrawlerTokens[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& row = snapshot.policy[3 + i];
        const std::string token(kCrawlerTokens[i]);
        SCOPED_TRACE(token);
        EXPECT_EQ(row.dimension, Dimension::robotsCrawlPermission);
        EXPECT_EQ(row.conclusion, Conclusion::disallowed);
        EXPECT_EQ(row.profile, token);
        EXPECT_EQ(row.origin, robotsURL);
        // Has to stop the test when empty, because the evidence check below dereferences the time.
        // The same instant must appear in the row and in its evidence reference.
        ASSERT_TRUE(row.observedAt);
        EXPECT_EQ(row.rawValues, std::vector<std::string>{rules});
        EXPECT_EQ(row.matchedRule, "Disallow: /");
        EXPECT_TRUE(row.explanation.starts_with(token + ": ")) << row.explanation;
        ASSERT_FALSE(row.limitations.empty());
        EXPECT_EQ(row.limitations.back(), kRowLimitation);
        EXPECT_EQ(row.evidence,
                  std::vector<EvidenceReference>{EvidenceReference::policyDocument(robotsURL, *row.observedAt)});
    }

    const auto& coverage = snapshot.coverageRow(Capability::robotsPolicy);
    EXPECT_EQ(coverage.state, Coverage::State::partial);
    EXPECT_EQ(coverage.limitations, std::vector<std::string>{std::string(kCoverageLimitation)});

    // The page request names both markup types; the probe asks for plain text; both are anonymous.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/dir/page?q=1");
    EXPECT_EQ(requests[0].header("Accept"), "application/xhtml+xml, text/html");
    EXPECT_EQ(requests[1].target, "/robots.txt");
    EXPECT_EQ(requests[1].header("Accept"), "text/plain");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("User-Agent"), "Quiverleaf/0.1");
        EXPECT_FALSE(request.header("Cookie"));
    }
}

// How each kind of probe outcome becomes the three rows.
TEST_F(SnapshotInspectorTest, ProbeOutcomesBecomeRowsNotErrors) {
    struct Case {
        std::string name;
        Script robots;
        Conclusion conclusion;
        bool observed;            // observedAt and policyDocument evidence present
        bool carriesText;         // rawValues holds the file
        std::string explanation;  // the part after "Googlebot: ", checked when not empty
    };
    // One byte past the limit: 500 KiB is 500 * 1024 = 512,000 bytes. The leading '#' makes the
    // whole body a comment line, so its size is what the case is about.
    std::string oversized(512'001, '#');
    // Observed and carriesText differ for the two HTML answers: a response did arrive, so the row
    // has a time and an evidence reference, but its body is not taken as rules. In the last three
    // cases no usable response was obtained, so both are false.
    const std::vector<Case> cases = {
        {"allow all", robotsText("User-agent: *\nAllow: /\n"), Conclusion::allowed, true, true, ""},
        {"404 served as HTML", Script::response(404, {"Content-Type: text/html"}, "<h1>Not found</h1>"),
         Conclusion::unknown, true, false, ""},
        {"200 served as HTML", Script::response(200, {"Content-Type: text/html"}, "<p>rules?</p>"), Conclusion::unknown,
         true, false, ""},
        {"more than five redirects", Script::redirect(302, "/hop/1"), Conclusion::unknown, false, false,
         "robots.txt was not reached after 5 redirects."},
        {"oversized", robotsText(oversized), Conclusion::unknown, false, false,
         "robots.txt was unreachable: The response exceeded the size limit. A bounded prefix was retained as error "
         "evidence. Automated crawling is paused."},
        {"connection closed without a response", Script::raw(""), Conclusion::unknown, false, false, ""},
    };
    // Builds a chain without an end: "/hop/1" leads to "/hop/2" and so on, substr(5) being the
    // digits after "/hop/". The robots.txt answer is the first redirect, so five of them reach
    // "/hop/5", whose own redirect is one too many.
    server.fallback([](const RecordedRequest& request) -> std::optional<Script> {
        if (!request.target.starts_with("/hop/")) return std::nullopt;
        return Script::redirect(301, "/hop/" + std::to_string(std::stoi(request.target.substr(5)) + 1));
    });
    server.route("/page", htmlPage());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer of the previous case; the page route stays as it is throughout.
        server.route("/robots.txt", c.robots);
        const auto snapshot = SnapshotInspector{}.inspect(server.url("/page"));
        const auto rows = crawlRows(snapshot);
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& row : rows) {
            EXPECT_EQ(row.conclusion, c.conclusion);
            EXPECT_EQ(row.observedAt.has_value(), c.observed);
            EXPECT_EQ(row.evidence.size(), c.observed ? 1u : 0u);
            EXPECT_EQ(row.rawValues.size(), c.carriesText ? 1u : 0u);
            EXPECT_EQ(row.limitations.back(), kRowLimitation);
            // An unknown conclusion must not name a rule, as that would suggest that the file had
            // been evaluated.
            if (c.conclusion == Conclusion::unknown) {
                EXPECT_FALSE(row.matchedRule);
            }
        }
        EXPECT_EQ(rows[0].profile, "Googlebot");
        if (!c.explanation.empty()) {
            EXPECT_EQ(rows[0].explanation, "Googlebot: " + c.explanation);
        }
        if (c.name == "connection closed without a response") {
            EXPECT_TRUE(rows[0].explanation.starts_with("Googlebot: robots.txt was unreachable: The request failed: "))
                << rows[0].explanation;
        }
        EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).state, Coverage::State::partial);
    }
}

TEST_F(SnapshotInspectorTest, RedirectedPageIsProbedAndEvaluatedAtItsFinalOrigin) {
    // A second server stands for a different origin, with its own robots.txt and its own request
    // log.
    LocalHTTPServer other;
    server.route("/start", Script::redirect(302, other.url("/landing")));
    // Allows everything, unlike the file at the final origin. Evaluating the wrong file would
    // therefore turn the third row, which the GPTBot group governs, from disallowed to allowed.
    server.route("/robots.txt", robotsText("User-agent: *\nAllow: /\n"));
    other.route("/landing", htmlPage());
    other.route("/robots.txt", robotsText("User-agent: GPTBot\nDisallow: /landing\n"));

    const auto snapshot = SnapshotInspector{}.inspect(server.url("/start"));
    const auto rows = crawlRows(snapshot);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].conclusion, Conclusion::allowed);
    EXPECT_EQ(rows[1].conclusion, Conclusion::allowed);
    EXPECT_EQ(rows[2].conclusion, Conclusion::disallowed);
    for (const auto& row : rows) EXPECT_EQ(row.origin, other.url("/robots.txt"));
    EXPECT_TRUE(requestsTo(server, "/robots.txt").empty());
    EXPECT_EQ(requestsTo(other, "/robots.txt").size(), 1u);
}

TEST_F(SnapshotInspectorTest, PageFailuresEndTheInspectionWithoutAProbe) {
    server.route("/image", Script::response(200, {"Content-Type: image/png"}, "\x89PNG"));
    std::string tooDeep;
    // 600 unclosed div elements nest inside one another, which takes the parser past its depth
    // limit.
    for (int i = 0; i < 600; ++i) tooDeep += "<div>";
    server.route("/too-deep", htmlPage(tooDeep));
    server.route("/robots.txt", robotsText("User-agent: *\nAllow: /\n"));

    // Caught by hand instead of with EXPECT_THROW because the kind and the message are checked
    // too; ADD_FAILURE covers a call that returns normally.
    try {
        SnapshotInspector{}.inspect(server.url("/image"));
        ADD_FAILURE() << "no error";
    } catch (const HTTPFetchError& error) {
        EXPECT_EQ(error.kind(), HTTPFetchError::Kind::unsupportedContentType);
        EXPECT_EQ(error.message(), "Unsupported response type: image/png.");
    }
    try {
        SnapshotInspector{}.inspect(server.url("/too-deep"));
        ADD_FAILURE() << "no error";
    } catch (const HTMLParserFailure& failure) {
        EXPECT_EQ(failure.error, HTMLParserError::depthLimitExceeded);
    }
    // Covers both failures at once: neither the rejected type nor the rejected markup led to a
    // request for robots.txt.
    EXPECT_TRUE(requestsTo(server, "/robots.txt").empty());
}

TEST_F(SnapshotInspectorTest, StopDuringTheProbeEndsTheInspection) {
    std::stop_source stop;
    server.route("/page", htmlPage());
    // The probe stalls; the stop comes while it waits.
    server.route("/robots.txt",
                 Script::raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 50\r\n\r\n").hold());
    // Declared after the stop source and inside the server's lifetime, both of which it uses by
    // reference. Locals are destroyed in reverse order, so the thread is joined before either goes
    // away.
    std::jthread stopper([&] {
        testing::waitUntil([&] { return !requestsTo(server, "/robots.txt").empty(); });
        stop.request_stop();
    });
    // Either way the call ends in CancellationError: only the time tells a stop that ended the probe from the
    // probe's own time-out. That time-out runs from the probe's start, after this, so a probe it ended cannot be
    // over before it has passed from here; the rest of the inspection gets the whole of it on a loaded machine.
    const std::chrono::duration<double> probeTimeout(SnapshotInspector::robotsFetcher().limits.timeout);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(SnapshotInspector{}.inspect(server.url("/page"), stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, probeTimeout);
}

TEST_F(SnapshotInspectorTest, StopAfterAFinishedProbeStillEndsTheInspection) {
    std::stop_source stop;
    server.route("/page", htmlPage());
    // The stop is requested as the robots.txt request arrives, and the answer is sent in full regardless:
    // whether it lands in the fetch or just after it, the inspection must not return a snapshot.
    server.fallback([&](const RecordedRequest& request) -> std::optional<Script> {
        if (request.target != "/robots.txt") return std::nullopt;
        stop.request_stop();
        return robotsText("User-agent: *\nAllow: /\n");
    });
    EXPECT_THROW(SnapshotInspector{}.inspect(server.url("/page"), stop.get_token()), CancellationError);

    // A token that is already stopped must prevent the page fetch as well. The count of 1 below
    // belongs to the first inspection in this test; a second request would make it 2.
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(SnapshotInspector{}.inspect(server.url("/page"), early.get_token()), CancellationError);
    EXPECT_EQ(requestsTo(server, "/page").size(), 1u);
}

}  // namespace SnapshotInspectorTests
}  // namespace quiverbed
