/*
 * Tests the rules that turn a page snapshot into a sorted list of review issues. Most cases start
 * as HTML, which snapshotOf wraps and analyses into a snapshot; a test may then alter that
 * snapshot, and PageReview::issues is compared with what is expected. A large table checks id,
 * priority, category and order, while the single tests after it check full texts, evidence, counts
 * and odd inputs. Further tests pass an OriginalResponse alongside a capture that has no response
 * of its own. The last group covers ReviewIssue itself: removing duplicate evidence, sorting, and
 * the JSON form.
 */
#include "QuiverbedCore/Review/PageReview.h"

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

namespace quiverbed {
namespace PageReviewTests {

using Priority = ReviewIssue::Priority;
using Conclusion = PolicyEvidence::Conclusion;
using Dimension = PolicyEvidence::Dimension;

// Serves as both requested and final URL in the provenance, so relative addresses in the markup
// resolve against it: a canonical of "/page" equals the absolute form of this address and the two
// do not conflict.
constexpr const char* kURL = "https://example.com/page";
// A page that passes every rule; cases add to or replace parts of it.
constexpr const char* kHead = R"(<title>Page</title><meta name="description" content="About the page">)";
// This and kHead are plain character pointers, so a case that extends one with a literal must turn
// one side into a std::string first; adding two pointers does not compile.
constexpr const char* kBody = "<h1>Page</h1><p>Text</p>";

// Only the status varies between callers. The time is a fixed offset from the epoch rather than
// the current time, so results do not depend on when the tests run. A null status stands for a
// page for which no response code is known, which must not be reported as a failure.
ResponseProvenance httpProvenance(std::optional<std::int64_t> status) {
    return ResponseProvenance(ResponseProvenance::Origin::http, kURL, kURL, Timestamp{} + std::chrono::hours{1},
                              RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}}, status, {}, {},
                              std::string("text/html"));
}

// Runs the real analyzer, so metadata, headings, links, images, structured data, schema report and
// indexing rows are derived from the markup rather than written by hand. Crawl rows are not among
// them; tests that need those push them onto the policy list afterwards.
PageSnapshot snapshotOf(const std::string& html, std::optional<std::int64_t> status = 200) {
    return SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), httpProvenance(status));
}

// Neither argument is escaped, so callers can pass broken or unusual markup on purpose. Cases that
// need a document without this frame, such as EveryFixedRule, give their HTML directly.
std::string page(const std::string& head, const std::string& body) {
    return "<!doctype html><html lang=\"en\"><head>" + head + "</head><body>" + body + "</body></html>";
}

// Builds one robots.txt verdict for a crawler. Profile, conclusion and evidence are what the cases
// vary; origin and explanation stay constant. Leaving out the evidence gives an empty list, which
// one test relies on to show that the issue's list stays empty as well.
PolicyEvidence crawlRow(std::string profile, Conclusion conclusion, std::vector<EvidenceReference> evidence = {}) {
    PolicyEvidence row;
    row.dimension = Dimension::robotsCrawlPermission;
    row.conclusion = conclusion;
    row.profile = std::move(profile);
    row.origin = "https://example.com/";
    row.explanation = "robots.txt";
    row.evidence = std::move(evidence);
    return row;
}

// Changes nothing but the completeness mark of the source: it copies the source, alters the copy
// and stores it back. Headings, links and the rest remain those of the full page, so a differing
// result comes from how the review treats a truncated capture and not from lost content.
void truncate(PageSnapshot& snapshot) {
    SourceCapture source = *snapshot.source;
    source.completeness = SourceCapture::Completeness::truncated;
    snapshot.source = std::move(source);
}

// The part of an issue that the tables compare. Leaving out texts and evidence keeps rows short;
// the defaulted comparison lets whole vectors be compared, so a missing, extra or misplaced issue
// fails the case.
struct Summary {
    std::string id;
    Priority priority;
    std::string category;
    bool operator==(const Summary&) const = default;
};

// GoogleTest uses this when a comparison fails, so a mismatch prints readable ids and priorities
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Summary& summary) {
    return out << "{" << summary.id << ", " << toString(summary.priority) << ", " << summary.category << "}";
}

// Keeps the order of the input, since the order is part of what the tables check.
std::vector<Summary> summaries(const std::vector<ReviewIssue>& issues) {
    std::vector<Summary> result;
    for (const auto& issue : issues) result.push_back({issue.id, issue.priority, issue.category});
    return result;
}

// Returns a pointer into the caller's vector, or null when no issue has the id. The vector must
// outlive the pointer, which is why tests that read the result store the issue list in a variable
// first. If ids repeat, the first match is returned.
const ReviewIssue* find(const std::vector<ReviewIssue>& issues, const std::string& id) {
    for (const auto& issue : issues) {
        if (issue.id == id) return &issue;
    }
    return nullptr;
}

// The temporary issue list lives until the end of the full expression, so comparing the pointer
// with null here is valid; returning the pointer instead would leave it dangling.
bool hasIssue(const PageSnapshot& snapshot, const std::string& id) {
    return find(PageReview::issues(snapshot), id) != nullptr;
}

// Expected id, priority and category for the fixed rules, shared by the tables. The same kind of
// finding can rank differently: a crawl ban for Googlebot is high while one for OAI-SearchBot is
// review, and a missing title is medium while a missing description is review.
const Summary kNonSuccess{"http.non-success", Priority::high, "Access"};
const Summary kIndexing{"policy.googlebot.indexing-disallowed", Priority::high, "Indexing"};
const Summary kGoogleCrawl{"policy.googlebot.crawl-disallowed", Priority::high, "Crawling"};
const Summary kSearchBotCrawl{"policy.oai-searchbot.crawl-disallowed", Priority::review, "Crawling"};
const Summary kTitleMissing{"metadata.title.missing", Priority::medium, "Page title"};
const Summary kTitleConflict{"metadata.title.conflict", Priority::medium, "Page title"};
const Summary kDescriptionMissing{"metadata.description.missing", Priority::review, "Description"};
const Summary kDescriptionConflict{"metadata.description.conflict", Priority::review, "Description"};
const Summary kCanonicalInvalid{"metadata.canonical.invalid", Priority::medium, "Canonical URL"};
const Summary kCanonicalConflict{"metadata.canonical.conflict", Priority::medium, "Canonical URL"};
const Summary kAltMissing{"images.alt.missing", Priority::medium, "Images"};
const Summary kSVGLabel{"images.svg.label.missing", Priority::medium, "Images"};
const Summary kJSONLDInvalid{"structured-data.jsonld.invalid", Priority::medium, "Structured data"};
const Summary kHeadings{"headings.structure", Priority::review, "Headings"};
const Summary kLinks{"links.destination-or-label", Priority::review, "Links"};

// --- The acceptance table: snapshot in, (id, priority, category) out, in the final order -------------

struct ReviewCase {
    // Also becomes part of the generated test name, so it must be unique in the table and limited
    // to characters GoogleTest accepts there; hence the run-together words.
    std::string name;
    std::string html;
    // Runs after the analysis and before the review. The test calls it without checking, and
    // calling an empty std::function throws, so rows with nothing to change pass kUnchanged.
    std::function<void(PageSnapshot&)> adjust;
    // In the order the review must return them. An id may contain "#n", which the test replaces
    // with a real block id before comparing.
    std::vector<Summary> expected;
    // Last, with a default, so that a row states it only when the status matters. Null means that
    // no status is known.
    std::optional<std::int64_t> status = 200;
};

// Without this GoogleTest would describe the parameter by dumping the bytes of the structure; the
// name alone is enough to find the row.
std::ostream& operator<<(std::ostream& out, const ReviewCase& reviewCase) { return out << reviewCase.name; }

const std::function<void(PageSnapshot&)> kUnchanged = [](PageSnapshot&) {};

// The text goes in unchanged, so "{broken" stays invalid JSON inside a valid script element.
std::string jsonLD(const std::string& text) { return "<script type=\"application/ld+json\">" + text + "</script>"; }

// Rows come in pairs around a boundary: statuses 199 and 301 are reported while 204 and 299 are
// not. Truncation drops findings about something absent, such as a missing title, and findings on
// JSON-LD, but keeps those about what was seen, such as two differing titles or a skipped heading
// level. The initialiser copies the summaries and kUnchanged, which are themselves set up at run
// time in order of declaration, so the table has to stay below them.
const std::vector<ReviewCase> kReviewCases = {
    {"CleanPage", page(kHead, kBody), kUnchanged, {}},
    {"LocalFileHasNoStatus", page(kHead, kBody), kUnchanged, {}, std::nullopt},
    {"Status199", page(kHead, kBody), kUnchanged, {kNonSuccess}, 199},
    {"Status204", page(kHead, kBody), kUnchanged, {}, 204},
    {"Status299", page(kHead, kBody), kUnchanged, {}, 299},
    {"Status301", page(kHead, kBody), kUnchanged, {kNonSuccess}, 301},
    {"Status304", page(kHead, kBody), kUnchanged, {kNonSuccess}, 304},
    {"Status404", page(kHead, kBody), kUnchanged, {kNonSuccess}, 404},
    {"Status503", page(kHead, kBody), kUnchanged, {kNonSuccess}, 503},
    {"StatusAbsurd", page(kHead, kBody), kUnchanged, {kNonSuccess}, -1},

    // Access policy: indexing rows come from the analysis, crawl rows are added as the inspector would.
    {"NoindexForGooglebot", page(kHead + std::string(R"(<meta name="googlebot" content="noindex">)"), kBody),
     kUnchanged, {kIndexing}},
    {"NoindexForEveryCrawlerReportsOnlyGooglebot",
     page(kHead + std::string(R"(<meta name="robots" content="noindex">)"), kBody), kUnchanged, {kIndexing}},
    {"CrawlRowsForEveryToken", page(kHead, kBody),
     [](PageSnapshot& s) {
         // Three bans but two issues: a disallowed GPTBot row raises nothing, so the review reacts
         // to particular crawlers and not to any ban it finds.
         s.policy.push_back(crawlRow("Googlebot", Conclusion::disallowed));
         s.policy.push_back(crawlRow("OAI-SearchBot", Conclusion::disallowed));
         s.policy.push_back(crawlRow("GPTBot", Conclusion::disallowed));
     },
     {kGoogleCrawl, kSearchBotCrawl}},
    {"ProfileComparedWithoutCase", page(kHead, kBody),
     [](PageSnapshot& s) {
         // Lower-case profiles must give the same issues, with the same ids, as the usual
         // spelling.
         s.policy.push_back(crawlRow("googlebot", Conclusion::disallowed));
         s.policy.push_back(crawlRow("oai-searchbot", Conclusion::disallowed));
     },
     {kGoogleCrawl, kSearchBotCrawl}},
    {"ProfileMustMatchWhole", page(kHead, kBody),
     [](PageSnapshot& s) {
         // Names that merely begin with a known crawler's name belong to other agents, so a prefix
         // comparison would wrongly raise both issues here.
         s.policy.push_back(crawlRow("Googlebot-Image", Conclusion::disallowed));
         s.policy.push_back(crawlRow("OAI-SearchBot2", Conclusion::disallowed));
     },
     {}},
    {"OnlyDisallowedCounts", page(kHead, kBody),
     [](PageSnapshot& s) {
         // Runs through conclusions other than disallowed for both crawlers. An unknown or
         // unavailable robots.txt must not be read as a ban, so the eight rows together give no
         // issue.
         for (auto conclusion : {Conclusion::unknown, Conclusion::allowed, Conclusion::observed,
                                 Conclusion::unavailable}) {
             s.policy.push_back(crawlRow("Googlebot", conclusion));
             s.policy.push_back(crawlRow("OAI-SearchBot", conclusion));
         }
     },
     {}},
    {"IndexingRowForOAISearchBotIsIgnored", page(kHead, kBody),
     [](PageSnapshot& s) {
         // A crawl row turned into an indexing row: the dimension decides which rule looks at it,
         // and the indexing rule does not consider this crawler even when the conclusion is
         // disallowed.
         auto row = crawlRow("OAI-SearchBot", Conclusion::disallowed);
         row.dimension = Dimension::indexingDirective;
         s.policy.push_back(row);
     },
     {}},
    {"BothGooglebotIssuesCrawlFirst", page(kHead + std::string(R"(<meta name="robots" content="noindex">)"), kBody),
     [](PageSnapshot& s) { s.policy.push_back(crawlRow("Googlebot", Conclusion::disallowed)); },
     {kGoogleCrawl, kIndexing}},

    // Title and description.
    {"NoTitle", page(R"(<meta name="description" content="About">)", kBody), kUnchanged, {kTitleMissing}},
    {"BlankTitle", page("<title> \u00A0\u2028 </title><meta name=\"description\" content=\"About\">", kBody),
     kUnchanged, {kTitleMissing}},
    {"NoTitleTruncated", page(R"(<meta name="description" content="About">)", kBody), truncate, {}},
    {"TitlesDifferingInCase", page(kHead + std::string("<title>page</title>"), kBody), kUnchanged,
     {kTitleConflict}},
    {"TitlesDifferingInSurroundingSpace", page(kHead + std::string("<title>\u3000 Page\n</title>"), kBody),
     kUnchanged, {}},
    {"TitlesCanonicallyEquivalent",
     page("<title>Caf\u00E9</title><title>Cafe\u0301</title><meta name=\"description\" content=\"D\">", kBody),
     kUnchanged, {}},
    {"BlankAndNonBlankTitle", page(kHead + std::string("<title> </title>"), kBody), kUnchanged, {}},
    {"TitleConflictTruncated", page(kHead + std::string("<title>Other</title>"), kBody), truncate,
     {kTitleConflict}},
    {"NoDescription", page("<title>Page</title>", kBody), kUnchanged, {kDescriptionMissing}},
    {"BlankDescription", page(R"(<title>Page</title><meta name="description" content="  ">)", kBody), kUnchanged,
     {kDescriptionMissing}},
    {"NoDescriptionTruncated", page("<title>Page</title>", kBody), truncate, {}},
    {"DescriptionsDiffer", page(kHead + std::string(R"(<meta name="description" content="Other">)"), kBody),
     kUnchanged, {kDescriptionConflict}},
    {"DescriptionsEqualWhenTrimmed",
     page(kHead + std::string(R"(<meta name="description" content=" About the page	">)"), kBody), kUnchanged, {}},

    // Canonical.
    {"CanonicalWithoutHref", page(kHead + std::string(R"(<link rel="canonical">)"), kBody), kUnchanged,
     {kCanonicalInvalid}},
    {"CanonicalMail", page(kHead + std::string(R"(<link rel="canonical" href="mailto:a@example.com">)"), kBody),
     kUnchanged, {kCanonicalInvalid}},
    {"CanonicalHTTPWithoutHost", page(kHead + std::string(R"(<link rel="canonical" href="http://">)"), kBody),
     kUnchanged, {kCanonicalInvalid}},
    {"CanonicalsResolvingAlike",
     page(kHead + std::string(R"(<link rel="canonical" href="/page"><link rel="canonical" href="https://example.com/page">)"),
          kBody),
     kUnchanged, {}},
    {"CanonicalElsewhereIsFine", page(kHead + std::string(R"(<link rel="canonical" href="https://other.example/">)"), kBody),
     kUnchanged, {}},
    {"CanonicalsConflict",
     page(kHead + std::string(R"(<link rel="canonical" href="/a"><link rel="canonical" href="/b">)"), kBody),
     kUnchanged, {kCanonicalConflict}},
    {"ValidAndInvalidCanonical",
     page(kHead + std::string(R"html(<link rel="canonical" href="/a"><link rel="canonical" href="javascript:x()">)html"),
          kBody),
     kUnchanged, {kCanonicalInvalid}},
    {"CanonicalsTruncated",
     page(kHead + std::string(R"(<link rel="canonical" href="/a"><link rel="canonical" href="/b"><link rel="canonical">)"),
          kBody),
     truncate, {kCanonicalConflict, kCanonicalInvalid}},

    // Images.
    {"ImageWithoutAlt", page(kHead, kBody + std::string(R"(<img src="a.png">)")), kUnchanged, {kAltMissing}},
    {"DecorativeAndDescribedImages", page(kHead, kBody + std::string(R"(<img src="a.png" alt=""><img src="b.png" alt="B">)")),
     kUnchanged, {}},
    {"UnlabelledSVG", page(kHead, kBody + std::string(R"(<svg viewBox="0 0 1 1"></svg>)")), kUnchanged, {kSVGLabel}},
    {"LabelledSVG", page(kHead, kBody + std::string(R"(<svg aria-label="Logo" viewBox="0 0 1 1"></svg>)")),
     kUnchanged, {}},
    {"ImagesTruncated", page(kHead, kBody + std::string(R"(<img src="a.png"><svg></svg>)")), truncate,
     {kAltMissing, kSVGLabel}},

    // JSON-LD syntax and vocabulary.
    {"InvalidJSONLD", page(kHead + jsonLD("{broken") + jsonLD("[1,"), kBody), kUnchanged, {kJSONLDInvalid}},
    {"InvalidJSONLDTruncated", page(kHead + jsonLD("{broken"), kBody), truncate, {}},
    {"ValidJSONLD", page(kHead + jsonLD(R"({"@context":"https://schema.org","@type":"Person","name":"Ada"})"), kBody),
     kUnchanged, {}},
    {"UnknownSchemaType", page(kHead + jsonLD(R"({"@context":"https://schema.org","@type":"Persn"})"), kBody),
     kUnchanged, {{"schema.#1:/@type:schema.vocabulary.unknown-type:Persn", Priority::review, "Structured data"}}},
    {"UnknownSchemaTypeTruncated",
     page(kHead + jsonLD(R"({"@context":"https://schema.org","@type":"Persn"})"), kBody), truncate, {}},
    {"SchemaCheckedWhenSnapshotHasNoReport",
     page(kHead + jsonLD(R"({"@context":"https://schema.org","@type":"Persn"})"), kBody),
     [](PageSnapshot& s) { s.schemaValidation.reset(); },
     {{"schema.#1:/@type:schema.vocabulary.unknown-type:Persn", Priority::review, "Structured data"}}},
    {"InvalidRootIsAnError", page(kHead + jsonLD(R"("text")"), kBody), kUnchanged,
     {{"schema.#1::schema.jsonld.invalid-root:", Priority::medium, "Structured data"}}},

    // Headings.
    {"NoHeadings", page(kHead, "<p>Text</p>"), kUnchanged, {kHeadings}},
    {"NoHeadingsTruncated", page(kHead, "<p>Text</p>"), truncate, {}},
    {"LevelSkip", page(kHead, "<h1>A</h1><h3>B</h3><h2>C</h2><h5>D</h5>"), kUnchanged, {kHeadings}},
    {"DropsAndSingleSteps", page(kHead, "<h2>A</h2><h1>B</h1><h2>C</h2><h6>D</h6><h1>E</h1>"), kUnchanged,
     {kHeadings}},
    {"H1AfterH2IsFine", page(kHead, "<h2>A</h2><h1>B</h1><h2>C</h2>"), kUnchanged, {}},
    {"BlankH1", page(kHead, "<h1> </h1>"), kUnchanged, {kHeadings}},
    {"SkipTruncated", page(kHead, "<h2>A</h2><h4>B</h4>"), truncate, {kHeadings}},

    // Links.
    {"UnlabelledLink", page(kHead, kBody + std::string(R"(<a href="/x"> </a>)")), kUnchanged, {kLinks}},
    {"InvalidLink", page(kHead, kBody + std::string(R"(<a href="http://">Home</a>)")), kUnchanged, {kLinks}},
    {"LabelledLinks",
     page(kHead, kBody + std::string(R"(<a href="/a"><img src="i.png" alt="Home"></a>)"
                                     R"(<a href="/b" aria-label=" " title="Next"></a>)"
                                     R"(<a href="/c" ARIA-LABEL="Back"></a>)"
                                     R"(<span id="l">Label</span><a href="/d" aria-labelledby="l"></a>)")),
     kUnchanged, {}},
    {"AnchorWithoutHref", page(kHead, kBody + std::string("<a></a><a name=\"x\"> </a>")), kUnchanged, {}},
    {"LinksTruncated", page(kHead, kBody + std::string(R"(<a href="/x"></a>)")), truncate, {kLinks}},

    // Every fixed rule at once, in the final order: evaluation order is not the output order.
    {"EveryFixedRule",
     "<title>One</title><title>Two</title><title> </title>"
     R"(<meta name="description" content="First"><meta name="description" content="Second">)"
     R"(<meta name="robots" content="noindex">)"
     R"(<link rel="canonical" href="/a"><link rel="canonical" href="/b"><link rel="canonical" href="mailto:x@y">)" +
         jsonLD("{broken") + jsonLD(R"("text")") + jsonLD(R"({"@context":"https://schema.org","@type":"Persn"})") +
         R"(<h2>A</h2><h4>B</h4><img src="a.png"><svg></svg><a href="/x"></a>)",
     [](PageSnapshot& s) {
         // The crawl bans complete the set of fixed rules. Their issues land far apart in the
         // result, since priority comes before id: the Googlebot one is second, while the
         // OAI-SearchBot one sits near the end among the review items.
         s.policy.push_back(crawlRow("Googlebot", Conclusion::disallowed));
         s.policy.push_back(crawlRow("OAI-SearchBot", Conclusion::disallowed));
     },
     {kNonSuccess, kGoogleCrawl, kIndexing, kAltMissing, kSVGLabel, kCanonicalConflict, kCanonicalInvalid,
      kTitleConflict, {"schema.#2::schema.jsonld.invalid-root:", Priority::medium, "Structured data"},
      kJSONLDInvalid, kHeadings, kLinks, kDescriptionConflict, kSearchBotCrawl,
      {"schema.#3:/@type:schema.vocabulary.unknown-type:Persn", Priority::review, "Structured data"}},
     500},
    {"EveryMissingRule", "", kUnchanged, {kTitleMissing, kHeadings, kDescriptionMissing}},
};

// Needs no state of its own; it exists to give the parameterised test its suite name and parameter
// type.
class PageReviewTable : public ::testing::TestWithParam<ReviewCase> {};

// Runs one table row: analyse the HTML with the row's status, apply the adjustment, fill in the
// block ids, then compare the whole list including its order.
TEST_P(PageReviewTable, GivesTheseIssuesInThisOrder) {
    const auto& reviewCase = GetParam();
    auto snapshot = snapshotOf(reviewCase.html, reviewCase.status);
    reviewCase.adjust(snapshot);
    // Block ids are node ids: "#n" in an expected id stands for the id of the page's n-th JSON-LD block.
    auto expected = reviewCase.expected;
    // Works on a copy of the expected list, because parameters are const and the ids become known
    // only after the page has been analysed.
    for (auto& summary : expected) {
        auto mark = summary.id.find('#');
        if (mark == std::string::npos) continue;
        // The digit counts from one: for "schema.#2::" the character '2' minus '1' gives index 1,
        // the second JSON-LD block. Just one digit is read, so a row can refer to blocks 1 to 9. A
        // '0' would wrap round to a huge index and be caught by the next check.
        auto block = static_cast<std::size_t>(summary.id[mark + 1] - '1');
        // Must be an ASSERT: it leaves the test before the list is indexed past its end, as would
        // happen if the analyzer found fewer blocks than the row refers to.
        ASSERT_LT(block, snapshot.structuredData.size());
        // Replaces two characters, the mark and its digit, and leaves the rest of the id alone.
        // Only the first mark in an id is handled.
        summary.id.replace(mark, 2, snapshot.structuredData[block].id);
    }
    EXPECT_EQ(summaries(PageReview::issues(snapshot)), expected);
}

// Uses the row's name in place of a running number, so a failing case can be selected by name and
// keeps its name when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(Acceptance, PageReviewTable, ::testing::ValuesIn(kReviewCases),
                         [](const auto& info) { return info.param.name; });

// --- Full texts and evidence ------------------------------------------------------------------------

TEST(PageReview, NonSuccessTexts) {
    // Compares every field of the issue, so a change to any sentence shows up here. The size is
    // asserted first because the next statement reads the first element.
    auto issues = PageReview::issues(snapshotOf(page(kHead, kBody), 404));
    ASSERT_EQ(issues.size(), 1u);
    // The parentheses around the braced value are needed: the preprocessor does not treat braces
    // as grouping, so the commas inside would otherwise split it into several macro arguments. The
    // same holds for the other braced comparisons below.
    EXPECT_EQ(issues[0], (ReviewIssue{
                             "http.non-success",
                             Priority::high,
                             "Access",
                             "Review the observed HTTP response",
                             "This machine received HTTP 404 for the requested page.",
                             "The response may be an error or access challenge. This observation describes this "
                             "request only; it does not establish crawler or provider access.",
                             "Check the final URL and server logs, then inspect the page response using the access "
                             "methods relevant to your intended audience.",
                             "Repeat a normal page request and confirm it returns the intended page with an "
                             "appropriate success status.",
                             false,
                             {EvidenceReference::document()},
                         }));
}

// A DOM capture has no HTTP status of its own, so the status of the original request is used in
// its place. When the page does have a status, the original's must be ignored in both directions:
// 200 with an original 404 raises nothing, and 500 with an original 200 still reports 500.
TEST(PageReview, ACaptureIsJudgedByTheResponseOfItsOriginal) {
    // The WebKit DOM origin together with a null status is what distinguishes this snapshot from
    // those built by snapshotOf; the markup is the same clean page.
    auto capture = SnapshotAnalyzer().analyze(
        SourceCapture::fromHTML(page(kHead, kBody)),
        ResponseProvenance(ResponseProvenance::Origin::webKitDOM, kURL, kURL, Timestamp{},
                           RequestProfile{"WebKit DOM sample", "", {}}, std::nullopt, {}, {}, std::nullopt));
    const struct {
        std::string name;
        PageSnapshot snapshot;
        std::optional<std::int64_t> originalStatus;
        std::optional<std::string> observation;  // of "http.non-success", none when not raised
    } cases[] = {
        {"capture of a 404 page", capture, 404, "This machine received HTTP 404 for the requested page."},
        {"capture of a 503 page", capture, 503, "This machine received HTTP 503 for the requested page."},
        {"capture of a 200 page", capture, 200, std::nullopt},
        {"capture of a page without a status", capture, std::nullopt, std::nullopt},
        // A page with a response of its own is judged by it, whatever the original answered.
        {"HTTP page answered 200", snapshotOf(page(kHead, kBody), 200), 404, std::nullopt},
        {"HTTP page answered 500", snapshotOf(page(kHead, kBody), 500), 200,
         "This machine received HTTP 500 for the requested page."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two empty lists leave the status as the one thing the original contributes. The
        // result is kept in a variable because the next line holds a pointer into it.
        const auto issues = PageReview::issues(c.snapshot, OriginalResponse{httpProvenance(c.originalStatus), {}, {}});
        const auto* issue = find(issues, "http.non-success");
        // Turns "no issue" into an empty optional, so one comparison covers both the rows that
        // expect a text and those that expect none, without dereferencing null.
        EXPECT_EQ(issue ? std::optional(issue->observation) : std::nullopt, c.observation);
    }
    // The form without an original must not make up a failure from the capture's missing status.
    EXPECT_EQ(find(PageReview::issues(capture), "http.non-success"), nullptr) << "alone, a capture has no response";
}

// What the original's headers and robots.txt say reaches a capture's review, beside its own markup.
TEST(PageReview, ACaptureIsJudgedByThePolicyOfItsOriginalsResponse) {
    // Takes the head markup as its parameter, so that one case can put a noindex in the capture's
    // own page while the rest leave the directive to the original response.
    const auto capture = [](const std::string& head) {
        return SnapshotAnalyzer().analyze(
            SourceCapture::fromHTML(page(head, kBody)),
            ResponseProvenance(ResponseProvenance::Origin::webKitDOM, kURL, kURL, Timestamp{},
                               RequestProfile{"WebKit DOM sample", "", {}}, std::nullopt, {}, {}, std::nullopt));
    };
    const auto robots = EvidenceReference::policyDocument("https://example.com/robots.txt", Timestamp{});
    auto original = httpProvenance(200);
    // The unrelated header comes first on purpose: the directive then sits at index 1, and the
    // evidence check at the end of this test can tell a real header position from a constant zero.
    original.headers = {{"Server", "x"}, {"X-Robots-Tag", "noindex"}};
    // The policy rows are derived from the headers by the analyzer's own function, so the test
    // covers the way from a header to an issue and not just hand-made rows.
    const OriginalResponse noindex{original, SnapshotAnalyzer::responseIndexingDirectives(original), {}};
    // Holds bans for three crawlers, of which two are expected to raise an issue, the same choice
    // as for rows in a page's own policy.
    const OriginalResponse disallowing{httpProvenance(200),
                                       {crawlRow("Googlebot", Conclusion::disallowed, {robots}),
                                        crawlRow("OAI-SearchBot", Conclusion::disallowed, {robots}),
                                        crawlRow("GPTBot", Conclusion::disallowed, {robots})},
                                       {}};
    // An allowing row adds nothing and also takes nothing away: the capture's own noindex is still
    // reported beside it, since crawling and indexing are judged separately.
    const OriginalResponse allowing{httpProvenance(200), {crawlRow("Googlebot", Conclusion::allowed, {robots})}, {}};
    const auto ownNoindex = std::string(kHead) + R"(<meta name="robots" content="noindex">)";
    const struct {
        std::string name;
        PageSnapshot snapshot;
        OriginalResponse original;
        std::vector<Summary> expected;
    } cases[] = {
        {"noindex header of the original", capture(kHead), noindex, {kIndexing}},
        {"robots.txt of the original", capture(kHead), disallowing, {kGoogleCrawl, kSearchBotCrawl}},
        {"an allowing robots.txt", capture(kHead), allowing, {}},
        {"the capture's own noindex", capture(ownNoindex), allowing, {kIndexing}},
        // A page with a response of its own is judged by it alone.
        {"HTTP page", snapshotOf(page(kHead, kBody)), disallowing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the complete list, so a row with an empty expectation also proves that the
        // original's policy brought in no other issue. For the HTTP page this shows that the bans
        // in the original are not consulted.
        EXPECT_EQ(summaries(PageReview::issues(c.snapshot, c.original)), c.expected);
    }

    // One issue gathers the capture's own evidence and the original's header.
    const auto both = PageReview::issues(capture(ownNoindex), noindex);
    // Both sources lead to the same id, so they must be merged into one issue. The capture's DOM
    // evidence comes first and the original's header, index 1, follows.
    const auto* indexing = find(both, "policy.googlebot.indexing-disallowed");
    ASSERT_NE(indexing, nullptr);
    ASSERT_EQ(indexing->evidence.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<EvidenceReference::DOM>(indexing->evidence[0].value));
    EXPECT_EQ(indexing->evidence[1], EvidenceReference::responseHeader(1));
}

// Calls responseIssues on the original alone, with no snapshot. It applies the status and policy
// rules and sorts the outcome in the same way, so the expectations can reuse the constants of the
// main table.
TEST(PageReview, TheIssuesAnOriginalsResponseGivesACapture) {
    const auto robots = EvidenceReference::policyDocument("https://example.com/robots.txt", Timestamp{});
    // One response that is both failed and marked noindex; the "everything" row adds crawl bans to
    // it.
    auto original = httpProvenance(404);
    original.headers = {{"X-Robots-Tag", "noindex"}};
    const struct {
        std::string name;
        OriginalResponse original;
        std::vector<Summary> expected;
    } cases[] = {
        {"nothing", OriginalResponse{httpProvenance(200), {}, {}}, {}},
        {"a failed status", OriginalResponse{httpProvenance(404), {}, {}}, {kNonSuccess}},
        {"everything",
         OriginalResponse{original,
                          [&] {
                              // Built in a lambda called on the spot, because the derived rows
                              // have to be extended before they go into the aggregate. The
                              // indexing rows are put in ahead of the crawl rows, yet the crawl
                              // issue is expected before the indexing one: the result follows the
                              // sort order and not the order of the rows.
                              auto policy = SnapshotAnalyzer::responseIndexingDirectives(original);
                              policy.push_back(crawlRow("Googlebot", Conclusion::disallowed, {robots}));
                              policy.push_back(crawlRow("OAI-SearchBot", Conclusion::disallowed, {robots}));
                              return policy;
                          }(),
                          {}},
         {kNonSuccess, kGoogleCrawl, kIndexing, kSearchBotCrawl}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summaries(PageReview::responseIssues(c.original)), c.expected);
    }
}

// Two disallowed rows whose profiles differ only in case must become one issue, with their
// evidence joined and repeats removed.
TEST(PageReview, GooglebotCrawlTextsAndSharedEvidence) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    auto robots = EvidenceReference::policyDocument("https://example.com/robots.txt", Timestamp{});
    // Together the two rows supply robots, document, robots. The expected list is robots,
    // document: the first occurrence of each is kept, in the order met.
    snapshot.policy.push_back(crawlRow("Googlebot", Conclusion::disallowed, {robots, EvidenceReference::document()}));
    snapshot.policy.push_back(crawlRow("GOOGLEBOT", Conclusion::disallowed, {robots}));
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (ReviewIssue{
                             "policy.googlebot.crawl-disallowed",
                             Priority::high,
                             "Crawling",
                             "Googlebot crawling is disallowed",
                             "The observed robots policy disallows Googlebot from crawling this page.",
                             "Crawl permission and permission to index are separate. A crawl prohibition does not "
                             "tell us whether the page is indexed.",
                             "Confirm that blocking Googlebot is intentional. If it is not, review the matching "
                             "robots.txt rule and adjust only the intended path and agent group.",
                             "Recheck the robots.txt policy for this URL and Googlebot, and keep the result distinct "
                             "from indexing directives.",
                             true,
                             {robots, EvidenceReference::document()},
                         }));
}

// A policy issue does not fall back to the whole document when its rows carry no evidence, unlike
// the missing-title and missing-heading rules, which do.
TEST(PageReview, PolicyIssueWithoutEvidenceKeepsAnEmptyList) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    snapshot.policy.push_back(crawlRow("OAI-SearchBot", Conclusion::disallowed));
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_TRUE(issues[0].requiresIntentConfirmation);
    EXPECT_EQ(issues[0].title, "OAI-SearchBot crawling is disallowed");
    EXPECT_TRUE(issues[0].evidence.empty());
}

TEST(PageReview, IndexingEvidenceComesFromTheDirectiveRows) {
    auto snapshot = snapshotOf(page(kHead + std::string(R"(<meta name="robots" content="noindex">)"), kBody));
    // A reference into the snapshot's own list, so nothing may be added to that list while it is
    // in use. The call to at() throws when the analysis gave no rows, and the check that follows
    // makes sure that this row is the Googlebot one, whose evidence is compared below.
    const auto& row = snapshot.policy.at(0);
    ASSERT_EQ(row.profile, "Googlebot");
    auto issues = PageReview::issues(snapshot);
    const auto* issue = find(issues, "policy.googlebot.indexing-disallowed");
    ASSERT_NE(issue, nullptr);
    // Passing the row's evidence through the same deduplication keeps the test valid if a row
    // lists an item twice. The next check is needed because two empty lists would also compare
    // equal.
    EXPECT_EQ(issue->evidence, ReviewIssue::deduplicatedEvidence(row.evidence));
    EXPECT_FALSE(issue->evidence.empty());
    EXPECT_EQ(issue->recommendation,
              "Confirm that the page is intended to be indexable before changing any directive. If it is, review the "
              "specific robots or response-header rule that caused this observation; do not remove a prohibition "
              "without checking its purpose.");
}

// The same id covers two situations, told apart by the evidence: with no title element there is
// nothing to point at, so the document is given; with blank titles the elements themselves are
// listed.
TEST(PageReview, MissingTitleEvidence) {
    // No title element: the whole document.
    auto none = PageReview::issues(snapshotOf(page(R"(<meta name="description" content="D">)", kBody)));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].evidence, std::vector<EvidenceReference>{EvidenceReference::document()});
    EXPECT_EQ(none[0].recommendation, "Add a concise, page-specific `<title>` in the document head.");

    // Only blank titles: their own evidence.
    auto snapshot = snapshotOf(page(R"(<title> </title><title></title><meta name="description" content="D">)", kBody));
    // Collected from the analyzer's metadata, in the order in which it stands there, since
    // evidence contains node ids that the test cannot know in advance.
    std::vector<EvidenceReference> titles;
    for (const auto& item : snapshot.metadata) {
        if (item.kind == MetadataOccurrence::Kind::title) titles.push_back(item.evidence);
    }
    ASSERT_EQ(titles.size(), 2u);
    auto blank = PageReview::issues(snapshot);
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank[0].id, "metadata.title.missing");
    EXPECT_EQ(blank[0].evidence, titles);
}

// The page mixes good and bad occurrences of both kinds. A conflict must cite just the values that
// disagree: of three titles the blank middle one is left out, and of three canonicals the ftp one
// is left out of the conflict and cited by the invalid issue instead.
TEST(PageReview, ConflictEvidenceLeavesOutBlankAndInvalidOccurrences) {
    auto snapshot = snapshotOf(page(
        R"(<title>A</title><title> </title><title>B</title><meta name="description" content="D">)"
        R"(<link rel="canonical" href="/a"><link rel="canonical" href="ftp://x/"><link rel="canonical" href="/b">)",
        kBody));
    std::vector<EvidenceReference> titles;
    std::vector<EvidenceReference> canonicals;
    for (const auto& item : snapshot.metadata) {
        if (item.kind == MetadataOccurrence::Kind::title) titles.push_back(item.evidence);
        if (item.kind == MetadataOccurrence::Kind::canonical) canonicals.push_back(item.evidence);
    }
    // The indexes used below are positions in these lists, so the counts are asserted before any
    // of them is read.
    ASSERT_EQ(titles.size(), 3u);
    ASSERT_EQ(canonicals.size(), 3u);
    auto issues = PageReview::issues(snapshot);
    ASSERT_NE(find(issues, "metadata.title.conflict"), nullptr);
    // Positions 0 and 2 are "A" and "B". The blank title at position 1 neither conflicts nor
    // counts as missing, because other titles have text.
    EXPECT_EQ(find(issues, "metadata.title.conflict")->evidence, (std::vector{titles[0], titles[2]}));
    ASSERT_NE(find(issues, "metadata.canonical.conflict"), nullptr);
    EXPECT_EQ(find(issues, "metadata.canonical.conflict")->evidence, (std::vector{canonicals[0], canonicals[2]}));
    ASSERT_NE(find(issues, "metadata.canonical.invalid"), nullptr);
    // The middle canonical alone. It appears under this id and not in the conflict, so no
    // occurrence is cited by both.
    EXPECT_EQ(find(issues, "metadata.canonical.invalid")->evidence, std::vector{canonicals[1]});
}

// Images and SVGs share one list in document order: a.png at 0, b.png at 1, an SVG at 2, c.png at
// 3, an SVG at 4. Mixing them shows that the two rules pick their own elements, giving 0 and 3 for
// one and 2 and 4 for the other. The empty alt on b.png is an attribute that is present, so it is
// not counted.
TEST(PageReview, ImageCountsAndEvidence) {
    auto snapshot = snapshotOf(page(kHead, kBody + std::string(R"(<img src="a.png"><img src="b.png" alt="">)"
                                                               R"(<svg></svg><img src="c.png"><svg></svg>)")));
    ASSERT_EQ(snapshot.images.size(), 5u);
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].id, "images.alt.missing");
    EXPECT_EQ(issues[0].observation, "2 image element(s) have no alt attribute.");
    EXPECT_EQ(issues[0].evidence, (std::vector{snapshot.images[0].evidence, snapshot.images[3].evidence}));
    EXPECT_EQ(issues[1].id, "images.svg.label.missing");
    EXPECT_EQ(issues[1].observation, "2 inline SVG image(s) have no accessible label in the inspected markup.");
    EXPECT_EQ(issues[1].evidence, (std::vector{snapshot.images[2].evidence, snapshot.images[4].evidence}));
    EXPECT_EQ(issues[1].recommendation,
              "For informative SVGs, supply a useful aria-label, aria-labelledby reference or title element and check "
              "the image role. For decorative SVGs, use aria-hidden=\"true\" when appropriate. Review the surrounding "
              "text before choosing a label.");
}

// The middle block, an empty object, parses and raises nothing, so the count is 2 and the evidence
// skips index 1. The syntax failures are reported once, by this rule, and not a second time
// through the schema report, as the single issue shows.
TEST(PageReview, InvalidJSONLDTexts) {
    auto snapshot = snapshotOf(page(kHead + jsonLD("{broken") + jsonLD("{}") + jsonLD("[1,"), kBody));
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (ReviewIssue{
                             "structured-data.jsonld.invalid",
                             Priority::medium,
                             "Structured data",
                             "Fix invalid JSON-LD syntax",
                             "2 JSON-LD block(s) could not be parsed as JSON.",
                             "Invalid syntax prevents these blocks from being read as JSON. Syntax validity alone "
                             "does not establish vocabulary correctness or rich-result eligibility.",
                             "Correct the JSON syntax in each affected script block while preserving the intended "
                             "structured data.",
                             "Reinspect the page and confirm each corrected block parses as JSON; evaluate vocabulary "
                             "and provider eligibility separately.",
                             false,
                             {snapshot.structuredData[0].evidence, snapshot.structuredData[2].evidence},
                         }));
}

// Describes one page body and the exact sentence expected from the heading rule, which joins its
// findings with semicolons.
struct HeadingCase {
    std::string name;
    std::string body;
    bool truncated;
    std::optional<std::string> observation;  // absent: no heading issue
};

std::ostream& operator<<(std::ostream& out, const HeadingCase& headingCase) { return out << headingCase.name; }

class HeadingObservation : public ::testing::TestWithParam<HeadingCase> {};

// Checks the wording and then the evidence. Whatever the finding, the evidence is the complete
// list of headings and not just the offending ones, because the problem lies in their sequence.
TEST_P(HeadingObservation, ListsTheFindingsInOrder) {
    auto snapshot = snapshotOf(page(kHead, GetParam().body));
    // Done before the review runs. It removes the claim that no H1 exists, which a cut-off page
    // cannot support, but leaves a skip between two headings that were both seen.
    if (GetParam().truncated) truncate(snapshot);
    auto issues = PageReview::issues(snapshot);
    const auto* issue = find(issues, "headings.structure");
    // For a row without an observation the issue has to be absent; returning here avoids reading a
    // null pointer below.
    if (!GetParam().observation) {
        EXPECT_EQ(issue, nullptr);
        return;
    }
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->observation, *GetParam().observation);
    std::vector<EvidenceReference> expected;
    for (const auto& heading : snapshot.headings) expected.push_back(heading.evidence);
    // With no headings there is nothing to cite, so the document stands in. This branch is reached
    // by the row "None".
    if (expected.empty()) expected.push_back(EvidenceReference::document());
    EXPECT_EQ(issue->evidence, expected);
}

// In FirstSkipOnly the levels run 1, 3, 2, 5: the step from 1 to 3 is reported, the drop to 2 is
// fine, and the later jump from 2 to 5 goes unmentioned because one skip is enough. In
// ThreeH1sTwoBlank the non-breaking space counts as blank, giving 2 empty headings out of 3.
// "Fine" shows that starting at H2 and dropping by any amount are accepted as long as one H1 with
// text exists.
INSTANTIATE_TEST_SUITE_P(
    Table, HeadingObservation,
    ::testing::Values(
        HeadingCase{"None", "<p>x</p>", false, "The captured headings show: no H1 heading was found."},
        HeadingCase{"NoneTruncated", "<p>x</p>", true, std::nullopt},
        HeadingCase{"FirstSkipOnly", "<h1>A</h1><h3>B</h3><h2>C</h2><h5>D</h5>", false,
                    "The captured headings show: heading levels skip from H1 to H3."},
        HeadingCase{"ThreeH1sTwoBlank", "<h1>A</h1><h1> </h1><h1>\u00A0</h1>", false,
                    "The captured headings show: 2 H1 heading(s) have no text; 3 H1 headings were found."},
        HeadingCase{"OneBlankH1", "<h1>\n</h1><h2>A</h2>", false,
                    "The captured headings show: 1 H1 heading(s) have no text."},
        HeadingCase{"EveryFinding", "<h2>A</h2><h4>B</h4>", false,
                    "The captured headings show: no H1 heading was found; heading levels skip from H2 to H4."},
        HeadingCase{"EveryFindingTruncated", "<h2>A</h2><h4>B</h4>", true,
                    "The captured headings show: heading levels skip from H2 to H4."},
        HeadingCase{"Fine", "<h2>A</h2><h1>B</h1><h2>C</h2><h3>D</h3><h2>E</h2>", false, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Levels come from a plain 64-bit field, so a snapshot can hold values that HTML cannot produce.
// The sequence becomes 1, maximum, minimum, maximum. The distance between the last two does not
// fit in 64 bits, so finding skips by plain subtraction would be undefined behaviour there.
TEST(PageReview, HeadingLevelsOutsideOneToSixStayDefined) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    // A copy, changed and pushed three times. All four headings therefore share the same evidence.
    auto heading = snapshot.headings.at(0);
    heading.level = std::numeric_limits<std::int64_t>::max();
    snapshot.headings.push_back(heading);
    heading.level = std::numeric_limits<std::int64_t>::min();
    snapshot.headings.push_back(heading);
    heading.level = std::numeric_limits<std::int64_t>::max();
    snapshot.headings.push_back(heading);
    auto issues = PageReview::issues(snapshot);
    const auto* issue = find(issues, "headings.structure");
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->observation,
              "The captured headings show: heading levels skip from H1 to H" +
                  std::to_string(std::numeric_limits<std::int64_t>::max()) + ".");
    // Four headings with identical evidence shrink to one entry, which shows that deduplication
    // applies to this rule as well.
    EXPECT_EQ(issue->evidence, std::vector{heading.evidence});
}

// Four links: a good one, one with neither destination nor text, one with a bad destination, and
// one with blank text. Each count is 2 since the second link falls under both, yet the evidence
// has three entries, because a link with two faults is cited once.
TEST(PageReview, LinkFindingsAndEvidence) {
    auto snapshot = snapshotOf(page(kHead, kBody + std::string(R"(<a href="/fine">Fine</a><a href="http://"></a>)"
                                                               R"(<a href="http://">Home</a><a href="/x"> </a>)")));
    ASSERT_EQ(snapshot.links.size(), 4u);
    // Confirms that the analyzer marks the host-less address invalid while keeping the link in the
    // list; the first half of the expected observation depends on that.
    ASSERT_EQ(snapshot.links[1].classification, LinkOccurrence::Classification::invalid);
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (ReviewIssue{
                             "links.destination-or-label",
                             Priority::review,
                             "Links",
                             "Review link destinations and labels",
                             "2 link destination(s) could not be resolved as valid navigation; 2 link(s) have no "
                             "visible text or recognized accessible label.",
                             "Unusable destinations interrupt navigation, and links without a discernible label can "
                             "be difficult to understand with assistive technology.",
                             "Correct invalid href values. Give each link a concise visible label or a suitable "
                             "aria-label, title, aria-labelledby reference, or descriptive image alternative.",
                             "Reinspect each listed link and confirm its destination resolves as intended and its "
                             "purpose has a discernible label. Referenced-element text is a basic markup check, not "
                             "the full accessible-name algorithm; verify the name with assistive technology.",
                             false,
                             {snapshot.links[1].evidence, snapshot.links[2].evidence, snapshot.links[3].evidence},
                         }));
}

// Edits one link in place, step by step, to find out which sources of a label count. The review
// runs afresh at each check, so each result reflects the link as it then stands.
TEST(PageReview, LinkLabelTestUsesTheFirstAttributeOfEachName) {
    auto snapshot = snapshotOf(page(kHead, kBody + std::string(R"(<a href="/a"></a>)")));
    ASSERT_EQ(snapshot.links.size(), 1u);
    // A reference into the snapshot, so the assignments below change what the review sees. The
    // list itself must not grow while the reference is in use.
    auto& link = snapshot.links[0];
    // A later non-blank duplicate does not count; an empty labelled-by text does not label.
    link.attributes.push_back({"Aria-Label", " "});
    link.attributes.push_back({"aria-label", "Ignored"});
    link.resolvedAriaLabelledByText = std::string();
    link.imageAltDescriptions = {" ", ""};
    EXPECT_TRUE(hasIssue(snapshot, "links.destination-or-label"));
    // A title with text is enough for a label even while the others are blank, and upper case does
    // not stop it from being recognised.
    link.attributes.push_back({"TITLE", "Used"});
    EXPECT_FALSE(hasIssue(snapshot, "links.destination-or-label"));

    // Without a destination the link is never examined, whatever its attributes say.
    link.attributes = {{"href", ""}};
    link.destination.reset();
    // Invalid classification would normally count as an unusable destination. Setting it here
    // proves that the missing destination is tested first and takes the link out of the rule
    // altogether.
    link.classification = LinkOccurrence::Classification::invalid;
    EXPECT_FALSE(hasIssue(snapshot, "links.destination-or-label"));
}

// --- Schema.org vocabulary issues -----------------------------------------------------------------

SchemaValidationReport reportWith(std::vector<SchemaValidationIssue> issues, std::string version = "30.1") {
    SchemaValidationReport report;
    report.vocabularyVersion = std::move(version);
    report.status = SchemaValidationReport::Status::issuesFound;
    report.issues = std::move(issues);
    return report;
}

// The block id matches no block in the page, so the evidence falls back to the document. The id
// joins block, path, code and term with colons; the path is empty, which leaves two colons in a
// row, while the observation shows the same empty path as "/".
TEST(PageReview, SchemaWarningOnUnknownBlock) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    snapshot.schemaValidation = reportWith({SchemaValidationIssue("schema.vocabulary.unknown-property",
                                                                  SchemaValidationIssue::Severity::warning, "nowhere",
                                                                  "", "colour", "colour is unknown.", {})});
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (ReviewIssue{
                             "schema.nowhere::schema.vocabulary.unknown-property:colour",
                             Priority::review,
                             "Structured data",
                             "Review a Schema.org vocabulary observation",
                             "colour is unknown. JSON path: /.",
                             "Recognised vocabulary helps consumers interpret the intended entities and properties. "
                             "Domain guidance and extensions need judgement; this is not a search eligibility "
                             "verdict.",
                             "Check this exact term and its context against Schema.org 30.1. Correct accidental "
                             "misspellings or obsolete terms, preserving facts supported by the page. Retain "
                             "intentional vocabulary extensions where appropriate.",
                             "Reload the complete HTML and repeat vocabulary checks, then assess complete JSON-LD "
                             "validity and the relevant search provider\u2019s requirements separately.",
                             false,
                             {EvidenceReference::document()},
                         }));
}

// Of three report entries two become issues: the invalid-json one is left out, as syntax failures
// have a rule of their own. Severity sets priority and title: an error gives medium and "Correct",
// an advisory gives review and "Review".
TEST(PageReview, SchemaErrorWithSuggestionsOnKnownBlock) {
    auto snapshot = snapshotOf(page(kHead + jsonLD(R"({"@type":"Thing"})") + jsonLD(R"({"@type":"Thing"})"), kBody));
    ASSERT_EQ(snapshot.structuredData.size(), 2u);
    // A second record with the same id: the first one's evidence counts.
    auto duplicate = snapshot.structuredData[1];
    // Gives the copy the first block's id but leaves it the second block's evidence, so a lookup
    // that took the last match would fail the evidence check below.
    duplicate.id = snapshot.structuredData[0].id;
    snapshot.structuredData.push_back(duplicate);
    const auto blockID = snapshot.structuredData[0].id;
    snapshot.schemaValidation = reportWith(
        {SchemaValidationIssue("schema.jsonld.invalid-json", SchemaValidationIssue::Severity::error, blockID, "",
                               std::nullopt, "Not JSON.", {}),
         SchemaValidationIssue("schema.jsonld.invalid-type", SchemaValidationIssue::Severity::error, blockID,
                               "/author", std::nullopt, "Bad type.", {"Thing", "Person"}),
         SchemaValidationIssue("schema.vocabulary.attic", SchemaValidationIssue::Severity::advisory, blockID,
                               "/x", "x", "Attic term.", {})});
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 2u);
    const auto& error = issues[0];
    // Ends in a colon because this entry has no term; the separator stays, so the number of parts
    // in an id is constant.
    EXPECT_EQ(error.id, "schema." + blockID + ":/author:schema.jsonld.invalid-type:");
    EXPECT_EQ(error.priority, Priority::medium);
    EXPECT_EQ(error.title, "Correct a JSON-LD structure problem");
    EXPECT_EQ(error.observation, "Bad type. JSON path: /author.");
    // The suggestions went in as Thing, Person and come out in alphabetical order, so the text
    // does not depend on the order in which they were supplied.
    EXPECT_EQ(error.recommendation,
              "Check this exact term and its context against Schema.org 30.1. Correct accidental misspellings or "
              "obsolete terms, preserving facts supported by the page. Retain intentional vocabulary extensions where "
              "appropriate. Suggested vocabulary terms: Person, Thing.");
    EXPECT_EQ(error.evidence, std::vector{snapshot.structuredData[0].evidence});
    EXPECT_EQ(issues[1].priority, Priority::review);
    EXPECT_EQ(issues[1].title, "Review a Schema.org vocabulary observation");
}

// Block, path, code and term are the same in all four entries, so their ids are equal and cannot
// decide the order. The error moves to the front through its medium priority; the other three are
// tied at review and have to keep the order z, a, m of the report, which an unstable sort would
// not promise.
TEST(PageReview, SchemaIssuesSharingAnIDKeepTheReportOrder) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    auto issue = [](std::string message, SchemaValidationIssue::Severity severity) {
        return SchemaValidationIssue("schema.vocabulary.unknown-type", severity, "b", "/@type", "T",
                                     std::move(message), {});
    };
    using Severity = SchemaValidationIssue::Severity;
    snapshot.schemaValidation = reportWith({issue("z first", Severity::warning), issue("a second", Severity::advisory),
                                            issue("error", Severity::error), issue("m third", Severity::warning)});
    auto issues = PageReview::issues(snapshot);
    ASSERT_EQ(issues.size(), 4u);
    std::vector<std::string> observations;
    // The first word is enough to identify each message: everything before the first space, which
    // also cuts off the JSON path appended to the observation.
    for (const auto& item : issues) observations.push_back(item.observation.substr(0, item.observation.find(' ')));
    EXPECT_EQ(observations, (std::vector<std::string>{"error", "z", "a", "m"}));
}

// Three stages on one snapshot. A report holding just a syntax failure adds nothing, a vocabulary
// warning adds one issue, and the same warning disappears once the source is marked truncated.
TEST(PageReview, SchemaOnlyInvalidJSONOrTruncatedAddsNothing) {
    auto snapshot = snapshotOf(page(kHead, kBody));
    snapshot.schemaValidation = reportWith({SchemaValidationIssue(
        "schema.jsonld.invalid-json", SchemaValidationIssue::Severity::error, "b", "", std::nullopt, "No.", {})});
    EXPECT_TRUE(PageReview::issues(snapshot).empty());

    snapshot.schemaValidation = reportWith({SchemaValidationIssue(
        "schema.vocabulary.unknown-type", SchemaValidationIssue::Severity::warning, "b", "", "X", "No.", {})});
    // Shows that this report does give an issue on a complete page, so the empty result after
    // truncation can be put down to the truncation.
    EXPECT_EQ(PageReview::issues(snapshot).size(), 1u);
    truncate(snapshot);
    EXPECT_TRUE(PageReview::issues(snapshot).empty());
}

// --- ReviewIssue --------------------------------------------------------------------------------------

ReviewIssue issueNamed(std::string id, Priority priority) {
    return ReviewIssue{std::move(id), priority, "C", "T", "O", "W", "R", "V", false, {}};
}

// Besides order, this checks what counts as equal: two DOM references to the same node but with
// different child paths are both kept, and a header or redirect built anew with the same index is
// a duplicate of the earlier one.
TEST(ReviewIssue, DeduplicationKeepsFirstOccurrences) {
    const auto document = EvidenceReference::document();
    const auto header = EvidenceReference::responseHeader(2);
    const auto redirect = EvidenceReference::redirect(0);
    EXPECT_EQ(ReviewIssue::deduplicatedEvidence({document, header, document, header, redirect}),
              (std::vector{document, header, redirect}));
    EXPECT_TRUE(ReviewIssue::deduplicatedEvidence({}).empty());
    const auto a = EvidenceReference::dom("n1", {0, 1});
    const auto b = EvidenceReference::dom("n1", {0, 2});
    EXPECT_EQ(ReviewIssue::deduplicatedEvidence({a, b, a, EvidenceReference::responseHeader(0), redirect,
                                                 EvidenceReference::redirect(0)}),
              (std::vector{a, b, EvidenceReference::responseHeader(0), redirect}));
}

// Priority comes first, from high to review, then id. Upper-case "B" comes before "a" and the
// accented letter after "f", so the comparison is by character code and not by the alphabetical
// order of a language.
TEST(ReviewIssue, SortByRankThenIdStably) {
    std::vector<ReviewIssue> issues = {issueNamed("b", Priority::review), issueNamed("z", Priority::high),
                                       issueNamed("a", Priority::review), issueNamed("m", Priority::medium),
                                       issueNamed("B", Priority::review), issueNamed("\u00E9", Priority::review),
                                       issueNamed("f", Priority::review)};
    // Marks the earlier of two issues with the same id and priority; after sorting it must still
    // be in front, which is the sole way to see that the sort is stable.
    issues[1].title = "first";
    issues.push_back(issueNamed("z", Priority::high));
    ReviewIssue::sort(issues);
    std::vector<std::string> ids;
    for (const auto& issue : issues) ids.push_back(issue.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"z", "z", "m", "B", "a", "b", "f", "\u00E9"}));
    EXPECT_EQ(issues[0].title, "first");
    // Canonically equivalent ids sort together, not by their bytes.
    std::vector<ReviewIssue> equivalent = {issueNamed("e\u0301x", Priority::high), issueNamed("\u00E9a", Priority::high)};
    ReviewIssue::sort(equivalent);
    EXPECT_EQ(equivalent[0].id, "\u00E9a");
}

// Fixes the stored form: field names, lower-case priority names and the nesting of evidence. Data
// written earlier can be read back only while these stay the same.
TEST(ReviewIssue, JSONForm) {
    ReviewIssue issue{"links.destination-or-label",
                      Priority::review,
                      "Links",
                      "Title",
                      "Seen",
                      "Why",
                      "Do",
                      "Check",
                      true,
                      {EvidenceReference::document(), EvidenceReference::dom("n/3", {0, 4})}};
    auto json = encodeJSON(issue);
    // The text is compact with its keys in alphabetical order, unlike the order of the members, so
    // the comparison can be made on the exact string. Evidence is an object with one key naming
    // its kind, empty for the whole document.
    EXPECT_EQ(writeJSON(json, false),
              R"({"category":"Links","evidence":[{"document":{}},{"dom":{"childPath":[0,4],"nodeID":"n/3"}}],)"
              R"("id":"links.destination-or-label","observation":"Seen","priority":"review",)"
              R"("recommendation":"Do","requiresIntentConfirmation":true,"title":"Title","validation":"Check",)"
              R"("whyItMatters":"Why"})");
    EXPECT_EQ(decodeJSON<ReviewIssue>(json), issue);

    // Each bad variant starts from a fresh copy of the valid JSON, so a failure comes from the one
    // change made to it.
    auto badPriority = json;
    badPriority["priority"] = "low";
    EXPECT_THROW(decodeJSON<ReviewIssue>(badPriority), JSONDecodingError);
    // Lists the ten fields one by one: none has a default, and leaving out any of them must throw.
    // A new required field has to be added here by hand.
    for (const char* key : {"id", "priority", "category", "title", "observation", "whyItMatters", "recommendation",
                            "validation", "requiresIntentConfirmation", "evidence"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decodeJSON<ReviewIssue>(missing), JSONDecodingError) << key;
    }
    auto wrongType = json;
    // A string in place of a boolean must be refused and not converted.
    wrongType["requiresIntentConfirmation"] = "yes";
    EXPECT_THROW(decodeJSON<ReviewIssue>(wrongType), JSONDecodingError);

    // The spelling has to match exactly, case included. An unknown name gives an empty optional
    // here, whereas decoding an issue with such a priority throws.
    EXPECT_EQ(fromString<Priority>("medium"), Priority::medium);
    EXPECT_EQ(fromString<Priority>("High"), std::nullopt);
}

}  // namespace PageReviewTests
}  // namespace quiverbed
