/*
 * Checks the texts, order and row indexes of the cards that make up the access pane, and the way
 * the find text narrows them. Snapshots come from a local HTTP server, from HTML analysed in
 * place, or from records filled in by hand; they go through AccessPaneContent::make or straight to
 * one card's function. Small helpers flatten a card into strings or indexes, so one comparison
 * covers both content and order. A capture is also tested together with its original response,
 * whose records follow its own. Row indexes matter throughout, because the selection a row opens
 * is built from them.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/AccessPaneContent.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"
#include "Quiverleaf/Model/Report/Panes/InspectionFixtures.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace AccessPaneContentTests {

using quiverbed::Capability;
using quiverbed::Coverage;
using quiverbed::Diagnostic;
using quiverbed::Finding;
using quiverbed::MetadataOccurrence;
using quiverbed::PolicyEvidence;
using quiverbed::RenderingObservation;
using quiverbed::ResponseProvenance;
using quiverbed::testing::LocalHTTPServer;
using testing::AnalysedPage;

// Given both to the pane and to formattedFetchedAt in the expected lines, so the two sides write
// the inspection time in the same way.
constexpr const char* kLocale = "en_US";

// The response card as lines: "label: value" for a row, "note: text" and "button: title" for the others.
std::vector<std::string> lines(const AccessResponseCard& card) {
    // Inside this body the name means the vector, not the function. An item holds one alternative
    // at a time, so at most one of the three tests below matches and the lines keep the order of
    // the card's items.
    std::vector<std::string> lines;
    for (const auto& item : card.items) {
        if (const auto* row = std::get_if<LabelValue>(&item)) lines.push_back(row->label + ": " + row->value);
        if (const auto* note = std::get_if<AccessResponseCard::Note>(&item)) lines.push_back("note: " + note->text);
        if (const auto* button = std::get_if<AccessResponseCard::ShowOriginalHTML>(&item)) {
            // The prefix tells a button from a note with the same text, so a change of an item's
            // kind fails the comparison too.
            lines.push_back("button: " + button->title);
        }
    }
    return lines;
}

// The three texts that identify a policy row. Explanations, rules and limitations are left out, so
// the tests that care about those check them separately.
struct PolicyLine {
    std::string dimension;
    std::string profile;
    std::string badge;

    // Comparing two vectors of these lines needs equality of their elements.
    bool operator==(const PolicyLine&) const = default;
    // GoogleTest finds this operator through the type and prints mismatching lines as text;
    // without it a failure would show raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const PolicyLine& line) {
        return out << line.dimension << " / " << line.profile << " / " << line.badge;
    }
};

// Keeps the card's row order, so the expected lists below also fix which dimension comes first and
// the order of crawlers within it.
std::vector<PolicyLine> policyLines(const AccessPolicyCard& card) {
    std::vector<PolicyLine> lines;
    for (const auto& row : card.rows) lines.push_back({row.dimensionTitle, row.profile, row.conclusionBadge});
    return lines;
}

// Follows a page reached through two redirects, from the response card to the crawler rules. No
// original response and no find text are passed, so each row comes from the snapshot itself.
TEST(AccessPaneContentTest, AnHTTPSnapshotShowsItsResponseRedirectsAndThePolicyOfEachCrawler) {
    LocalHTTPServer server;
    const auto snapshot = testing::inspectRedirectedPage(server);

    const auto content = AccessPaneContent::make(snapshot, nullptr, nullptr, "", kLocale);

    EXPECT_EQ(content.title, "Access & metadata");
    EXPECT_EQ(content.response.title, "Response");
    // The URLs are asked of the running server instead of being written out. The comparison is
    // exact, so it also shows that a plain HTTP response adds no notes and no button.
    EXPECT_EQ(lines(content.response),
              (std::vector<std::string>{"Origin: Anonymous HTTP request from this computer", "Status: 200",
                                        "Content type: text/html; charset=utf-8",
                                        "Requested: " + server.url("/start"), "Final URL: " + server.url("/page"),
                                        "Inspected: " + formattedFetchedAt(snapshot.provenance.fetchedAt, kLocale),
                                        "Request profile: Quiverleaf anonymous"}));
    // Asserted, not merely expected, because the next lines dereference the optional; an empty one
    // ends the test here.
    ASSERT_TRUE(content.response.redirects);
    EXPECT_EQ(content.response.redirects->label, "2 redirects");
    EXPECT_EQ(content.response.redirects->lines,
              (std::vector<std::string>{"301 · " + server.url("/start") + " → " + server.url("/middle"),
                                        "302 · " + server.url("/middle") + " → " + server.url("/page")}));
    // A copy cut down to its first hop tests the singular label, leaving the two-hop snapshot
    // intact for the policy checks below.
    auto oneHop = snapshot;
    oneHop.provenance.redirects.resize(1);
    const auto oneRedirect = AccessPaneContent::make(oneHop, nullptr, nullptr, "", kLocale).response.redirects;
    ASSERT_TRUE(oneRedirect);
    EXPECT_EQ(oneRedirect->label, "1 redirect");

    // The analyzer's indexing directives first, then one robots.txt record per crawler.
    EXPECT_EQ(policyLines(content.policy),
              (std::vector<PolicyLine>{{"Indexing directives", "Googlebot", "Disallowed"},
                                       {"Indexing directives", "OAI-SearchBot", "Unknown"},
                                       {"Indexing directives", "GPTBot", "Unknown"},
                                       {"robots.txt crawl permission", "Googlebot", "Allowed"},
                                       {"robots.txt crawl permission", "OAI-SearchBot", "Allowed"},
                                       {"robots.txt crawl permission", "GPTBot", "Disallowed"}}));
    EXPECT_FALSE(content.policy.emptyState);
    // Without a filter or carried records, a row's index is its place in snapshot.policy, so
    // explanation and selection can be checked against the same position.
    for (std::size_t i = 0; i < content.policy.rows.size(); ++i) {
        const auto& row = content.policy.rows[i];
        EXPECT_EQ(row.index, i);
        // The cast turns the unsigned index into the signed type explicitly, since brace
        // initialisation rejects a narrowing conversion.
        EXPECT_EQ(row.inspectAction, ReaderSelection{ReaderSelection::Policy{static_cast<std::int64_t>(i)}});
        EXPECT_EQ(row.explanation, snapshot.policy[i].explanation);
    }
    // Row 5 is the third crawler of the second group: three indexing rows take 0 to 2, and the
    // robots.txt rows take 3 to 5.
    const auto& gptBot = content.policy.rows[5];
    ASSERT_TRUE(gptBot.matchedRule);
    EXPECT_EQ(gptBot.matchedRule->label, "Matched rule");
    // Looks only for the directive's name within the value, so the test does not depend on the
    // whole wording of the rule.
    EXPECT_NE(gptBot.matchedRule->value.find("Disallow"), std::string::npos) << gptBot.matchedRule->value;
    ASSERT_TRUE(gptBot.limitations);
    EXPECT_EQ(gptBot.limitations->label, "Limitations");
}

// With JavaScript on, the report shows a capture of the page: its own meta robots come from the page as rendered,
// and the X-Robots-Tag directives, robots.txt records, findings and coverage of the original response it carries
// follow, each naming its source, with indexes past the capture's own records.
TEST(AccessPaneContentTest, ACaptureShowsTheCrawlerVerdictsOfItsOriginalResponseWithTheirSources) {
    LocalHTTPServer server;
    const auto original = testing::inspectRedirectedPage(server);
    // Holds what a capture takes over from its original response. It is passed to the pane apart
    // from the original snapshot, and the end of this test shows that the two arguments have
    // separate effects.
    const auto carried = quiverbed::OriginalResponse::of(original);
    AnalysedPage page("<!doctype html><title>Page</title><meta name=robots content=nofollow><p>Text</p>");
    // The page's source is analysed again under a WebKit provenance, because AnalysedPage by
    // itself describes a local file. The capture's requested and final URL are both the original's
    // final URL.
    PageSnapshot capture = quiverbed::SnapshotAnalyzer().analyze(
        page.snapshot.source,
        ResponseProvenance(ResponseProvenance::Origin::webKitDOM, original.provenance.finalURL,
                           original.provenance.finalURL, original.provenance.fetchedAt,
                           quiverbed::RequestProfile{"WebKit DOM sample", "", {}}, std::nullopt, {}, {},
                           std::nullopt));
    // The expected indexes below rest on this count: the capture's own records take 0 to 2, so the
    // first carried record gets index 3.
    ASSERT_EQ(capture.policy.size(), 3u);

    const auto content = AccessPaneContent::make(capture, &original, &carried, "", kLocale);
    const std::string rendered = "The page as rendered (meta robots)";
    const std::string header = "The original HTTP response (X-Robots-Tag header)";
    const std::string robots = "robots.txt, read with the original HTTP response";
    // Each row becomes one string with its source at the end, so a right verdict under a wrong
    // source still fails.
    std::vector<std::string> rows;
    for (const auto& row : content.policy.rows) {
        // An assertion inside the loop, since the source is dereferenced right after it. Once a
        // carried response is shown, the capture's own rows must name their source as well.
        ASSERT_TRUE(row.source);
        EXPECT_EQ(row.source->label, "Source");
        rows.push_back(row.dimensionTitle + " / " + row.profile + " / " + row.conclusionBadge + " / " +
                       row.source->value);
        EXPECT_EQ(row.inspectAction, ReaderSelection{ReaderSelection::Policy{static_cast<std::int64_t>(row.index)}});
    }
    // Verdicts are not merged: Googlebot is Unknown by the rendered meta robots and Disallowed by
    // the response header, and both rows stay, each under its own source.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Indexing directives / Googlebot / Unknown / " + rendered,
                        "Indexing directives / OAI-SearchBot / Unknown / " + rendered,
                        "Indexing directives / GPTBot / Unknown / " + rendered,
                        "Indexing directives / Googlebot / Disallowed / " + header,
                        "Indexing directives / OAI-SearchBot / Unknown / " + header,
                        "Indexing directives / GPTBot / Unknown / " + header,
                        "robots.txt crawl permission / Googlebot / Allowed / " + robots,
                        "robots.txt crawl permission / OAI-SearchBot / Allowed / " + robots,
                        "robots.txt crawl permission / GPTBot / Disallowed / " + robots}));
    // Three own records and six carried ones make nine rows, so the last index is 3 + 6 - 1 = 8.
    // The explanation checked next shows that this index stands for the original's last record.
    EXPECT_EQ(content.policy.rows.back().index, 8u);
    EXPECT_EQ(content.policy.rows.back().explanation, original.policy.back().explanation);
    EXPECT_TRUE(content.policy.rows.back().matchedRule);

    // Coverage of robots.txt and of the HTTP answer is the original's, never a local document's.
    const auto robotsRow = std::find_if(content.coverage.rows.begin(), content.coverage.rows.end(),
                                        [](const auto& row) { return row.capability == "robots.txt policy"; });
    // Stops the test when the row was not found, because the end iterator must not be dereferenced
    // below.
    ASSERT_NE(robotsRow, content.coverage.rows.end());
    EXPECT_EQ(robotsRow->state, "Partial");
    // Comparing with the first limitation alone works only while the record has exactly one, since
    // the coverage card joins several into one text.
    EXPECT_EQ(robotsRow->detail, original.coverageRow(Capability::robotsPolicy).limitations.front());
    for (const auto& row : content.coverage.rows) EXPECT_EQ(row.detail.find("local document"), std::string::npos);

    // Without what the original carries, the capture shows its own records alone, and no row names a source; nor
    // does a page with a response of its own.
    const auto alone = AccessPaneContent::make(capture, &original, nullptr, "", kLocale);
    // The original snapshot is still passed here; only the carried records are withheld. That
    // alone brings the list back to the capture's three rows.
    ASSERT_EQ(alone.policy.rows.size(), 3u);
    for (const auto& row : alone.policy.rows) EXPECT_FALSE(row.source);
    const auto http = AccessPaneContent::make(original, nullptr, &carried, "", kLocale);
    // The opposite case: carried records are passed, but the snapshot is an HTTP response itself,
    // so its row count stays that of its own policy.
    ASSERT_EQ(http.policy.rows.size(), original.policy.size());
    for (const auto& row : http.policy.rows) EXPECT_FALSE(row.source);
}

// A failed original answer is one of a capture's findings, after the capture's own.
TEST(AccessPaneContentTest, ACaptureListsTheFindingsOfItsOriginalResponse) {
    // The missing title is there to give the page a finding of its own, so that the order of own
    // and carried findings can be seen.
    AnalysedPage page("<!doctype html><p>No title</p>");
    PageSnapshot capture = page.snapshot;
    capture.provenance.origin = ResponseProvenance::Origin::webKitDOM;
    PageSnapshot original = page.snapshot;
    // The status is set after the analysis, so the copied findings still hold only the page's one.
    // The failed answer must nevertheless come out as a finding, and the page's own must not be
    // listed a second time.
    original.provenance.status = 503;
    const auto carried = quiverbed::OriginalResponse::of(original);
    // With one finding of its own, the capture's carried finding must get index 1, which the
    // evidence action below relies on.
    ASSERT_EQ(capture.findings.size(), 1u);

    const auto findings = findingsCard(capture, "", &carried);
    ASSERT_EQ(findings.rows.size(), 2u);
    EXPECT_EQ(findings.rows[0].source, (LabelValue{"Source", "The page as rendered"}));
    EXPECT_EQ(findings.rows[1].code, "http.non-success");
    EXPECT_EQ(findings.rows[1].source, (LabelValue{"Source", "The original HTTP response"}));
    EXPECT_EQ(findings.rows[1].evidenceAction, ReaderSelection{ReaderSelection::Finding{1}});
    // Without the carried response there is only one possible source, so the row does not name it.
    // Here at() turns a missing row into a test failure instead of an invalid access.
    EXPECT_FALSE(findingsCard(capture, "").rows.at(0).source);
}

// Values that a file cannot have, such as a status, stay in the card as "Not observed" rows
// instead of disappearing.
TEST(AccessPaneContentTest, ALocalFileHasNoNetworkEvidence) {
    AnalysedPage page("<!doctype html><title>Local</title><p>Text</p>");

    const auto content = AccessPaneContent::make(page.snapshot, nullptr, nullptr, "", kLocale);

    EXPECT_EQ(lines(content.response),
              (std::vector<std::string>{
                  "Origin: Local HTML file · no network evidence", "Status: Not observed",
                  "Content type: Not observed", std::string("Requested: ") + testing::kPageURL,
                  std::string("Final URL: ") + testing::kPageURL,
                  "Inspected: " + formattedFetchedAt(page.snapshot.provenance.fetchedAt, kLocale),
                  "Request profile: Local HTML file"}));
    EXPECT_FALSE(content.response.redirects);
    // Only the indexing group appears. No robots.txt was read for a file, so there are no crawl
    // permission rows, not even Unknown ones.
    EXPECT_EQ(policyLines(content.policy), (std::vector<PolicyLine>{{"Indexing directives", "Googlebot", "Unknown"},
                                                                    {"Indexing directives", "OAI-SearchBot", "Unknown"},
                                                                    {"Indexing directives", "GPTBot", "Unknown"}}));
}

// The response card has up to three groups here: the rendering, the original response, and the
// rows of the sample itself. The cases vary only the middle one.
TEST(AccessPaneContentTest, ACapturedDOMSampleShowsHowItWasRenderedBesideTheOriginalResponse) {
    AnalysedPage page("<!doctype html><title>Rendered</title><p>Text</p>");
    PageSnapshot sample = page.snapshot;
    sample.provenance.origin = ResponseProvenance::Origin::webKitDOM;
    sample.provenance.status = std::nullopt;
    // Width and height end up in a single Viewport line, while each entry of the last list becomes
    // a note of its own.
    sample.provenance.rendering =
        RenderingObservation{"WebKitGTK", 1280, 800, true, "after load", "ephemeral", {"No scrolling", "No input"}};
    PageSnapshot original = page.snapshot;
    original.provenance.status = 200;
    original.provenance.finalURL = "https://example.com/final";
    // Copied after the final URL was set, so the two originals differ in their status alone.
    PageSnapshot originalWithoutStatus = original;
    originalWithoutStatus.provenance.status = std::nullopt;

    // The part all cases begin with. The origin's wording already says that this is not the
    // original HTTP response.
    const std::vector<std::string> rendering = {
        "Origin: Serialized WebKit DOM · separate from original HTTP",
        "Engine: WebKitGTK",
        "Viewport: 1280 × 800",
        "Capture timing: after load",
        "Session: ephemeral",
        "note: No scrolling",
        "note: No input"};
    // The sample's own rows, the same in each case. Its status stays "Not observed" even when the
    // original's status is 200, so the two are never mixed.
    const std::vector<std::string> rest = {
        "Status: Not observed", "Content type: Not observed", std::string("Requested: ") + testing::kPageURL,
        std::string("Final URL: ") + testing::kPageURL,
        "Inspected: " + formattedFetchedAt(sample.provenance.fetchedAt, kLocale), "Request profile: Local HTML file"};
    // Appends the groups in the order given, which lets each case spell out only the lines in
    // which it differs.
    auto joined = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The pointers refer to the snapshots above, which outlive the loop. With a null pointer the
    // whole middle group goes, including the button.
    const struct {
        const char* name;
        const PageSnapshot* original;
        std::vector<std::string> expected;
    } cases[] = {
        {"with the original response", &original,
         joined({rendering,
                 {"Original HTTP status: 200", "Original HTTP URL: https://example.com/final",
                  "button: Show original HTML evidence"},
                 rest})},
        {"original without status", &originalWithoutStatus,
         joined({rendering,
                 {"Original HTTP status: Not observed", "Original HTTP URL: https://example.com/final",
                  "button: Show original HTML evidence"},
                 rest})},
        {"without the original", nullptr, joined({rendering, rest})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(AccessPaneContent::make(sample, c.original, nullptr, "", kLocale).response), c.expected)
            << c.name;
    }
    // The original group hangs on the rendering observation, whatever the origin says.
    EXPECT_EQ(lines(AccessPaneContent::make(page.snapshot, &original, nullptr, "", kLocale).response).size(), 7u);
}

// A snapshot with hand-made records, so each row's texts are known.
PageSnapshot recordsSnapshot() {
    // The order of the records is part of the fixture: the find text test expects their positions,
    // metadata 0 to 4, policy 0 and 1, findings 0 and 1. Inserting a record in between shifts
    // those numbers.
    PageSnapshot snapshot;
    auto metadata = [](std::string name, std::string value) {
        MetadataOccurrence occurrence;
        occurrence.name = std::move(name);
        occurrence.value = std::move(value);
        return occurrence;
    };
    // Two details serve the find text test: the double space in the description, which only this
    // entry has, and the capital letter in the last URL, which a search in lower case must still
    // match.
    snapshot.metadata = {metadata("title", "Fresh bread daily"), metadata("description", "A summary  of loaves"),
                         metadata("canonical", "https://example.com/page"), metadata("og:type", "website"),
                         metadata("og:url", "https://example.com/Canonical-page")};
    // Has neither a matched rule nor limitations, so its row must leave both out; the second
    // policy record has both.
    PolicyEvidence indexing;
    indexing.dimension = PolicyEvidence::Dimension::indexingDirective;
    indexing.conclusion = PolicyEvidence::Conclusion::allowed;
    indexing.profile = "Googlebot";
    indexing.explanation = "No robots meta element or X-Robots-Tag header prohibits indexing.";
    PolicyEvidence robots;
    robots.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
    robots.conclusion = PolicyEvidence::Conclusion::disallowed;
    robots.profile = "GPTBot";
    robots.matchedRule = "Disallow: /";
    robots.explanation = "GPTBot: the page is disallowed.";
    robots.limitations = {"First limitation.", "Second limitation."};
    snapshot.policy = {indexing, robots};
    // Two limitations here and none in the next finding cover both the joined line and its
    // absence.
    Finding finding;
    finding.code = "metadata.description.short";
    finding.severity = Finding::Severity::warning;
    finding.explanation = "The description is short.";
    finding.limitations = {"Counted in characters.", "Not a ranking signal."};
    Finding information;
    information.code = "links.none";
    information.severity = Finding::Severity::information;
    information.explanation = "The page has no links.";
    snapshot.findings = {finding, information};
    // Covers the three shapes of a coverage detail: a complete capability without limitations, a
    // partial one with two, and one that is not implemented and records none.
    snapshot.coverage = {Coverage{Capability::htmlDOM, Coverage::State::complete, {}},
                         Coverage{Capability::microdata, Coverage::State::partial, {"One.", "Two."}},
                         Coverage{Capability::verifiedProviderAccess, Coverage::State::notImplemented, {}}};
    // The severities differ on purpose: the card lists the messages in record order and neither
    // sorts nor marks them.
    snapshot.diagnostics = {Diagnostic{"html.a", Diagnostic::Severity::warning, "First message", {}},
                            Diagnostic{"html.b", Diagnostic::Severity::error, "Second message", {}},
                            Diagnostic{"jsonld.c", Diagnostic::Severity::information, "Third message", {}}};
    return snapshot;
}

// Checks how records turn into text, above all how several limitations are joined, which differs
// from card to card.
TEST(AccessPaneContentTest, PolicyFindingAndCoverageRowsShowTheirRecords) {
    const auto content = AccessPaneContent::make(recordsSnapshot(), nullptr, nullptr, "", kLocale);

    ASSERT_EQ(content.policy.rows.size(), 2u);
    const auto& allowed = content.policy.rows[0];
    EXPECT_EQ(allowed.dimensionTitle, "Indexing directives");
    EXPECT_EQ(allowed.conclusionBadge, "Allowed");
    EXPECT_FALSE(allowed.matchedRule);
    EXPECT_FALSE(allowed.limitations);
    const auto& disallowed = content.policy.rows[1];
    EXPECT_EQ(disallowed.dimensionTitle, "robots.txt crawl permission");
    EXPECT_EQ(disallowed.conclusionBadge, "Disallowed");
    EXPECT_EQ(disallowed.profile, "GPTBot");
    EXPECT_EQ(disallowed.matchedRule, (LabelValue{"Matched rule", "Disallow: /"}));
    // Both limitations form one entry with a blank line between them, unlike the parser
    // diagnostics below, where each message is an entry of its own.
    EXPECT_EQ(disallowed.limitations,
              (DisclosureContent{"Limitations", {"First limitation.\n\nSecond limitation."}}));
    EXPECT_EQ(disallowed.inspectHelp, "Inspect policy evidence");

    ASSERT_EQ(content.findings.rows.size(), 2u);
    EXPECT_FALSE(content.findings.emptyState);
    const auto& warning = content.findings.rows[0];
    EXPECT_EQ(warning.severityBadge, "Warning");
    EXPECT_EQ(warning.code, "metadata.description.short");
    // A finding shows its limitations on a single line, so they are joined by a space and not by a
    // blank line.
    EXPECT_EQ(warning.limitationsLine, "Counted in characters. Not a ranking signal.");
    EXPECT_EQ(warning.evidenceTitle, "Evidence");
    EXPECT_EQ(content.findings.rows[1].severityBadge, "Information");
    // No limitations means no value at all, not an empty line.
    EXPECT_FALSE(content.findings.rows[1].limitationsLine);

    EXPECT_EQ(content.coverage.title, "Inspection coverage");
    // An empty list of limitations gets a stock sentence, even for the capability that is not
    // implemented; two limitations are joined by a blank line.
    EXPECT_EQ(content.coverage.rows,
              (std::vector<AccessCoverageCard::Row>{
                  {"Recovered HTML DOM", "Complete", "No additional limitations recorded."},
                  {"Microdata", "Partial", "One.\n\nTwo."},
                  {"Verified provider access", "Not implemented", "No additional limitations recorded."}}));
    EXPECT_EQ(content.coverage.diagnostics,
              (DisclosureContent{"Parser diagnostics (3)", {"First message", "Second message", "Third message"}}));
}

// Calls the card functions directly with a snapshot that holds a single record, so each badge
// depends on one enum value and nothing else.
TEST(AccessPaneContentTest, BadgesCapitalizeTheCaseName) {
    const std::pair<PolicyEvidence::Conclusion, const char*> conclusions[] = {
        {PolicyEvidence::Conclusion::unknown, "Unknown"},
        {PolicyEvidence::Conclusion::allowed, "Allowed"},
        {PolicyEvidence::Conclusion::disallowed, "Disallowed"},
        {PolicyEvidence::Conclusion::observed, "Observed"},
        {PolicyEvidence::Conclusion::unavailable, "Unavailable"}};
    for (const auto& [conclusion, word] : conclusions) {
        PageSnapshot snapshot;
        // emplace_back returns the new record, whose other fields keep their defaults; the row
        // must appear even with empty texts.
        snapshot.policy.emplace_back().conclusion = conclusion;
        EXPECT_EQ(policyCard(snapshot, "").rows.at(0).conclusionBadge, word);
    }
    const std::pair<Finding::Severity, const char*> severities[] = {{Finding::Severity::information, "Information"},
                                                                    {Finding::Severity::review, "Review"},
                                                                    {Finding::Severity::warning, "Warning"},
                                                                    {Finding::Severity::error, "Error"}};
    for (const auto& [severity, word] : severities) {
        PageSnapshot snapshot;
        snapshot.findings.emplace_back().severity = severity;
        EXPECT_EQ(findingsCard(snapshot, "").rows.at(0).severityBadge, word);
    }
}

// The whole list is compared, so a capability that is added, renamed or moved must be changed here
// too.
TEST(AccessPaneContentTest, EveryCapabilityHasItsNameInCapabilityOrder) {
    AnalysedPage page("<!doctype html><title>Local</title><p>Text</p>");
    std::vector<std::string> names;
    for (const auto& row : coverageCard(page.snapshot).rows) names.push_back(row.capability);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Recovered HTML DOM", "Semantic content", "Links", "Image markup", "Metadata",
                         "JSON-LD syntax", "Microdata", "RDFa", "robots.txt policy", "Indexing directives",
                         "HTTP observation", "Verified provider access", "Schema.org vocabulary",
                         "Rich-result eligibility", "Computed visibility", "JavaScript rendering"}));
}

// Besides collecting the indexes, checks that each row's action opens the record of that same
// index. EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
std::vector<std::size_t> metadataIndexes(const AccessMetadataCard& card) {
    std::vector<std::size_t> indexes;
    for (const auto& row : card.rows) {
        indexes.push_back(row.index);
        EXPECT_EQ(row.inspectAction,
                  ReaderSelection{ReaderSelection::Metadata{static_cast<std::int64_t>(row.index)}});
    }
    return indexes;
}

// Collects indexes only; the policy rows' actions are checked in the tests of the HTTP snapshot
// and the capture.
std::vector<std::size_t> policyIndexes(const AccessPolicyCard& card) {
    std::vector<std::size_t> indexes;
    for (const auto& row : card.rows) indexes.push_back(row.index);
    return indexes;
}

// The evidence action is compared with the row's own index, not its place in the card. Under the
// find text "links.none" the only row left must still open finding 1.
std::vector<std::size_t> findingIndexes(const AccessFindingsCard& card) {
    std::vector<std::size_t> indexes;
    for (const auto& row : card.rows) {
        indexes.push_back(row.index);
        EXPECT_EQ(row.evidenceAction, ReaderSelection{ReaderSelection::Finding{static_cast<std::int64_t>(row.index)}});
    }
    return indexes;
}

// Filtering must not renumber rows, as an index points into the snapshot. Searching for
// "canonical" leaves metadata 2, by its name, and 4, by its value, and they must not become 0 and
// 1.
TEST(AccessPaneContentTest, TheFindTextKeepsRowsUnderTheirSnapshotIndexes) {
    using Indexes = std::vector<std::size_t>;
    // The find text is neither trimmed nor split: one space matches each record, two spaces only
    // the description. "short. metadata." matches finding 0 across the join of its explanation and
    // its code, so the explanation comes first in the searched text.
    const struct {
        std::string findText;
        Indexes metadata;
        Indexes policy;
        Indexes findings;
    } cases[] = {
        {"", {0, 1, 2, 3, 4}, {0, 1}, {0, 1}},
        {"canonical", {2, 4}, {}, {}},
        {"CANONICAL", {2, 4}, {}, {}},
        // The name, the joining space and the start of the value.
        {"description A summ", {1}, {}, {}},
        {" ", {0, 1, 2, 3, 4}, {0, 1}, {0, 1}},
        {"  ", {1}, {}, {}},
        {"gptbot", {}, {1}, {}},
        {"googlebot", {}, {0}, {}},
        {"short. metadata.", {}, {}, {0}},
        {"links.none", {}, {}, {1}},
        {"absent everywhere", {}, {}, {}},
    };
    const PageSnapshot snapshot = recordsSnapshot();
    // The reference for the response and coverage cards, which must stay the same whatever the
    // find text is.
    const auto unfiltered = AccessPaneContent::make(snapshot, nullptr, nullptr, "", kLocale);
    for (const auto& c : cases) {
        const auto content = AccessPaneContent::make(snapshot, nullptr, nullptr, c.findText, kLocale);
        EXPECT_EQ(metadataIndexes(content.metadata), c.metadata) << "'" << c.findText << "'";
        EXPECT_EQ(policyIndexes(content.policy), c.policy) << "'" << c.findText << "'";
        EXPECT_EQ(findingIndexes(content.findings), c.findings) << "'" << c.findText << "'";
        // A filter that keeps nothing leaves the card's title alone, without an empty-state line.
        EXPECT_FALSE(content.metadata.emptyState || content.policy.emptyState || content.findings.emptyState);
        EXPECT_EQ(content.response, unfiltered.response) << c.findText;
        EXPECT_EQ(content.coverage, unfiltered.coverage) << c.findText;
    }
}

// The find text is deliberately not empty: a list without records shows its line even then,
// whereas a list whose rows were all filtered away shows none.
TEST(AccessPaneContentTest, EmptyArraysShowTheirEmptyStateLines) {
    PageSnapshot snapshot;
    const auto content = AccessPaneContent::make(snapshot, nullptr, nullptr, "anything", kLocale);
    EXPECT_EQ(content.metadata.title, "Page metadata");
    EXPECT_EQ(content.metadata.emptyState, "No metadata extracted");
    EXPECT_EQ(content.policy.title, "Crawl & indexing evidence");
    EXPECT_EQ(content.policy.emptyState, "No policy evidence available for this document.");
    EXPECT_EQ(content.findings.title, "Review findings");
    EXPECT_EQ(content.findings.emptyState, "No findings from the implemented checks.");
    EXPECT_TRUE(content.coverage.rows.empty());
    // The diagnostics disclosure stays when there is nothing to list, with a count of zero and no
    // lines, while the redirects disclosure is left out altogether.
    EXPECT_EQ(content.coverage.diagnostics, (DisclosureContent{"Parser diagnostics (0)", {}}));
    EXPECT_FALSE(content.response.redirects);
}

}  // namespace AccessPaneContentTests
}  // namespace quiverleaf
