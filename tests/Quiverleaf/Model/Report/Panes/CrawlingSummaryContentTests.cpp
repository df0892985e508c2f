#include "Quiverleaf/Model/Report/Panes/CrawlingSummaryContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/PaneSnapshots.h"

namespace quiverleaf {
namespace CrawlingSummaryContentTests {

using quiverbed::PolicyEvidence;
using Dimension = PolicyEvidence::Dimension;
using Conclusion = PolicyEvidence::Conclusion;
using Origin = quiverbed::ResponseProvenance::Origin;

PolicyEvidence record(Dimension dimension, std::string profile, Conclusion conclusion = Conclusion::unknown) {
    PolicyEvidence value;
    value.dimension = dimension;
    value.profile = std::move(profile);
    value.conclusion = conclusion;
    value.explanation = "Explained for " + value.profile;
    return value;
}

const char* kLocalNote = "This is a local reading of robots.txt, not verified provider network access.";
const char* kTrainingNote = "Training access is a site-owner choice; blocking it is not an SEO failure.";

TEST(CrawlingSummaryContent, OneCardPerRobotsRecordWithItsIndexInThePolicyList) {
    auto snapshot = testing::snapshotAt("https://example.com/");
    snapshot.policy = {
        record(Dimension::indexingDirective, "Googlebot"),
        record(Dimension::indexingDirective, "OAI-SearchBot"),
        record(Dimension::indexingDirective, "GPTBot"),
        record(Dimension::robotsCrawlPermission, "Googlebot", Conclusion::allowed),
        record(Dimension::robotsCrawlPermission, "OAI-SearchBot", Conclusion::unknown),
        record(Dimension::observedHTTPAccess, "Googlebot", Conclusion::observed),
        record(Dimension::robotsCrawlPermission, "GPTBot", Conclusion::disallowed),
    };
    const auto content = CrawlingSummaryContent::make(snapshot);
    EXPECT_EQ(content.cards,
              (std::vector<CrawlPermissionCard>{
                  {3, "Googlebot · web search", "Allowed", "Explained for Googlebot", kLocalNote},
                  {4, "OAI-SearchBot · AI search", "Unknown", "Explained for OAI-SearchBot", kLocalNote},
                  {6, "GPTBot · training crawler", "Disallowed", "Explained for GPTBot", kTrainingNote},
              }));
}

// With JavaScript on the report shows a capture, which has no robots.txt records of its own: its cards are those of
// the original response it carries, after the capture's own records, and say where they were read.
TEST(CrawlingSummaryContent, ACaptureShowsTheRobotsRecordsOfItsOriginalResponse) {
    auto capture = testing::snapshotAt("https://example.com/", Origin::webKitDOM);
    capture.policy = {record(Dimension::indexingDirective, "Googlebot"),
                      record(Dimension::indexingDirective, "GPTBot")};
    quiverbed::OriginalResponse original;
    original.policy = {record(Dimension::indexingDirective, "Googlebot", Conclusion::disallowed),
                       record(Dimension::robotsCrawlPermission, "Googlebot", Conclusion::allowed),
                       record(Dimension::robotsCrawlPermission, "GPTBot", Conclusion::disallowed)};
    const std::string source = "Read from robots.txt with the original HTTP response.";
    EXPECT_EQ(CrawlingSummaryContent::make(capture, &original).cards,
              (std::vector<CrawlPermissionCard>{
                  {3, "Googlebot · web search", "Allowed", "Explained for Googlebot", kLocalNote, source},
                  {4, "GPTBot · training crawler", "Disallowed", "Explained for GPTBot", kTrainingNote, source},
              }));
    EXPECT_TRUE(CrawlingSummaryContent::make(capture).cards.empty());
    // A page with a response of its own shows its own records only.
    auto page = testing::snapshotAt("https://example.com/", Origin::http);
    EXPECT_TRUE(CrawlingSummaryContent::make(page, &original).cards.empty());
}

TEST(CrawlingSummaryContent, TitlesCompareTheProfileExactly) {
    struct Case {
        std::string profile;
        std::string title;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"GPTBot", "GPTBot · training crawler", kTrainingNote},
        {"gptbot", "Googlebot · web search", kLocalNote},
        {"OAI-SearchBot", "OAI-SearchBot · AI search", kLocalNote},
        {"Bingbot", "Googlebot · web search", kLocalNote},
    };
    for (const auto& entry : cases) {
        auto snapshot = testing::snapshotAt("https://example.com/");
        snapshot.policy = {record(Dimension::robotsCrawlPermission, entry.profile)};
        const auto cards = CrawlingSummaryContent::make(snapshot).cards;
        ASSERT_EQ(cards.size(), 1U) << entry.profile;
        EXPECT_EQ(cards[0].title, entry.title) << entry.profile;
        EXPECT_EQ(cards[0].note, entry.note) << entry.profile;
    }
}

TEST(CrawlingSummaryContent, ConclusionWordsAndCaveatByOrigin) {
    const std::vector<std::pair<Conclusion, std::string>> words = {
        {Conclusion::unknown, "Unknown"},   {Conclusion::allowed, "Allowed"},
        {Conclusion::disallowed, "Disallowed"}, {Conclusion::observed, "Observed"},
        {Conclusion::unavailable, "Unavailable"},
    };
    for (const auto& [conclusion, word] : words) EXPECT_EQ(conclusionWord(conclusion), word);

    const std::string original = "Not checked in original HTML: rendered JavaScript content, search-provider "
                                 "indexing, rankings, full Schema.org semantics, rich-result eligibility and Core "
                                 "Web Vitals.";
    EXPECT_EQ(CrawlingSummaryContent::make(testing::snapshotAt("https://example.com/", Origin::http)).caveat,
              original);
    EXPECT_EQ(CrawlingSummaryContent::make(testing::snapshotAt("file:///a.html", Origin::localFixture)).caveat,
              original);
    const auto sample = CrawlingSummaryContent::make(testing::snapshotAt("https://example.com/", Origin::webKitDOM));
    EXPECT_TRUE(sample.cards.empty());
    EXPECT_EQ(sample.caveat.rfind("This DOM sample does not establish completed rendering", 0), 0U);
}

}  // namespace CrawlingSummaryContentTests
}  // namespace quiverleaf
