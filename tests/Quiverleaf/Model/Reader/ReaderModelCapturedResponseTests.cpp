// A rendered-DOM capture has no response of its own: what the server answered the original (its status, its
// X-Robots-Tag headers, its robots.txt) reaches the capture's status line, What to improve, fix prompt and both
// exports alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/Review/PageReview.h"
#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelCapturedResponseTests {

using namespace quiverbed;

using testing::ReaderModelHarness;
using Origin = ResponseProvenance::Origin;

constexpr const char* kPage = "https://example.com/page";
constexpr const char* kCaptureHTML =
    "<title>Rendered</title><meta name=description content=Rendered><main><h1>Rendered</h1><p>Script text.</p></main>";
// One group for every user agent that bars every path, so it applies to both Googlebot and
// OAI-SearchBot.
constexpr const char* kDisallowEveryCrawler = "User-agent: *\nDisallow: /\n";

constexpr const char* kHTTP = "http.non-success";
constexpr const char* kIndexing = "policy.googlebot.indexing-disallowed";
constexpr const char* kGooglebotCrawl = "policy.googlebot.crawl-disallowed";
constexpr const char* kOAISearchBotCrawl = "policy.oai-searchbot.crawl-disallowed";
// responseIDs and promptIDs look for these ids alone, so issues about the markup do not disturb
// the comparisons. An id missing here would go unseen by both.
const std::vector<std::string> kResponseIssueIDs = {kHTTP, kIndexing, kGooglebotCrawl, kOAISearchBotCrawl};

using IDs = std::set<std::string>;

// Hyphens as the report escapes them.
std::string escaped(const std::string& line) {
    // Keeps the list marker "- " as it is and puts a backslash before each later hyphen: "-
    // Evidence: X-Robots-Tag: noindex" becomes "- Evidence: X\-Robots\-Tag: noindex". The line
    // needs at least two characters, or substr(2) may throw.
    std::string result(line.substr(0, 2));
    for (char c : line.substr(2)) {
        if (c == '-') result += '\\';
        result += c;
    }
    return result;
}

// Returns a set, so neither order nor repeats count when surfaces are compared.
IDs responseIDs(const std::vector<ReviewIssue>& issues) {
    IDs ids;
    for (const auto& issue : issues) {
        if (std::find(kResponseIssueIDs.begin(), kResponseIssueIDs.end(), issue.id) != kResponseIssueIDs.end())
            ids.insert(issue.id);
    }
    return ids;
}

// Keeps order and repeats, to be matched one for one with markdownReviewTitles.
std::vector<std::string> titles(const std::vector<ReviewIssue>& issues) {
    std::vector<std::string> result;
    for (const auto& issue : issues) result.push_back(issue.title);
    return result;
}

// The issue titles of the report's What to improve section, in order, their escapes taken away.
std::vector<std::string> markdownReviewTitles(const std::string& markdown) {
    std::vector<std::string> result;
    const auto section = markdown.find("\n## What to improve\n");
    if (section == std::string::npos) return result;
    // The search runs to the end of the report and does not stop at the next "## " heading, so it
    // relies on no later section having "### " headings. Starting again at at + 1 steps past the
    // line break just found.
    for (auto at = markdown.find("\n### ", section); at != std::string::npos; at = markdown.find("\n### ", at + 1)) {
        const auto end = markdown.find('\n', at + 1);
        // "\n### " is five characters long, so the title starts at at + 5. With at 100 and end 120
        // it is the 15 characters from 105 to 119. If the text ends without a line break, end is
        // npos and substr takes all that is left.
        auto title = markdown.substr(at + 5, end - at - 5);
        std::erase(title, '\\');
        result.push_back(std::move(title));
    }
    return result;
}

// The issue ids of the prompt's evidence packet.
IDs promptIDs(const std::string& prompt) {
    IDs ids;
    for (const auto& id : kResponseIssueIDs) {
        // Searches the prompt's text without parsing it, so the match depends on the exact spacing
        // of "id": "http.non-success" in the packet.
        if (prompt.find("\"id\": \"" + id + "\"") != std::string::npos) ids.insert(id);
    }
    return ids;
}

// What the JSON export's original response names: its failed status as a finding, its disallowing records as
// the review's access issues.
IDs jsonIDs(const nlohmann::json& document) {
    IDs ids;
    // An export without an original response gives the empty set, the same result as an original
    // with nothing to report.
    if (!document.contains("originalResponse")) return ids;
    const auto& original = document["originalResponse"];
    for (const auto& finding : original["findings"]) {
        if (finding["code"] == kHTTP) ids.insert(kHTTP);
    }
    for (const auto& record : original["policy"]) {
        // Only disallowed records count. Dimension and profile together pick the review id, so
        // robotsCrawlPermission for OAI-SearchBot gives kOAISearchBotCrawl, and the result can be
        // held against the same expected set as the other surfaces.
        if (record["conclusion"] != "disallowed") continue;
        if (record["dimension"] == "indexingDirective" && record["profile"] == "Googlebot") ids.insert(kIndexing);
        if (record["dimension"] == "robotsCrawlPermission" && record["profile"] == "Googlebot")
            ids.insert(kGooglebotCrawl);
        if (record["dimension"] == "robotsCrawlPermission" && record["profile"] == "OAI-SearchBot")
            ids.insert(kOAISearchBotCrawl);
    }
    return ids;
}

TEST(ReaderModelCapturedResponse, EverySurfaceOfACaptureNamesWhatTheServerAnsweredItsOriginal) {
    // In the third case the directive none, addressed to googlebot, must count as noindex, and the
    // header's lower-case name must be recognised.
    const struct {
        std::string name;
        std::int64_t status;
        // Where the indexing issue is expected, the robots header must come last, because the
        // checks below read headers.back().
        std::vector<HTTPHeader> headers;
        // Without a value, the harness is given no robots.txt text for the page.
        std::optional<std::string> robots;
        // The one set that the screen, the prompt and the JSON export are each measured against.
        IDs expected;
        std::string statusLine;
    } cases[] = {
        {"a page that answered 404", 404, {}, std::nullopt, {kHTTP},
         "WebKit DOM · original HTTP capture retained · HTTP 404"},
        {"a noindex page under a robots.txt that disallows every crawler",
         200,
         {{"Content-Type", "text/html"}, {"X-Robots-Tag", "noindex"}},
         kDisallowEveryCrawler,
         {kIndexing, kGooglebotCrawl, kOAISearchBotCrawl},
         "WebKit DOM · original HTTP capture retained · Googlebot crawling is disallowed · Confirm indexing intent · "
         "OAI-SearchBot crawling is disallowed"},
        {"all of it at once",
         503,
         {{"x-robots-tag", "googlebot: none"}},
         kDisallowEveryCrawler,
         {kHTTP, kIndexing, kGooglebotCrawl, kOAISearchBotCrawl},
         "WebKit DOM · original HTTP capture retained · HTTP 503 · Googlebot crawling is disallowed · Confirm "
         "indexing intent · OAI-SearchBot crawling is disallowed"},
        {"a healthy page", 200, {}, "User-agent: *\nAllow: /\n", {},
         "WebKit DOM · original HTTP capture retained"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        // Status, headers and robots text have to be in place before visit() fetches the page.
        harness.statuses[kPage] = c.status;
        harness.headers[kPage] = c.headers;
        if (c.robots) harness.robotsTexts[kPage] = *c.robots;
        harness.visit(kPage);
        // With the original on screen, as with JavaScript off.
        EXPECT_EQ(responseIDs(model.reviewIssues()), c.expected);

        // The capture's markup has no robots meta, so an indexing issue found after this can only
        // come from the original's response.
        harness.deliverCapture(kPage, kCaptureHTML);
        harness.settle();
        // Both assertions guard the rest: the capture must be on screen and the original kept
        // apart from it, or the checks below would merely read the original again.
        ASSERT_EQ(model.snapshot()->provenance.origin, Origin::webKitDOM);
        ASSERT_NE(model.snapshot(), model.originalSnapshot());

        const auto status = readerStatusTexts(model);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->provenance, c.statusLine);

        const auto& issues = model.reviewIssues();
        EXPECT_EQ(responseIDs(issues), c.expected) << "What to improve";

        const auto prompt = model.fixPrompt(std::nullopt);
        ASSERT_TRUE(prompt);
        EXPECT_EQ(promptIDs(*prompt), c.expected) << "Copy Fix Prompt";
        EXPECT_NE(prompt->find("\"httpStatus\": " + std::to_string(c.status)), std::string::npos)
            << "the packet's status is the original's";

        // true asks for Markdown, false further down for JSON.
        const auto markdown = model.exportData(true);
        ASSERT_TRUE(markdown);
        // Compares all the titles in order, those about the markup included, and not just the
        // response issues.
        EXPECT_EQ(markdownReviewTitles(*markdown), titles(issues)) << "Export Markdown reviews as the screen does";
        EXPECT_NE(markdown->find("## Original HTTP response"), std::string::npos);
        EXPECT_NE(markdown->find("- HTTP status: " + std::to_string(c.status)), std::string::npos);
        if (c.expected.contains(kIndexing)) {
            const auto& header = c.headers.back();
            const auto line = header.name + ": " + header.value;
            // The header is expected twice, once in the list of the original's response headers
            // and once as the issue's evidence.
            EXPECT_NE(markdown->find(escaped("- Response header " + line)), std::string::npos);
            EXPECT_NE(markdown->find(escaped("- Evidence: " + line)), std::string::npos)
                << "header evidence reads the original's headers";
        }
        if (c.expected.contains(kGooglebotCrawl)) {
            EXPECT_NE(markdown->find("- [robotsCrawlPermission: disallowed] Googlebot: "), std::string::npos);
        }
        if (c.expected.empty()) { EXPECT_EQ(markdown->find("**Confirm intent"), std::string::npos); }

        const auto json = model.exportData(false);
        ASSERT_TRUE(json);
        // parse throws on malformed JSON, which fails the test as well.
        const auto document = nlohmann::json::parse(*json);
        EXPECT_EQ(jsonIDs(document), c.expected) << "Export JSON";
        EXPECT_EQ(document["originalResponse"]["provenance"]["status"], c.status);
        EXPECT_FALSE(document["provenance"].contains("status")) << "the capture's own provenance stays its own";
    }
}

TEST(ReaderModelCapturedResponse, TheCapturesOwnMarkupAddsToWhatItCarries) {
    // The capture's script adds a robots meta of its own: its DOM evidence joins the header's in one issue.
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    // The only header, so it has index 0, which the evidence below refers to.
    harness.headers[kPage] = {{"X-Robots-Tag", "noindex"}};
    harness.visit(kPage);
    harness.deliverCapture(kPage, "<title>R</title><meta name=robots content=noindex><h1>R</h1>");
    harness.settle();
    const auto& issues = model.reviewIssues();
    const auto indexing = std::find_if(issues.begin(), issues.end(), [](const auto& i) { return i.id == kIndexing; });
    ASSERT_NE(indexing, issues.end());
    // One issue carries both sources, and their order is checked too: first the meta found in the
    // DOM, then the response header.
    ASSERT_EQ(indexing->evidence.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<EvidenceReference::DOM>(indexing->evidence[0].value));
    EXPECT_EQ(indexing->evidence[1], EvidenceReference::responseHeader(0));
    // In the report each hyphen of the header's name has one backslash before it; the literal
    // doubles it.
    EXPECT_NE(model.exportData(true)->find("- Evidence: X\\-Robots\\-Tag: noindex"), std::string::npos);
}

TEST(ReaderModelCapturedResponse, AnOriginalIsExportedWithItsOwnResponseAlone) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.statuses[kPage] = 404;
    harness.visit(kPage);
    // With JavaScript off the original itself is on screen, so there is no separate response to
    // carry along.
    EXPECT_EQ(model.originalResponse(), nullptr);
    const auto markdown = model.exportData(true);
    ASSERT_TRUE(markdown);
    EXPECT_EQ(markdown->find("## Original HTTP response"), std::string::npos);
    // The status is still reported, as the page's own.
    EXPECT_NE(markdown->find("- HTTP status: 404"), std::string::npos);
    EXPECT_FALSE(nlohmann::json::parse(*model.exportData(false)).contains("originalResponse"));

    // Turning JavaScript on and off again: the original, shown again, is exported alone.
    model.setJavaScriptEnabled(true);
    harness.deliverCapture(kPage, kCaptureHTML);
    harness.settle();
    // Without this, finding no original response after the switch back would prove nothing.
    ASSERT_NE(model.originalResponse(), nullptr);
    model.setJavaScriptEnabled(false);
    // No new visit or settle() comes between: switching JavaScript off brings the kept original
    // back at once.
    EXPECT_EQ(model.snapshot(), model.originalSnapshot());
    EXPECT_EQ(model.originalResponse(), nullptr);
    EXPECT_EQ(model.exportData(true)->find("## Original HTTP response"), std::string::npos);
}

} // namespace ReaderModelCapturedResponseTests
} // namespace quiverleaf
