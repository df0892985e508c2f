/*
 * Pins down the rows the source inspector shows for a piece of evidence, given the reference, the
 * page snapshot, the parsed document if there is one, the reader's selection and, for a rendered
 * capture, the original response. The fixture analyses a small page and then fills in a response
 * history and policy records by hand, so both parsed and recorded evidence can be looked up.
 * Expected rows are built with small helpers and compared as whole lists, which fixes their order
 * as well as their wording. Evidence that cannot be found still yields rows, made from the title
 * and whatever the reference itself carries.
 */
#include "Quiverleaf/Model/SourceInspector/EvidenceDescriptions.h"

#include <chrono>

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace EvidenceDescriptionsTests {

using quiverbed::EvidenceReference;
using quiverbed::PageSnapshot;
using quiverbed::PolicyEvidence;
using quiverbed::Timestamp;
using testing::AnalysedPage;
using Style = EvidenceTextStyle;

// Selectable is off unless asked for, so the calls that pass true mark the rows a reader is
// expected to be able to select.
EvidenceRow text(std::string text, Style style, bool selectable = false) {
    return {EvidenceRow::Text{std::move(text), style, selectable}};
}
EvidenceRow attribute(std::string name, std::string value) { return {EvidenceRow::Attribute{name, value}}; }
const EvidenceRow kDivider{EvidenceRow::Divider{}};

const EvidenceRow kRecoveredMarkup = text("Recovered markup", Style::captionHeading);
const EvidenceRow kSnippetNote =
    text("This snippet is reconstructed from parsed nodes, not an exact source substring.", Style::note);

// A fixed instant, so that the expected rows do not depend on the clock.
const Timestamp kRobotsFetchedAt = Timestamp{} + std::chrono::seconds(1'765'000'000);
const quiverbed::AbsoluteURL kRobotsURL = "https://example.com/robots.txt";

// A page fetched through two redirects with two response headers and one robots.txt record.
struct InspectedPage {
    // Must stay declared before the snapshot, which is copied from it: members are initialised in
    // the order of their declaration.
    AnalysedPage page{"<p id=intro>Hello <a id=go href=/next rel=nofollow>next</a></p>"};
    // The constructor edits this copy, so the tests must pass it, and not the one inside the page,
    // to see the headers, redirects and policy records.
    PageSnapshot snapshot = page.snapshot;

    InspectedPage() {
        auto& provenance = snapshot.provenance;
        provenance.requestedURL = "http://example.com/start";
        provenance.finalURL = "https://example.com/page";
        provenance.headers = {{"content-type", "text/html; charset=utf-8"}, {"x-robots-tag", "noindex"}};
        // The two hops form a chain from the requested URL to the final one: index 0 is the 301 to
        // https, index 1 the 302 to the page.
        provenance.redirects = {{"http://example.com/start", "https://example.com/start", 301, {}},
                                {"https://example.com/start", "https://example.com/page", 302, {}}};
        PolicyEvidence crawl;
        crawl.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
        crawl.profile = "Googlebot";
        crawl.rawValues = {"User-agent: *", "Disallow: /private"};
        crawl.evidence = {EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt)};
        // Identical to the first record except for its raw lines, so the rows for index 0 and
        // index 1 can differ in nothing else.
        PolicyEvidence empty = crawl;
        empty.rawValues = {};
        snapshot.policy = {crawl, empty};
    }

    // Returns a reference into the parsed document, valid only while this fixture lives. An
    // unknown id throws, which fails the test at once instead of letting it compare against a
    // wrong node.
    const quiverbed::ParsedNode& node(const std::string& id) const {
        for (const auto& node : page.document.nodes) {
            if (node.id == id) return node;
        }
        throw std::runtime_error("no node " + id);
    }
};

// The three rows every policy document reference starts with, followed by the given extra ones.
// The time row calls the formatting function itself, so these tests do not fix how a date is
// written.
std::vector<EvidenceRow> policyDocumentRows(std::vector<EvidenceRow> more = {}) {
    std::vector<EvidenceRow> rows = {text("Policy document", Style::headline), text(kRobotsURL, Style::caption, true),
                                     text(formattedFetchedAt(kRobotsFetchedAt, ""), Style::secondaryCaption)};
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

struct ProvenanceCase {
    const char* name;
    EvidenceReference reference;
    // Matters for policy documents: the reference names only the document, and the selection tells
    // which record's raw lines to add.
    std::optional<ReaderSelection> selection;
    std::vector<EvidenceRow> expected;
};

class ProvenanceEvidence : public ::testing::TestWithParam<ProvenanceCase> {};

TEST_P(ProvenanceEvidence, IsToldInRows) {
    const InspectedPage inspected;
    EXPECT_EQ(evidenceRows(GetParam().reference, inspected.snapshot, &inspected.page.document, GetParam().selection),
              GetParam().expected);
}

// With two headers, indexes 0 and 1 exist, so 2 and -1 both give the "unavailable" row, while a
// redirect past the end gives its title and nothing more. Raw policy lines appear only if the
// selection is a policy index that exists: 0 joins its two lines with a line break, 1 has none and
// still gives an empty row, and 2 is one past the last and adds no row. A review selection adds
// none either, even though the reference is the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProvenanceEvidence,
    ::testing::Values(
        ProvenanceCase{"DocumentShowsTheFinalURL", EvidenceReference::document(), std::nullopt,
                       {text("Document-level evidence", Style::headline),
                        text("https://example.com/page", Style::caption, true),
                        text("Review the Access pane for response details and inspection coverage.",
                             Style::secondaryCaption)}},
        ProvenanceCase{"ResponseHeader", EvidenceReference::responseHeader(1), std::nullopt,
                       {text("Response header", Style::headline),
                        text("x-robots-tag: noindex", Style::monospacedCaption, true)}},
        ProvenanceCase{"ResponseHeaderPastTheEnd", EvidenceReference::responseHeader(2), std::nullopt,
                       {text("Response header", Style::headline),
                        text("Header evidence unavailable", Style::secondaryBody)}},
        ProvenanceCase{"ResponseHeaderNegative", EvidenceReference::responseHeader(-1), std::nullopt,
                       {text("Response header", Style::headline),
                        text("Header evidence unavailable", Style::secondaryBody)}},
        ProvenanceCase{"Redirect", EvidenceReference::redirect(0), std::nullopt,
                       {text("Redirect", Style::headline),
                        text("301 · http://example.com/start → https://example.com/start", Style::caption, true)}},
        ProvenanceCase{"RedirectPastTheEndIsTheTitleAlone", EvidenceReference::redirect(2), std::nullopt,
                       {text("Redirect", Style::headline)}},
        ProvenanceCase{"PolicyDocumentWithThePolicyRecordSelected",
                       EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt),
                       ReaderSelection{ReaderSelection::Policy{0}},
                       policyDocumentRows({text("User-agent: *\nDisallow: /private", Style::monospacedCaption, true)})},
        ProvenanceCase{"PolicyDocumentOfARecordWithoutRawValues",
                       EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt),
                       ReaderSelection{ReaderSelection::Policy{1}},
                       policyDocumentRows({text("", Style::monospacedCaption, true)})},
        ProvenanceCase{"PolicyDocumentFromAReviewIssue", EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt),
                       ReaderSelection{ReaderSelection::Review{"robots.blocked"}}, policyDocumentRows()},
        ProvenanceCase{"PolicyDocumentWithAStalePolicyIndex",
                       EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt),
                       ReaderSelection{ReaderSelection::Policy{2}}, policyDocumentRows()},
        ProvenanceCase{"PolicyDocumentWithoutSelection",
                       EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt), std::nullopt,
                       policyDocumentRows()}),
    [](const ::testing::TestParamInfo<ProvenanceCase>& info) { return std::string(info.param.name); });

// A capture has no response of its own: its header and redirect evidence is its original's.
TEST(CaptureEvidence, ReadsTheResponseOfItsOriginal) {
    const InspectedPage inspected;
    PageSnapshot capture = inspected.snapshot;
    // The origin is what makes the snapshot a capture, and so lets the original response be
    // consulted.
    capture.provenance.origin = quiverbed::ResponseProvenance::Origin::webKitDOM;
    // With the capture's own headers and redirects gone, the rows expected below can come only
    // from the original.
    capture.provenance.headers.clear();
    capture.provenance.redirects.clear();
    // Differs from the original's final URL, so the document row shows which of the two was read.
    capture.provenance.finalURL = "https://example.com/rendered";
    const quiverbed::OriginalResponse original{inspected.snapshot.provenance, {}, {}};
    EXPECT_EQ(evidenceRows(EvidenceReference::responseHeader(1), capture, nullptr, std::nullopt, &original),
              (std::vector<EvidenceRow>{text("Response header", Style::headline),
                                        text("x-robots-tag: noindex", Style::monospacedCaption, true)}));
    // Index 1 is the row after the title, the one that carries the looked-up value.
    EXPECT_EQ(evidenceRows(EvidenceReference::redirect(1), capture, nullptr, std::nullopt, &original)[1],
              text("302 · https://example.com/start → https://example.com/page", Style::caption, true));
    EXPECT_EQ(evidenceRows(EvidenceReference::document(), capture, nullptr, std::nullopt, &original)[1],
              text("https://example.com/rendered", Style::caption, true))
        << "the document is the capture's own";
    // Without an original the capture falls back on its own headers, which are empty, so even an
    // index valid for the original is unavailable.
    EXPECT_EQ(evidenceRows(EvidenceReference::responseHeader(1), capture, nullptr, std::nullopt)[1],
              text("Header evidence unavailable", Style::secondaryBody));
    // An HTTP page reads its own response whatever it is given.
    EXPECT_EQ(evidenceRows(EvidenceReference::responseHeader(0), inspected.snapshot, nullptr, std::nullopt,
                           &original)[1],
              text("content-type: text/html; charset=utf-8", Style::monospacedCaption, true));
}

// The raw robots.txt lines of a carried record show while it is selected, by its index after the capture's own.
TEST(CaptureEvidence, ShowsTheRawLinesOfACarriedRecord) {
    const InspectedPage inspected;
    PageSnapshot capture = inspected.snapshot;
    capture.provenance.origin = quiverbed::ResponseProvenance::Origin::webKitDOM;
    // The capture keeps no records of its own, so the first carried record has index 0. With one
    // of its own it would have index 1.
    capture.policy.clear();
    quiverbed::OriginalResponse original;
    original.policy = inspected.snapshot.policy;
    const auto reference = EvidenceReference::policyDocument(kRobotsURL, kRobotsFetchedAt);
    EXPECT_EQ(evidenceRows(reference, capture, nullptr, ReaderSelection{ReaderSelection::Policy{0}}, &original),
              policyDocumentRows({text("User-agent: *\nDisallow: /private", Style::monospacedCaption, true)}));
    // The same selection without the original points past an empty list, which leaves the three
    // common rows.
    EXPECT_EQ(evidenceRows(reference, capture, nullptr, ReaderSelection{ReaderSelection::Policy{0}}),
              policyDocumentRows());
}

TEST(DOMEvidence, ElementShowsItsAttributesInOrderAndItsMarkup) {
    const InspectedPage inspected;
    const auto& link = inspected.node(inspected.page.nodeID("go"));
    // The path counts children from the document down: html is 0, body is 1 after the head that
    // the parser supplies, the paragraph is 0, and the link is 1 because the text "Hello " comes
    // before it. The markup row shows the quotes that the source leaves out, which is why the note
    // says it is not an exact substring.
    EXPECT_EQ(evidenceRows(link.evidence(), inspected.snapshot, &inspected.page.document, std::nullopt),
              (std::vector<EvidenceRow>{
                  text("DOM node " + std::string(link.id), Style::nodeTitle),
                  text("Child path: 0.1.0.1", Style::locator),
                  text("Recovered <a> element", Style::secondaryCaption),
                  attribute("id", "go"),
                  attribute("href", "/next"),
                  attribute("rel", "nofollow"),
                  kDivider,
                  kRecoveredMarkup,
                  text("<a id=\"go\" href=\"/next\" rel=\"nofollow\">next</a>", Style::monospacedCaption, true),
                  kSnippetNote,
              }));
}

TEST(DOMEvidence, TextNodeShowsItsKindWordAndNoAttributes) {
    const InspectedPage inspected;
    const auto& greeting = inspected.node(inspected.page.textNodeID("Hello "));
    // The path ends in 0, as the text is the paragraph's first child. With no attributes to list,
    // the divider follows the kind row directly, and the trailing space of the text is kept in the
    // snippet.
    EXPECT_EQ(evidenceRows(greeting.evidence(), inspected.snapshot, &inspected.page.document, std::nullopt),
              (std::vector<EvidenceRow>{
                  text("DOM node " + std::string(greeting.id), Style::nodeTitle),
                  text("Child path: 0.1.0.0", Style::locator),
                  text("Recovered text node", Style::secondaryCaption),
                  kDivider,
                  kRecoveredMarkup,
                  text("Hello ", Style::monospacedCaption, true),
                  kSnippetNote,
              }));
}

struct LocatorCase {
    const char* name;
    EvidenceReference reference;
    // When false, a null document is passed, as for a page that has not been parsed.
    bool withDocument;
    std::vector<EvidenceRow> expected;
};

class DOMLocatorOnly : public ::testing::TestWithParam<LocatorCase> {};

// The title and the path are taken from the reference, so they can be shown without a node. The
// kind, attributes and markup need the node and are left out altogether, divider included.
TEST_P(DOMLocatorOnly, WhenTheNodeIsNotFound) {
    const InspectedPage inspected;
    EXPECT_EQ(evidenceRows(GetParam().reference, inspected.snapshot,
                           GetParam().withDocument ? &inspected.page.document : nullptr, std::nullopt),
              GetParam().expected);
}

// The first case has a document that lacks the id, the second has an id but no document to search;
// both end after two rows. An empty path keeps its label, with the space after the colon and
// nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DOMLocatorOnly,
    ::testing::Values(LocatorCase{"UnknownNodeID", EvidenceReference::dom("n99999", {0, 1, 3}), true,
                                  {text("DOM node n99999", Style::nodeTitle),
                                   text("Child path: 0.1.3", Style::locator)}},
                      LocatorCase{"NoParsedDocument", EvidenceReference::dom("n1", {0}), false,
                                  {text("DOM node n1", Style::nodeTitle), text("Child path: 0", Style::locator)}},
                      LocatorCase{"EmptyPathLeavesThePlaceholderEmpty", EvidenceReference::dom("x", {}), true,
                                  {text("DOM node x", Style::nodeTitle), text("Child path: ", Style::locator)}}),
    [](const ::testing::TestParamInfo<LocatorCase>& info) { return std::string(info.param.name); });

}  // namespace EvidenceDescriptionsTests
}  // namespace quiverleaf
