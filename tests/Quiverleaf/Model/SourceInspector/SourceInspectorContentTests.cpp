/*
 * Checks which evidence references belong to what the reader has selected, and the caption above
 * the full source. A selection names an item either by id or by index, and the lookup goes to the
 * matching list in the snapshot, to the review issues, or, for a rendered capture, on into the
 * records of its original response. Anything that does not resolve gives an empty list. The
 * fixture parses a page for the items with ids and adds issues, a finding and a policy record by
 * hand.
 */
#include "Quiverleaf/Model/SourceInspector/SourceInspectorContent.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace SourceInspectorContentTests {

using quiverbed::EvidenceReference;
using quiverbed::PageSnapshot;
using quiverbed::ReviewIssue;
using testing::AnalysedPage;
using Origin = quiverbed::ResponseProvenance::Origin;

// The lookup hands back stored references without following them, so these need no real header or
// redirect behind them.
const EvidenceReference kFirstHeader = EvidenceReference::responseHeader(0);
const EvidenceReference kRedirect = EvidenceReference::redirect(0);

// A page with one item of every kind the report offers to the inspector.
struct SelectablePage {
    AnalysedPage page{
        "<title>T</title><meta name=description content=D>"
        "<script type=application/ld+json>{\"@type\":\"Thing\"}</script>"
        "<main><p id=para>Text <a href=/x>link</a> <img src=a.png alt=A></p></main>"};
    // Copied from the analysed page, so the page must be declared first. The hand-made finding and
    // policy record go into this copy.
    PageSnapshot snapshot = page.snapshot;
    std::vector<ReviewIssue> issues;

    SelectablePage() {
        ReviewIssue issue;
        issue.id = "three";
        // The same reference stands at both ends, so a lookup that dropped repeats or sorted them
        // would be noticed.
        issue.evidence = {EvidenceReference::document(), kFirstHeader, EvidenceReference::document()};
        ReviewIssue bare;
        bare.id = "bare";
        // The issue without evidence comes first, so finding "three" depends on comparing ids and
        // not on taking the first entry.
        issues = {bare, issue};
        quiverbed::Finding finding;
        finding.code = "test.finding";
        finding.evidence = {kFirstHeader, kRedirect};
        snapshot.findings = {finding};
        quiverbed::PolicyEvidence policy;
        // The finding's two references in the opposite order, so that a lookup in the wrong list
        // gives a different result.
        policy.evidence = {kRedirect, kFirstHeader};
        snapshot.policy = {policy};
    }
};

using Selection = ReaderSelection;
using References = std::vector<EvidenceReference>;

struct SelectionCase {
    const char* name;
    // The selection and the references expected for it, both read from the analysed page.
    std::function<std::optional<Selection>(const PageSnapshot&)> select;
    std::function<References(const PageSnapshot&)> expected;
};

class SelectedEvidence : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedEvidence, IsLookedUpInTheSnapshotOrTheIssues) {
    const SelectablePage page;
    // The selection is worked out here and not in the case itself, because the ids of blocks,
    // links and images exist only once the page has been analysed.
    EXPECT_EQ(selectedEvidence(GetParam().select(page.snapshot), page.snapshot, page.issues),
              GetParam().expected(page.snapshot));
}

// Wraps a selection that does not depend on the page. It is captured by value, since the returned
// function is called long after this one has returned.
auto fixed(std::optional<Selection> selection) {
    return [selection](const PageSnapshot&) { return selection; };
}
References nothing(const PageSnapshot&) { return {}; }

// Blocks, links, images and schemas give their single reference; issues, policy records and
// findings give their whole list in its stored order. Indexes are signed, so both ends are tried:
// -1 and -3 below the first, and an index equal to the count, such as finding 1 where the only
// finding is 0. All of these give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedEvidence,
    ::testing::Values(
        SelectionCase{"Nothing", fixed(std::nullopt), nothing},
        SelectionCase{"ReviewIssueKeepsOrderAndRepeats", fixed(Selection{Selection::Review{"three"}}),
                      [](const PageSnapshot&) {
                          return References{EvidenceReference::document(), kFirstHeader, EvidenceReference::document()};
                      }},
        SelectionCase{"ReviewIssueWithoutEvidence", fixed(Selection{Selection::Review{"bare"}}), nothing},
        SelectionCase{"UnknownReviewIssue", fixed(Selection{Selection::Review{"missing"}}), nothing},
        SelectionCase{"Block", [](const PageSnapshot& s) { return Selection{Selection::Block{s.blocks.back().id}}; },
                      [](const PageSnapshot& s) { return References{s.blocks.back().evidence}; }},
        SelectionCase{"UnknownBlock", fixed(Selection{Selection::Block{"nowhere"}}), nothing},
        SelectionCase{"Link", [](const PageSnapshot& s) { return Selection{Selection::Link{s.links.at(0).id}}; },
                      [](const PageSnapshot& s) { return References{s.links.at(0).evidence}; }},
        SelectionCase{"Image", [](const PageSnapshot& s) { return Selection{Selection::Image{s.images.at(0).id}}; },
                      [](const PageSnapshot& s) { return References{s.images.at(0).evidence}; }},
        SelectionCase{"Schema",
                      [](const PageSnapshot& s) { return Selection{Selection::Schema{s.structuredData.at(0).id}}; },
                      [](const PageSnapshot& s) { return References{s.structuredData.at(0).evidence}; }},
        // A link's id is not a block's: each case looks in its own list.
        SelectionCase{"LinkIDAsABlock", [](const PageSnapshot& s) { return Selection{Selection::Block{s.links.at(0).id}}; },
                      nothing},
        SelectionCase{"Metadata", fixed(Selection{Selection::Metadata{1}}),
                      [](const PageSnapshot& s) { return References{s.metadata.at(1).evidence}; }},
        SelectionCase{"MetadataNegative", fixed(Selection{Selection::Metadata{-1}}), nothing},
        SelectionCase{"MetadataAtCount",
                      [](const PageSnapshot& s) {
                          return Selection{Selection::Metadata{static_cast<std::int64_t>(s.metadata.size())}};
                      },
                      nothing},
        SelectionCase{"PolicyTakesTheWholeList", fixed(Selection{Selection::Policy{0}}),
                      [](const PageSnapshot&) { return References{kRedirect, kFirstHeader}; }},
        SelectionCase{"PolicyNegative", fixed(Selection{Selection::Policy{-3}}), nothing},
        SelectionCase{"FindingTakesTheWholeList", fixed(Selection{Selection::Finding{0}}),
                      [](const PageSnapshot&) { return References{kFirstHeader, kRedirect}; }},
        SelectionCase{"FindingAtCount", fixed(Selection{Selection::Finding{1}}), nothing}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The cases above read these items; without them they would test nothing.
TEST(SelectedEvidence, FixtureHasEveryKindOfItem) {
    const SelectablePage page;
    const auto& s = page.snapshot;
    EXPECT_FALSE(s.blocks.empty());
    EXPECT_FALSE(s.links.empty());
    EXPECT_FALSE(s.images.empty());
    EXPECT_FALSE(s.structuredData.empty());
    // The metadata case reads index 1, so one entry would not be enough.
    EXPECT_GE(s.metadata.size(), 2u);
}

// A capture's policy records and findings go on with those of the original response it carries: an index past its
// own names a carried record, as the Access section numbers them.
TEST(SelectedEvidence, ACaptureFollowsItsOwnRecordsWithItsOriginals) {
    SelectablePage page;
    page.snapshot.provenance.origin = Origin::webKitDOM;
    const auto robots = EvidenceReference::policyDocument("https://example.com/robots.txt", {});
    quiverbed::OriginalResponse original;
    // The capture has one policy record of its own at index 0, so these two take indexes 1 and 2.
    // Only the second is given evidence, which shows that index 2 reaches exactly that one.
    original.policy.resize(2);
    original.policy[1].evidence = {robots};
    // Findings are numbered in the same way: the capture's own is 0 and this one is 1.
    original.findings.resize(1);
    original.findings[0].evidence = {EvidenceReference::document()};
    const auto select = [&](Selection selection, const quiverbed::OriginalResponse* carried) {
        return selectedEvidence(selection, page.snapshot, page.issues, carried);
    };
    EXPECT_EQ(select(Selection{Selection::Policy{0}}, &original), (References{kRedirect, kFirstHeader}));
    EXPECT_EQ(select(Selection{Selection::Policy{2}}, &original), (References{robots}));
    // One own and two carried records make three, so index 3 is the first that names nothing.
    EXPECT_EQ(select(Selection{Selection::Policy{3}}, &original), References{});
    EXPECT_EQ(select(Selection{Selection::Finding{1}}, &original), (References{EvidenceReference::document()}));
    // Index 2 worked above only through the original; without it the list ends after the capture's
    // own record.
    EXPECT_EQ(select(Selection{Selection::Policy{2}}, nullptr), References{});
}

struct CaptionCase {
    const char* name;
    Origin origin;
    std::size_t bytes;
    std::string locale;
    std::string expected;
};

class FullSourceCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(FullSourceCaption, NamesTheOriginAndCountsTheCapturedBytes) {
    // Two-byte characters: the decoded text is shorter than the bytes, and the bytes are what is counted.
    quiverbed::SourceCapture source;
    source.bytes.assign(GetParam().bytes, 0xC3);
    // For 12,345 bytes this is 6,172 characters, so a caption that counted the decoded text would
    // show a visibly different number.
    source.decodedHTML = std::string(GetParam().bytes / 2, 'x');
    PageSnapshot snapshot;
    snapshot.provenance.origin = GetParam().origin;
    snapshot.source = source;
    EXPECT_EQ(fullSourceCaption(snapshot, GetParam().locale), GetParam().expected);
}

// The origin chooses the wording and the locale only the grouping of digits: 2097152 is written
// with points for de_DE, and 999 is too short to be grouped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullSourceCaption,
    ::testing::Values(CaptionCase{"HTTP", Origin::http, 12345, "en_US", "Original response source · 12,345 bytes"},
                      CaptionCase{"LocalFile", Origin::localFixture, 12345, "en_US", "Local HTML source · 12,345 bytes"},
                      CaptionCase{"RenderedDOM", Origin::webKitDOM, 999, "en_US", "Rendered WebKit DOM source · 999 bytes"},
                      CaptionCase{"GermanGrouping", Origin::http, 2097152, "de_DE",
                                  "Original response source · 2.097.152 bytes"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

}  // namespace SourceInspectorContentTests
}  // namespace quiverleaf
