#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace PaneSpokenTextTests {

// Where the keys stop on a fact of a pane, a screen reader reads its label with its value, the parts a middle dot
// sets apart on screen with a pause, and one full stop between sentences.
TEST(PaneSpokenText, ReadsEachFactWithItsLabel) {
    SchemaEntityCard entity;
    entity.title = "How to water tomatoes";
    entity.typesLine = "Article \u00B7 NewsArticle";
    SchemaEntityCard titledByItsType;
    titledByItsType.title = "Article";
    titledByItsType.typesLine = "Article";
    SchemaVocabularySummary summary;
    summary.title = "No vocabulary issues found in the checked JSON-LD";
    summary.countsLine = "Schema.org 29.0 \u00B7 2 entities \u00B7 9 terms checked";
    ReviewCardContent finding;
    finding.priority.badge = "Confirm first";
    finding.observation = "The page says noindex.";
    finding.whyItMatters = "Search engines leave it out";
    const struct {
        const char* name;
        std::string spoken;
        std::string expected;
    } cases[] = {
        {"a property", PaneSpokenText::labelled("Author", std::vector<std::string>{"Jane Doe"}), "Author: Jane Doe"},
        {"a property of several values",
         PaneSpokenText::labelled("Same As", std::vector<std::string>{"https://a.example", "https://b.example"}),
         "Same As: https://a.example, https://b.example"},
        {"a property whose value sums up an entity",
         PaneSpokenText::labelled("Author", std::vector<std::string>{"Jane Doe \u00B7 Person"}),
         "Author: Jane Doe, Person"},
        {"a property without values", PaneSpokenText::labelled("Keywords", std::vector<std::string>{}), "Keywords"},
        {"a value in an isolate", PaneSpokenText::labelled("Headline", "\u2067\u05e9\u05dc\u05d5\u05dd\u2069"),
         "Headline: \u05e9\u05dc\u05d5\u05dd"},
        {"the counts", PaneSpokenText::counts({{14, "Headings"}, {154, "Links"}, {70, "Images"}}),
         "Headings: 14. Links: 154. Images: 70"},
        {"a crawler allowed",
         PaneSpokenText::crawlerCard({4, "Googlebot \u00B7 web search", "Allowed", "Allowed by robots.txt.",
                                      "This is a local reading of robots.txt, not verified provider network access."}),
         "Googlebot: web search. Allowed. Allowed by robots.txt. This is a local reading of robots.txt, not verified "
         "provider network access."},
        {"a crawler a capture read",
         PaneSpokenText::crawlerCard({6, "GPTBot \u00B7 training crawler", "Unknown", "robots.txt returned 404",
                                      "Training access is a site-owner choice; blocking it is not an SEO failure.",
                                      "Read from robots.txt with the original HTTP response."}),
         "GPTBot: training crawler. Unknown. robots.txt returned 404. Training access is a site-owner choice; "
         "blocking it is not an SEO failure. Read from robots.txt with the original HTTP response."},
        {"a crawler whose explanation opens with its name, said once",
         PaneSpokenText::crawlerCard({5, "OAI-SearchBot \u00B7 AI search", "Allowed",
                                      "OAI-SearchBot: Downloaded rules apply to the original robots.txt origin.",
                                      "This is a local reading of robots.txt."}),
         "OAI-SearchBot: AI search. Allowed. Downloaded rules apply to the original robots.txt origin. This is a "
         "local reading of robots.txt."},
        {"another crawler's name stays", PaneSpokenText::crawlerCard({5, "Googlebot \u00B7 web search", "Allowed",
                                                                      "GPTBot: no rule.", "Local."}),
         "Googlebot: web search. Allowed. GPTBot: no rule. Local."},
        {"an entity", PaneSpokenText::schemaEntity(entity), "How to water tomatoes. Article, NewsArticle"},
        {"an entity titled by its type", PaneSpokenText::schemaEntity(titledByItsType),
         "Article"},
        {"the vocabulary check", PaneSpokenText::schemaSummary(summary),
         "No vocabulary issues found in the checked JSON-LD. Schema.org 29.0, 2 entities, 9 terms checked"},
        {"a vocabulary issue", PaneSpokenText::schemaIssue({"i1", "Unknown term 'autor'", "JSON path: /autor"}),
         "Unknown term 'autor'. JSON path: /autor"},
        {"a finding", PaneSpokenText::findingDetail(finding),
         "Confirm first. The page says noindex. Search engines leave it out"},
    };
    for (const auto& testCase : cases) EXPECT_EQ(testCase.spoken, testCase.expected) << testCase.name;

    finding.showsIntentNote = true;
    EXPECT_TRUE(PaneSpokenText::findingDetail(finding).ends_with(
        "Search engines leave it out. This may be intentional. Confirm the page’s purpose before changing it."))
        << "the intent note is said where it is shown";
}

}  // namespace PaneSpokenTextTests
}  // namespace quiverleaf
