/*
 * Runs captured HTML through SnapshotAnalyzer and checks the coverage rows, findings, policy rows,
 * schema report and diagnostics of the resulting snapshot. The helpers split the input into markup
 * and a provenance of one of three origins, so a test can vary one and keep the other. Many
 * expectations go by position, because coverage, policy and findings come in a fixed order. Later
 * tests size their pages from the extractors' copy budgets, or hand a stop token to single steps
 * of the analysis, to pin down what comes out when work is cut short.
 */
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "QuiverbedCore/Extract/ImageExtractor.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/Extract/SemanticExtractor.h"
#include "QuiverbedCore/Extract/SiteTechnologyDetector.h"
#include "QuiverbedCore/Extract/StructuredDataExtractor.h"
#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"
#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Review/ImagePresentationMetadata.h"
#include "QuiverbedCore/Review/PagePresentationMetadata.h"
#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "Support/StopPartway.h"

namespace quiverbed {
namespace SnapshotAnalyzerTests {

using State = Coverage::State;
// Serves as both the requested and the final address in the helpers. The relative links in the
// test pages resolve against it, so "/page" in kGoodPage becomes this same address.
constexpr const char* kURL = "https://example.com/page";

// The fetch time is one hour past the default Timestamp, so a record that failed to take over the
// time would differ from it. Headers keep the order given here, which matters because header
// evidence is an index into the list.
ResponseProvenance httpProvenance(std::optional<std::int64_t> status, std::vector<HTTPHeader> headers = {}) {
    return ResponseProvenance(ResponseProvenance::Origin::http, kURL, kURL, Timestamp{} + std::chrono::hours{1},
                              RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}}, status,
                              std::move(headers), {}, std::string("text/html"));
}

// Has no status, headers or media type, as nothing was fetched. The address is still an https one,
// because the parser refuses a file: address (see FileURLFails).
ResponseProvenance localProvenance() {
    return ResponseProvenance(ResponseProvenance::Origin::localFixture, kURL, kURL, Timestamp{},
                              RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
}

// With nullopt the provenance carries no rendering observation and the analysis falls back on its
// own general limitation; with a list, the rendering coverage row repeats that list. The two
// halves of RenderedDOMSample cover one case each.
ResponseProvenance webKitProvenance(std::optional<std::vector<std::string>> renderingLimitations) {
    ResponseProvenance provenance(ResponseProvenance::Origin::webKitDOM, kURL, kURL, Timestamp{},
                                  RequestProfile{"WebKit", "Mozilla/5.0", {}}, std::nullopt, {}, {}, std::nullopt);
    if (renderingLimitations) {
        provenance.rendering = RenderingObservation{"WebKit 2.44", 1280, 800, true, "1 s after load", "ephemeral",
                                                    *renderingLimitations};
    }
    return provenance;
}

// The truncated flag only marks the capture as incomplete; it does not shorten the HTML. A test
// that wants markup which really breaks off has to write it that way.
PageSnapshot analyze(const std::string& html, const ResponseProvenance& provenance, bool truncated = false) {
    auto source = SourceCapture::fromHTML(html);
    if (truncated) source.completeness = SourceCapture::Completeness::truncated;
    return SnapshotAnalyzer().analyze(source, provenance);
}

// Keeps the row order, so a whole table of coverage can be compared at once. The position in the
// result is the number of the capability.
std::vector<State> states(const PageSnapshot& snapshot) {
    std::vector<State> result;
    for (const auto& row : snapshot.coverage) result.push_back(row.state);
    return result;
}

// Keeps order and duplicates: two images without a text give the same code twice.
std::vector<std::string> findingCodes(const PageSnapshot& snapshot) {
    std::vector<std::string> codes;
    for (const auto& finding : snapshot.findings) codes.push_back(finding.code);
    return codes;
}

// Written to raise no finding. The two canonical links differ as text but resolve to the same
// address, so they do not conflict; the title and the image's alt are filled in, and Person with a
// name is known to the bundled vocabulary. Changing any of these can break the tests that expect
// an empty list of findings.
const std::string kGoodPage = R"(<!doctype html><html lang="en"><head><title>Good page</title>
<link rel="canonical" href="/page"><link rel="canonical" href="https://example.com/page">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Person","name":"Ada"}</script>
</head><body><main><h1>Hello</h1><p>Text <a href="/x">link</a></p><img src="a.png" alt="A"></main></body></html>)";

TEST(SnapshotAnalyzer, CompleteHTTPPage) {
    auto snapshot = analyze(kGoodPage, httpProvenance(200));
    EXPECT_EQ(snapshot.version, 1);
    // Sixteen states in the order of the Capability enumerators. A new or moved enumerator shifts
    // this list, and the loop below shows whether the rows still match their numbers.
    EXPECT_EQ(states(snapshot),
              (std::vector<State>{State::partial, State::partial, State::complete, State::complete, State::complete,
                                  State::complete, State::partial, State::partial, State::unavailable, State::partial,
                                  State::complete, State::unavailable, State::partial, State::unavailable,
                                  State::unavailable, State::unavailable}));
    // A row's index must equal the numeric value of its capability, so that the positions in the
    // list above mean what they seem to.
    for (std::size_t i = 0; i < snapshot.coverage.size(); ++i) {
        EXPECT_EQ(snapshot.coverage[i].capability, static_cast<Capability>(i));
    }
    EXPECT_EQ(snapshot.coverageRow(Capability::schemaVocabulary).limitations.front(),
              "Bundled Schema.org 30.0: JSON-LD types, property names, inheritance and superseded terms; "
              "microdata/RDFa semantics are not expanded.");
    // Prints the findings as JSON on failure, since a bare "not empty" would not tell which one
    // appeared.
    EXPECT_TRUE(snapshot.findings.empty()) << writeJSON(encodeJSON(snapshot.findings), true);

    // One row for each crawler profile, even though the page carries no robots directive. The
    // absence of a directive gives unknown, not a permission, and there is no matched rule to
    // name.
    ASSERT_EQ(snapshot.policy.size(), 3u);
    std::vector<std::string> profiles;
    for (const auto& row : snapshot.policy) {
        profiles.push_back(row.profile);
        EXPECT_EQ(row.dimension, PolicyEvidence::Dimension::indexingDirective);
        EXPECT_EQ(row.conclusion, PolicyEvidence::Conclusion::unknown);
        EXPECT_EQ(row.origin, kURL);
        // The rows take their time from the fetch and not from the moment of the analysis, which
        // keeps the snapshot reproducible for the same input.
        EXPECT_EQ(row.observedAt, snapshot.provenance.fetchedAt);
        EXPECT_FALSE(row.matchedRule.has_value());
    }
    EXPECT_EQ(profiles, (std::vector<std::string>{"Googlebot", "OAI-SearchBot", "GPTBot"}));
    ASSERT_TRUE(snapshot.siteTechnology.has_value());
    ASSERT_TRUE(snapshot.schemaValidation.has_value());
    EXPECT_EQ(snapshot.schemaValidation->status, SchemaValidationReport::Status::noIssuesFound);
    // The first diagnostic says that the DOM is a recovered one even for this well-formed page, so
    // its presence is no sign of broken markup.
    EXPECT_EQ(snapshot.diagnostics.front().code, "html.recovered-dom");
}

// The title holds a space alone and counts as missing, the image has no alt, and the status is
// 404, so each of the three sources of page findings gives one. The capabilities listed in the
// loop are complete for a whole page but drop to partial here, because the part that was cut off
// could hold more of them.
TEST(SnapshotAnalyzer, TruncatedSource) {
    auto snapshot = analyze(R"(<title> </title><script type="application/ld+json">{"@type":"Persn"}</script>
<img src="a.png"><p>cut)", httpProvenance(404), true);
    for (auto capability : {Capability::links, Capability::images, Capability::metadata, Capability::jsonLD}) {
        EXPECT_EQ(snapshot.coverageRow(capability).state, State::partial) << toString(capability);
    }
    ASSERT_TRUE(snapshot.schemaValidation);
    EXPECT_EQ(snapshot.schemaValidation->status, SchemaValidationReport::Status::partial);
    const char* truncation = "The captured HTML was truncated; structured-data evidence is incomplete.";
    // The truncation sentence comes last, after the limitations that hold for a whole page too,
    // and appears both in the schema report and in the coverage row. The two must stay in step.
    EXPECT_EQ(snapshot.schemaValidation->limitations.back(), truncation);
    EXPECT_EQ(snapshot.coverageRow(Capability::schemaVocabulary).state, State::partial);
    EXPECT_EQ(snapshot.coverageRow(Capability::schemaVocabulary).limitations.back(), truncation);
    // No vocabulary findings, but the page findings are still made.
    EXPECT_EQ(findingCodes(snapshot),
              (std::vector<std::string>{"metadata.title.missing", "image.alt.missing", "http.non-success"}));
    // The status finding comes after those made from the markup, so back() reaches it.
    EXPECT_EQ(snapshot.findings.back().explanation, "The server returned HTTP 404.");
    // Looks through the whole list, as the test makes no claim about where among the diagnostics
    // this one stands.
    bool sawTruncated = false;
    for (const auto& diagnostic : snapshot.diagnostics) sawTruncated |= diagnostic.code == "source.truncated";
    EXPECT_TRUE(sawTruncated);
}

// Separates two ways of having no data: an HTTP observation does not apply to a local file, while
// a robots policy could exist but was not retrieved. Without a status there is no status finding
// either.
TEST(SnapshotAnalyzer, LocalFile) {
    auto snapshot = analyze("<title>Local</title><p>x</p>", localProvenance());
    EXPECT_EQ(snapshot.coverageRow(Capability::observedHTTP).state, State::notApplicable);
    EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).state, State::unavailable);
    EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).limitations,
              (std::vector<std::string>{"No robots.txt retrieval accompanies local document analysis."}));
    EXPECT_TRUE(snapshot.findings.empty());
    // The page analysis gives its three policy rows without a response too, unlike
    // responseIndexingDirectives, which gives none for a local file.
    EXPECT_EQ(snapshot.policy.size(), 3u);
    // No JSON-LD: nothing was checked.
    EXPECT_EQ(snapshot.schemaValidation->status, SchemaValidationReport::Status::notChecked);
    // With nothing to check, the vocabulary row is unavailable; complete would suggest that a
    // check had passed.
    EXPECT_EQ(snapshot.coverageRow(Capability::schemaVocabulary).state, State::unavailable);
}

// A DOM sample has an address but neither status nor headers, so it must be worded differently
// from both an HTTP page and a local file. The missing title is there to produce one finding whose
// limitations can be examined.
TEST(SnapshotAnalyzer, RenderedDOMSample) {
    auto snapshot = analyze("<p>no title</p>", webKitProvenance(std::nullopt));
    ASSERT_EQ(snapshot.coverage.size(), 16u);
    for (auto capability :
         {Capability::verifiedProviderAccess, Capability::richResultEligibility, Capability::computedVisibility}) {
        EXPECT_EQ(snapshot.coverageRow(capability).limitations,
                  (std::vector<std::string>{"Not established by a serialized WebKit DOM sample."}));
    }
    // The sample was rendered from an address: no local document.
    EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).state, State::unavailable);
    EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).limitations,
              (std::vector<std::string>{"No robots.txt retrieval accompanies a serialized WebKit DOM sample; "
                                        "robots.txt is read with the original HTTP response."}));
    // JavaScript rendering is the last of the sixteen rows. It is unavailable for the HTTP page
    // above and rises to partial here, but not to complete, as one sample does not show every
    // state of the page.
    const auto& rendering = snapshot.coverage.back();
    EXPECT_EQ(rendering.capability, Capability::javascriptRendering);
    EXPECT_EQ(rendering.state, State::partial);
    EXPECT_EQ(rendering.limitations, (std::vector<std::string>{
                                         "A sampled WebKit DOM is not a complete rendered-page or indexing observation."}));
    EXPECT_EQ(snapshot.diagnostics.back().code, "rendering.webkit-dom");
    EXPECT_EQ(snapshot.diagnostics.back().severity, Diagnostic::Severity::information);
    ASSERT_EQ(findingCodes(snapshot), (std::vector<std::string>{"metadata.title.missing"}));
    // The finding's limitation names the WebKit DOM as the source, so that a reader does not take
    // the missing title for a fact about the original HTML.
    EXPECT_EQ(snapshot.findings[0].limitations,
              (std::vector<std::string>{
                  "Serialized WebKit DOM only; truncated or malformed source can limit this observation."}));

    // Limitations recorded at rendering time replace the general sentence rather than being added
    // to it; the row holds just the one given.
    auto observed = analyze("<title>t</title>", webKitProvenance(std::vector<std::string>{"Sampled after 1 s."}));
    EXPECT_EQ(observed.coverage.back().limitations, (std::vector<std::string>{"Sampled after 1 s."}));
}

// One row of the status table: the HTTP status, and whether it is expected to raise a finding.
struct StatusCase {
    std::int64_t status;
    bool finding;
};

class NonSuccessStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(NonSuccessStatus, OutsideTwoHundredsIsAFinding) {
    auto snapshot = analyze("<title>t</title>", httpProvenance(GetParam().status));
    // The page has a title and no images or canonical links, so the status is the one thing left
    // that can raise a finding and a count is enough.
    EXPECT_EQ(findingCodes(snapshot).size(), GetParam().finding ? 1u : 0u);
}

// Tests both edges of the upper limit, 299 without a finding and 300 with one, and 101 below the
// range. The lambda builds test names such as Status404 from the status alone, so a status may
// appear only once in the table; the framework does not accept duplicate names.
INSTANTIATE_TEST_SUITE_P(Table, NonSuccessStatus,
                         ::testing::Values(StatusCase{404, true}, StatusCase{302, true}, StatusCase{101, true},
                                         StatusCase{204, false}, StatusCase{200, false}, StatusCase{299, false},
                                         StatusCase{300, true}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

// The title holds just a line break and spaces, so it counts as missing. An empty alt is a stated
// choice and raises nothing, whereas a missing alt does. Of the two drawings, the one with an
// aria-label is accepted. That leaves four findings: title, image, drawing, canonical.
TEST(SnapshotAnalyzer, PageFindings) {
    auto snapshot = analyze(R"(<title>
  </title><link rel="canonical" href="/a"><link rel="canonical" href="/b">
<img src="x.png" alt=""><img src="y.png"><svg viewBox="0 0 1 1"></svg><svg aria-label="Logo"></svg>)",
                            httpProvenance(200));
    EXPECT_EQ(findingCodes(snapshot), (std::vector<std::string>{"metadata.title.missing", "image.alt.missing",
                                                                "image.alt.missing", "metadata.canonical.conflict"}));
    // The image and the drawing share one code, so the explanation is what tells them apart.
    EXPECT_EQ(snapshot.findings[1].explanation, "Image markup has no alt attribute.");
    EXPECT_EQ(snapshot.findings[2].explanation, "Inline SVG has no accessible text label.");
    // The conflict is a single finding that points at both canonical links, /a and /b, not one
    // finding per link.
    EXPECT_EQ(snapshot.findings[3].evidence.size(), 2u);
}

// The noindex stands in the meta element and the header says nofollow, which does not forbid
// indexing. Googlebot's row becomes disallowed and keeps both raw values, including the one that
// did not decide it. The row for GPTBot stays unknown, as a general robots directive is not taken
// as binding for that profile.
TEST(SnapshotAnalyzer, IndexingProhibitionDisallowsOnlyWhereItApplies) {
    auto snapshot = analyze(R"(<title>t</title><meta name="robots" content="noindex">)",
                            httpProvenance(200, {HTTPHeader{"X-Robots-Tag", "nofollow"}}));
    ASSERT_EQ(snapshot.policy.size(), 3u);
    EXPECT_EQ(snapshot.policy[0].conclusion, PolicyEvidence::Conclusion::disallowed);
    EXPECT_EQ(snapshot.policy[0].rawValues.size(), 2u);
    EXPECT_EQ(snapshot.policy[2].conclusion, PolicyEvidence::Conclusion::unknown);
}

// What the analysis reads from the response alone: the same records and finding it gives the page, without the
// page's markup.
TEST(SnapshotAnalyzer, WhatTheResponseAloneSays) {
    using Conclusion = PolicyEvidence::Conclusion;
    // The rows separate the two functions: the header decides whether there are indexing records,
    // the status decides whether there is a finding, and neither affects the other. The lower-case
    // "x-robots-tag" shows that header names are matched without regard to case. A header with
    // nofollow still gives three rows, all unknown, while no such header gives none.
    const struct {
        std::string name;
        ResponseProvenance provenance;
        std::vector<Conclusion> indexing;  // Googlebot, OAI-SearchBot, GPTBot; none without an X-Robots-Tag header
        std::vector<std::string> findings;
    } cases[] = {
        {"no header, success", httpProvenance(200, {{"Server", "x"}}), {}, {}},
        {"a failed status", httpProvenance(404), {}, {"http.non-success"}},
        {"a local file", localProvenance(), {}, {}},
        {"noindex", httpProvenance(200, {{"Server", "x"}, {"x-robots-tag", "noindex"}}),
         {Conclusion::disallowed, Conclusion::unknown, Conclusion::unknown}, {}},
        {"a header that allows", httpProvenance(500, {{"X-Robots-Tag", "nofollow"}}),
         {Conclusion::unknown, Conclusion::unknown, Conclusion::unknown}, {"http.non-success"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = SnapshotAnalyzer::responseIndexingDirectives(c.provenance);
        std::vector<Conclusion> conclusions;
        for (const auto& row : rows) conclusions.push_back(row.conclusion);
        EXPECT_EQ(conclusions, c.indexing);
        std::vector<std::string> codes;
        for (const auto& finding : SnapshotAnalyzer::responseFindings(c.provenance)) codes.push_back(finding.code);
        EXPECT_EQ(codes, c.findings);
    }

    // The page's own records read its markup too; the response's read the headers only.
    const auto provenance = httpProvenance(404, {{"Server", "x"}, {"X-Robots-Tag", "noindex"}});
    const auto page = analyze(R"(<title>t</title><meta name="robots" content="nofollow">)", provenance);
    const auto rows = SnapshotAnalyzer::responseIndexingDirectives(provenance);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].profile, "Googlebot");
    EXPECT_EQ(rows[0].rawValues, (std::vector<std::string>{"X-Robots-Tag: noindex"}));
    EXPECT_EQ(rows[0].evidence, (std::vector<EvidenceReference>{EvidenceReference::responseHeader(1)}));
    // The page's row has the meta value beside the header's, two in all, yet the explanation is
    // the same, because the added nofollow does not change the conclusion.
    EXPECT_EQ(page.policy[0].rawValues.size(), 2u);
    EXPECT_EQ(page.policy[0].explanation, rows[0].explanation);
    // Compares whole findings, so the page analysis and the response-only function cannot drift
    // apart in wording, severity or evidence.
    EXPECT_EQ(page.findings.back(), SnapshotAnalyzer::responseFindings(provenance).front());
}

// "Persn" is a misspelt type that the vocabulary does not know, which gives the one finding. The
// second script is not JSON at all; it adds no finding, so an unreadable block is not reported as
// a vocabulary issue.
TEST(SnapshotAnalyzer, SchemaIssuesBecomeFindingsExceptInvalidJSON) {
    auto snapshot = analyze(R"(<title>t</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Persn"}</script>
<script type="application/ld+json">{broken</script>)",
                            httpProvenance(200));
    ASSERT_EQ(findingCodes(snapshot).size(), 1u) << writeJSON(encodeJSON(snapshot.findings), true);
    const auto& finding = snapshot.findings[0];
    EXPECT_EQ(finding.severity, Finding::Severity::review);
    // The evidence is that of the first block, the one with the misspelt type, and the explanation
    // adds the JSON path so the place inside the script can be found.
    EXPECT_EQ(finding.evidence, std::vector<EvidenceReference>{snapshot.structuredData[0].evidence});
    EXPECT_NE(finding.explanation.find(" JSON path: "), std::string::npos);
    EXPECT_EQ(finding.explanation.back(), '.');
}

// Uses try and catch because EXPECT_THROW checks the type of an exception but not the error value
// it carries. FAIL covers the case in which nothing is thrown.
TEST(SnapshotAnalyzer, FileURLFails) {
    try {
        SnapshotAnalyzer().analyze(SourceCapture::fromHTML("<p>x</p>"),
                                   ResponseProvenance(ResponseProvenance::Origin::localFixture, "file:///x.html",
                                                      "file:///x.html", Timestamp{}, {}, std::nullopt, {}, {},
                                                      std::nullopt));
        FAIL();
    } catch (const HTMLParserFailure& failure) {
        EXPECT_EQ(failure.error, HTMLParserError::invalidDocumentURL);
    }
}

// A caller that keeps the analysis's document gets what a second parse of the source would give, and the same
// snapshot as without it.
TEST(SnapshotAnalyzer, TheKeptDocumentIsTheOneAFreshParseGives) {
    // Appends what a careless copy of the document could lose: a base element, which changes how
    // addresses resolve, and misnested tags, which make the parser repair the tree.
    const std::string page = std::string(kGoodPage) + "<base href=\"https://cdn.example.com/\"><b><p>misnested</b>";
    for (const auto& provenance : {httpProvenance(200), localProvenance(), webKitProvenance(std::nullopt)}) {
        SCOPED_TRACE(toString(provenance.origin));
        // One shared capture goes into all three calls, so differences cannot come from the
        // source.
        const Shared<SourceCapture> source(SourceCapture::fromHTML(page));
        const auto kept = SnapshotAnalyzer().analyzeKeepingDocument(source, provenance);
        const auto fresh = StandardHTMLParser().parse(source, provenance.finalURL);
        EXPECT_EQ(kept.snapshot, SnapshotAnalyzer().analyze(source, provenance));
        // Compares pointers, not text: document and snapshot must share one capture instead of
        // each holding its own copy of the HTML.
        EXPECT_EQ(kept.document.source.pointer(), kept.snapshot.source.pointer());
        EXPECT_EQ(kept.document.finalURL, fresh.finalURL);
        EXPECT_EQ(kept.document.nodes, fresh.nodes);
        EXPECT_EQ(kept.document.urlResolver.effectiveBaseURL(), fresh.urlResolver.effectiveBaseURL());
        EXPECT_EQ(kept.document.diagnostics, fresh.diagnostics);
    }
}

TEST(SnapshotAnalyzer, ConcurrentAnalysesAgree) {
    // Each test runs in its own process, so these threads also race for the first vocabulary load.
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result] { result = writeJSON(encodeJSON(analyze(kGoodPage, httpProvenance(200))), false); });
    }
    // Joins before the results are read. The expected text is computed afterwards on one thread,
    // when the shared data has already been loaded.
    for (auto& thread : threads) thread.join();
    auto expected = writeJSON(encodeJSON(analyze(kGoodPage, httpProvenance(200))), false);
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace SnapshotAnalyzerTests
}  // namespace quiverbed

namespace quiverbed {
namespace SnapshotAnalyzerTests {

// A 1 MiB label named 32 times by one link fills the link extraction's copy budget; the next link's own text
// is then cut, which the coverage says and the review does not take for a missing text.
TEST(SnapshotAnalyzer, LinkTextsCutByTheCopyBudgetLeaveALimitationNotAReviewIssue) {
    constexpr std::size_t overhead = LinkExtractor::kCopiedTextOverheadBytes;
    // Derived from the extractor's own constants, so the label keeps its relation to the budget
    // when those change.
    constexpr std::size_t exact = (LinkExtractor::kMaximumCopiedBytes - overhead) / 32 - overhead;
    // The first link has no content and depends on the label for its text; the second has its own
    // text and no label. If the second one changes, the cause is what the first has used up.
    const auto page = [](const std::string& labelledBy) {
        return "<title>Cut</title><p id=big>" + std::string(exact, 'x') + "</p><a href=/a aria-labelledby=\"" +
               labelledBy + "\"></a><a href=/b>after</a>";
    };
    std::string tokens;
    for (int i = 0; i < 31; ++i) tokens += " big";
    const auto cut = analyze(page(tokens), localProvenance());
    ASSERT_EQ(cut.links.size(), 2u);
    // An empty text here does not mean that the link has none, as the markup says "after". The
    // limitation in the coverage row is what lets a reader tell the two cases apart.
    EXPECT_EQ(cut.links[1].text, "");
    const auto& row = cut.coverageRow(Capability::links);
    EXPECT_EQ(row.state, Coverage::State::partial);
    EXPECT_NE(std::find(row.limitations.begin(), row.limitations.end(), LinkExtractor::kCopyBudgetLimitation),
              row.limitations.end());
    // Checks the evidence of all review issues rather than one id, so the link may not be blamed
    // under another title either.
    for (const auto& issue : PageReview::issues(cut)) {
        for (const auto& evidence : issue.evidence) EXPECT_NE(evidence, cut.links[1].evidence) << issue.title;
    }

    // The same markup with the label named once stays within the budget, which shows that the
    // empty text above came from the budget and not from the page.
    const auto whole = analyze(page("big"), localProvenance());
    EXPECT_EQ(whole.links[1].text, "after");
    EXPECT_EQ(whole.coverageRow(Capability::links).state, Coverage::State::complete);
}

// Evidence of the page findings with this code, and of the review issues with this id.
std::vector<EvidenceReference> findingEvidence(const PageSnapshot& snapshot, std::string_view code) {
    std::vector<EvidenceReference> evidence;
    for (const auto& finding : snapshot.findings) {
        if (finding.code == code) evidence.insert(evidence.end(), finding.evidence.begin(), finding.evidence.end());
    }
    return evidence;
}

// The review is worked out from the snapshot on each call and matched by issue id, which differs
// from the finding codes: the drawings below are "image.alt.missing" in one and
// "images.svg.label.missing" in the other.
std::vector<EvidenceReference> reviewEvidence(const PageSnapshot& snapshot, std::string_view id) {
    std::vector<EvidenceReference> evidence;
    for (const auto& issue : PageReview::issues(snapshot)) {
        if (issue.id == id) evidence.insert(evidence.end(), issue.evidence.begin(), issue.evidence.end());
    }
    return evidence;
}

bool contains(const std::vector<EvidenceReference>& evidence, const EvidenceReference& reference) {
    return std::find(evidence.begin(), evidence.end(), reference) != evidence.end();
}

// 32 pieces of a 1 MiB label spend the image extraction's copy budget to the byte, so the second drawing's
// label is cut. Only a drawing labelled by other elements alone can have lost its label that way; one with no
// label at all is still reported.
TEST(SnapshotAnalyzer, InlineSVGLabelsCutByTheCopyBudgetRaiseNoMissingLabelFinding) {
    constexpr std::size_t overhead = ImageExtractor::kCopiedTextOverheadBytes;
    // Each piece costs its bytes plus an overhead, and one more overhead is set aside first. With
    // a made-up budget of 650 and an overhead of 10, (650 - 10) / 32 - 10 gives 10 bytes: 32
    // pieces at 20 make 640, and the last 10 complete the 650.
    constexpr std::size_t exact = (ImageExtractor::kMaximumCopiedBytes - overhead) / 32 - overhead;
    // Four drawings, in the order of the indices used below: 0 takes the big label, 1 a small one,
    // 2 names an id that does not exist, and 3 has no label attribute.
    const auto page = [](const std::string& labelledBy) {
        return "<title>Cut</title><p id=big>" + std::string(exact, 'x') + "</p><p id=small>small</p><svg " +
               "aria-labelledby=\"" + labelledBy + "\"></svg><svg aria-labelledby=small></svg>" +
               "<svg aria-labelledby=nowhere></svg><svg></svg>";
    };
    std::string tokens = "big";
    for (int i = 0; i < 31; ++i) tokens += " big";

    const auto cut = analyze(page(tokens), localProvenance());
    ASSERT_EQ(cut.images.size(), 4u);
    // The extraction itself records the cut label as missing, so the findings and the review must
    // look further than this value before they report it.
    EXPECT_TRUE(std::holds_alternative<ImageOccurrence::AlternativeText::Missing>(cut.images[1].alt.value));
    EXPECT_EQ(cut.coverageRow(Capability::images).state, Coverage::State::partial);
    const auto cutFindings = findingEvidence(cut, "image.alt.missing");
    const auto cutReview = reviewEvidence(cut, "images.svg.label.missing");
    // Drawing 2 would lack a label in any case, but once the budget is spent it cannot be told
    // from drawing 1, whose label exists. Both are therefore left out.
    for (std::size_t i : {1, 2}) {
        EXPECT_FALSE(contains(cutFindings, cut.images[i].evidence)) << i;
        EXPECT_FALSE(contains(cutReview, cut.images[i].evidence)) << i;
    }
    EXPECT_TRUE(contains(cutFindings, cut.images[3].evidence));
    EXPECT_TRUE(contains(cutReview, cut.images[3].evidence));

    const auto whole = analyze(page("big"), localProvenance());
    EXPECT_EQ(whole.coverageRow(Capability::images).state, Coverage::State::complete);
    EXPECT_EQ(std::get<ImageOccurrence::AlternativeText::Text>(whole.images[1].alt.value).text, "small");
    const auto wholeFindings = findingEvidence(whole, "image.alt.missing");
    const auto wholeReview = reviewEvidence(whole, "images.svg.label.missing");
    // Within the budget nothing was cut, so the reference to an unknown id counts as a missing
    // label again and drawing 2 is reported together with drawing 3.
    for (std::size_t i : {2, 3}) {
        EXPECT_TRUE(contains(wholeFindings, whole.images[i].evidence)) << i;
        EXPECT_TRUE(contains(wholeReview, whole.images[i].evidence)) << i;
    }
}

// Every step of the analysis that walks the whole page looks at the stop token as it goes, not only between the
// steps: once the stop is requested each gives nothing but CancellationError, and while it is not each gives what
// it gives without a token.
TEST(SnapshotAnalyzer, EveryStepThatWalksThePageEndsAtItsStop) {
    // Holds something for each step to find: an Open Graph title, an icon, JSON-LD, a heading, a
    // link, an image and an itemscope. Otherwise a step could return an empty result and the
    // comparison would say little.
    const std::string html =
        "<title>T</title><meta property=og:title content=T><link rel=icon href=/i.png>"
        "<script type=application/ld+json>{\"@type\":\"Thing\"}</script>"
        "<main><h1>H</h1><p>One <a href=/x>link</a> <img src=/a.png alt=A></p><div itemscope>x</div></main>";
    const auto source = SourceCapture::fromHTML(html);
    const auto provenance = httpProvenance(200);
    // Document, names and images are prepared without a token, so that a CancellationError further
    // down can come from the step under test alone.
    const auto document = StandardHTMLParser().parse(source, kURL);
    const ElementNames names(document);
    const auto images = ImageExtractor().extract(document, names);
    using Run = std::function<std::string(const std::stop_token&)>;
    const struct {
        const char* step;
        Run run;  // what the step gave, as JSON or a count
    } cases[] = {
        {"listing the parsed nodes",
         [&](const std::stop_token& stop) {
             // The parse gets no token here; just the listing of its nodes does.
             return std::to_string(parsedNodes(HTMLParser::parse(html, 1000, 100), 1000, 100, 1 << 20, stop)
                                       .nodes.size());
         }},
        {"semantic content",
         [&](const std::stop_token& stop) {
             return encodeJSONText(SemanticExtractor().extract(document, names, stop), false);
         }},
        {"structured data",
         [&](const std::stop_token& stop) {
             return encodeJSONText(StructuredDataExtractor::extract(document, names, stop), false);
         }},
        {"links",
         [&](const std::stop_token& stop) {
             return encodeJSONText(LinkExtractor::extractWithBudget(document, names, stop).links, false);
         }},
        {"images",
         [&](const std::stop_token& stop) {
             return encodeJSONText(ImageExtractor().extractWithBudget(document, names, stop).images, false);
         }},
        {"site technology",
         [&](const std::stop_token& stop) {
             return encodeJSONText(SiteTechnologyDetector::detect(document, names, provenance, stop), false);
         }},
        {"page presentation metadata",
         [&](const std::stop_token& stop) {
             // The walk happens in the constructor, so that is where the stop has to throw. The
             // two values are joined by a bar to give one comparable string.
             const PagePresentationMetadata metadata(document, stop);
             return std::string(metadata.faviconURL.value_or("")) + "|" +
                    (metadata.openGraph ? metadata.openGraph->title.value_or("") : "");
         }},
        {"image presentation metadata",
         [&](const std::stop_token& stop) {
             return std::to_string(ImagePresentationMetadata::metadataByImageID(images, &document, stop).size());
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.step);
        std::stop_source running;
        // A default token has no stop source and can never be stopped, whereas this one could be
        // but is not. Both must give the same result, so a token that is merely present changes
        // nothing.
        EXPECT_EQ(row.run(running.get_token()), row.run({}));
        std::stop_source stopped;
        // The stop is already requested when the step begins.
        // StopDuringTheSemanticExtractionGivesNoBlocks covers one that arrives during the walk.
        stopped.request_stop();
        EXPECT_THROW(row.run(stopped.get_token()), CancellationError);
    }
}

// Long paragraphs full of inline links, as articles have them: about 90,000 nodes, whose semantic extraction takes
// milliseconds.
std::string longLinkedArticle() {
    std::string html = "<!doctype html><title>Article</title><main>";
    // Each round adds 15 nodes: the paragraph, its four inline elements, the four texts inside
    // them, the five texts around them and the line break after it. 6000 rounds make the 90,000.
    for (int i = 0; i < 6000; ++i) {
        html += "<p>Paragraph " + std::to_string(i) + " reads <a href=\"/a/" + std::to_string(i) +
                "\">a link</a>, then <em>more</em> text and <a href=\"/b\">another</a> with <b>bold</b> words.</p>\n";
    }
    return html + "</main>";
}

// A stop requested partway through the reading of a large page's semantic content ends that walk: it throws rather
// than hand back the blocks read so far.
TEST(SnapshotAnalyzer, StopDuringTheSemanticExtractionGivesNoBlocks) {
    // Parsing and naming are finished before the stop can be requested, so the exception must come
    // from the semantic extraction. The page has to stay large: a short one could be read to its
    // end before the stop takes effect.
    const auto document = StandardHTMLParser().parse(SourceCapture::fromHTML(longLinkedArticle()), kURL);
    const ElementNames names(document);
    const auto extract = [&](const std::stop_token& stop) {
        return SemanticExtractor().extract(document, names, stop).blocks.size();
    };
    // Is assigned only if the extraction returns. Still being empty afterwards proves that no
    // count, not even a partial one, was handed back.
    std::optional<std::size_t> blocks;
    EXPECT_THROW(blocks = testing::runStoppingPartway(extract), CancellationError);
    EXPECT_EQ(blocks, std::nullopt);
}

}  // namespace SnapshotAnalyzerTests
}  // namespace quiverbed
