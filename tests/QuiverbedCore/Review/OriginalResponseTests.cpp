/*
 * Checks what is kept of a page's HTTP response so that it can be shown beside a capture of the
 * rendered page. OriginalResponse::of takes the provenance, policy records, findings and coverage
 * out of an inspected snapshot, leaving out what came from its markup. The static functions then
 * combine that with a snapshot being shown: a WebKit DOM capture gets the original's records
 * added, while a snapshot fetched over HTTP keeps its own. The helpers build one snapshot of each
 * kind.
 */
#include "QuiverbedCore/Review/OriginalResponse.h"

#include <gtest/gtest.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"

namespace quiverbed {
namespace OriginalResponseTests {

using Dimension = PolicyEvidence::Dimension;
using Conclusion = PolicyEvidence::Conclusion;
using Origin = ResponseProvenance::Origin;

constexpr const char* kURL = "https://example.com/page";

// A DOM capture passes nullopt and no headers, as it has no response of its own to report.
ResponseProvenance provenance(Origin origin, std::optional<std::int64_t> status, std::vector<HTTPHeader> headers) {
    return ResponseProvenance(origin, kURL, kURL, Timestamp{}, RequestProfile{"Test", "", {}}, status,
                              std::move(headers), {}, std::nullopt);
}

// An inspected page: its markup, its response and its robots.txt.
PageSnapshot inspected(std::int64_t status, std::vector<HTTPHeader> headers, const std::string& robots) {
    // The markup carries a noindex of its own, so a test can tell whether evidence from the page
    // leaks into what is carried.
    auto snapshot = SnapshotAnalyzer().analyze(
        SourceCapture::fromHTML("<title>t</title><meta name=robots content=noindex><h1>t</h1>"),
        provenance(Origin::http, status, std::move(headers)));
    // This adds to the snapshot in place, so it has to follow the analysis. The robots.txt is
    // always reported as answered with 200, so an empty string stands for an empty file that was
    // fetched, not for a failed request.
    SnapshotInspector::addCrawlPermissions(
        snapshot, RobotsRetrievalObservation{RobotsRetrieval::http(200, robots, 0), Timestamp{}});
    return snapshot;
}

PageSnapshot capture() {
    return SnapshotAnalyzer().analyze(SourceCapture::fromHTML("<title>t</title><h1>t</h1>"),
                                      provenance(Origin::webKitDOM, std::nullopt, {}));
}

TEST(OriginalResponse, CarriesWhatTheServerSaidAndNothingOfTheMarkup) {
    // X-Robots-Tag is the second header, so evidence drawn from it is responseHeader(1), counted
    // from zero.
    const auto original = inspected(404, {{"Server", "x"}, {"X-Robots-Tag", "noindex"}}, "User-agent: *\nDisallow: /");
    const auto carried = OriginalResponse::of(original);
    EXPECT_EQ(carried.provenance, original.provenance);

    // Three indexing records come first, one for each crawler token, then three from robots.txt.
    // The size is asserted because the loop reads up to index 5.
    ASSERT_EQ(carried.policy.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& indexing = carried.policy[i];
        EXPECT_EQ(indexing.dimension, Dimension::indexingDirective);
        EXPECT_EQ(indexing.profile, kCrawlerTokens[i]);
        // The page's noindex meta is its own markup's, not the capture's: only the header is carried.
        EXPECT_EQ(indexing.evidence, (std::vector<EvidenceReference>{EvidenceReference::responseHeader(1)}));
        // The same offset serves both lists, so leaving out the meta evidence must not drop or
        // reorder whole records.
        EXPECT_EQ(carried.policy[3 + i], original.policy[3 + i]) << "the robots.txt records as the inspector made them";
        EXPECT_EQ(carried.policy[3 + i].conclusion, Conclusion::disallowed);
    }
    EXPECT_EQ(carried.policy[0].conclusion, Conclusion::disallowed);
    // The 404 status is what produces this single finding.
    ASSERT_EQ(carried.findings.size(), 1u);
    EXPECT_EQ(carried.findings[0].code, "http.non-success");

    // A healthy answer without an X-Robots-Tag header carries the robots.txt records only.
    const auto healthy = OriginalResponse::of(inspected(200, {{"Server", "x"}}, "User-agent: *\nAllow: /"));
    // With no indexing records in front, the robots.txt records now start at index 0.
    ASSERT_EQ(healthy.policy.size(), 3u);
    EXPECT_EQ(healthy.policy[0].dimension, Dimension::robotsCrawlPermission);
    EXPECT_EQ(healthy.policy[0].conclusion, Conclusion::allowed);
    EXPECT_TRUE(healthy.findings.empty());
}

TEST(OriginalResponse, OnlyACaptureCarriesOneAndReadsItsHeaders) {
    const auto original = inspected(200, {{"X-Robots-Tag", "noindex"}}, "");
    const auto carried = OriginalResponse::of(original);
    const auto shown = capture();
    // Addresses are compared: the caller gets back the very pointer it passed in, so the
    // OriginalResponse must outlive its use.
    EXPECT_EQ(OriginalResponse::carriedBy(shown, &carried), &carried);
    EXPECT_EQ(OriginalResponse::carriedBy(shown, nullptr), nullptr);
    // A page fetched over HTTP is itself the original, so an offered one is ignored.
    EXPECT_EQ(OriginalResponse::carriedBy(original, &carried), nullptr);
    // responseOf returns a reference into either the carried response or the snapshot, and both
    // must stay alive while it is used.
    EXPECT_EQ(&OriginalResponse::responseOf(shown, &carried), &carried.provenance);
    EXPECT_EQ(&OriginalResponse::responseOf(shown, nullptr), &shown.provenance);
    EXPECT_EQ(&OriginalResponse::responseOf(original, &carried), &original.provenance);
}

// A capture is shown with its own records first and its original's after them, and with the original's robots.txt
// and HTTP coverage: the capture observed neither.
TEST(OriginalResponse, ACaptureIsShownWithItsOriginalsRecordsAndCoverage) {
    const auto original = inspected(200, {{"X-Robots-Tag", "noindex"}}, "User-agent: GPTBot\nDisallow: /");
    const auto carried = OriginalResponse::of(original);
    ASSERT_EQ(carried.coverage.size(), 2u);
    EXPECT_EQ(carried.coverage[0], original.coverageRow(Capability::robotsPolicy));
    EXPECT_EQ(carried.coverage[1], original.coverageRow(Capability::observedHTTP));

    // The nofollow gives the capture policy records of its own; without them the order of the
    // joined list could not be seen.
    auto shown = SnapshotAnalyzer().analyze(
        SourceCapture::fromHTML("<title>t</title><meta name=robots content=nofollow><h1>t</h1>"),
        provenance(Origin::webKitDOM, std::nullopt, {}));
    const auto policy = OriginalResponse::policyOf(shown, &carried);
    ASSERT_EQ(policy.size(), shown.policy.size() + carried.policy.size());
    ASSERT_FALSE(shown.policy.empty()) << "the rendered page's own meta robots";
    // Iterator offsets are signed, hence the cast from size_t.
    const auto own = static_cast<std::ptrdiff_t>(shown.policy.size());
    EXPECT_EQ(std::vector(policy.begin(), policy.begin() + own), shown.policy);
    EXPECT_EQ(std::vector(policy.begin() + own, policy.end()), carried.policy);
    // The last carried record is the robots.txt one for GPTBot, the only crawler that file names.
    EXPECT_EQ(policy.back().profile, "GPTBot");
    EXPECT_EQ(policy.back().conclusion, Conclusion::disallowed);

    const auto coverage = OriginalResponse::coverageOf(shown, &carried);
    // Unlike policy, coverage is replaced row by row and not appended, so the capture's number and
    // order of rows stay as they were.
    ASSERT_EQ(coverage.size(), shown.coverage.size());
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        SCOPED_TRACE(i);
        const auto capability = shown.coverage[i].capability;
        EXPECT_EQ(coverage[i].capability, capability);
        const bool fromOriginal = capability == Capability::robotsPolicy || capability == Capability::observedHTTP;
        EXPECT_EQ(coverage[i], fromOriginal ? original.coverageRow(capability) : shown.coverage[i]);
    }
    // The enumerator's value serves as the row index, which works only while coverage rows keep
    // the order of Capability.
    EXPECT_EQ(coverage[static_cast<std::size_t>(Capability::robotsPolicy)].state, Coverage::State::partial);

    // Without an original, or for the original itself, the snapshot's own.
    EXPECT_EQ(OriginalResponse::policyOf(shown, nullptr), shown.policy);
    EXPECT_EQ(OriginalResponse::coverageOf(shown, nullptr), shown.coverage);
    EXPECT_EQ(OriginalResponse::policyOf(original, &carried), original.policy);
    EXPECT_EQ(OriginalResponse::coverageOf(original, &carried), original.coverage);
    EXPECT_EQ(OriginalResponse::findingsOf(original, &carried), original.findings);

    // A 503 without headers adds exactly one finding, and it lands after the capture's own.
    const auto failed = OriginalResponse::of(inspected(503, {}, ""));
    const auto findings = OriginalResponse::findingsOf(shown, &failed);
    ASSERT_EQ(findings.size(), shown.findings.size() + 1);
    EXPECT_EQ(findings.back().code, "http.non-success");
}

}  // namespace OriginalResponseTests
}  // namespace quiverbed
