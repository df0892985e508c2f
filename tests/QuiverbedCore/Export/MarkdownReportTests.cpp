/*
 * Tests the Markdown report of a page snapshot in two ways. The first tests build a snapshot with
 * the shared fixtures, often change a field or two, and compare the report or a single rendered
 * line with exact Markdown. The later ones pipe the report through the cmark-gfm program and judge
 * the HTML that comes back, so they need that program installed. Both kinds cut out the section
 * they check by its headings and then compare or search that slice. Each test builds its own
 * snapshot, so the order in which they run does not matter.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Review/PageReview.h"
#include "ExportFixtures.h"

namespace quiverbed::SnapshotExporter {
namespace MarkdownReportTests {

using namespace ExportFixtures;

// Returns the slice that starts with the marker itself and stops just before the next end marker,
// or runs to the end of the text if there is none. A missing start marker gives a text that names
// it, so a failed comparison shows what was not found instead of an empty string.
std::string between(const std::string& report, const std::string& from, const std::string& to) {
    const auto start = report.find(from);
    if (start == std::string::npos) return "<missing " + from + ">";
    // The search starts behind the first marker because the end marker may occur inside it: "##
    // Extracted content" itself begins with "## ", and a search from its start would cut an empty
    // slice.
    const auto end = report.find(to, start + from.size());
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(SnapshotMarkdownReport, OpeningAndClosing) {
    const auto snapshot = analyzed("<title>T</title><p>x</p>");
    const auto report = markdown(snapshot, false);
    // With the flag false, no view line may come between the title and the provenance section.
    EXPECT_TRUE(
        report.starts_with("# Quiverleaf snapshot\n\n## Provenance\n\n- Requested URL: <https://example.com/page>\n"));
    // The two checks together fix the end at exactly two line feeds, that is, one blank line.
    EXPECT_TRUE(report.ends_with("\n\n"));
    EXPECT_FALSE(report.ends_with("\n\n\n"));
    EXPECT_NE(report.find("- Fetched at: 2025-01-31T09:15:00.123Z\n"), std::string::npos);
}

TEST(SnapshotMarkdownReport, MainContentView) {
    auto snapshot = analyzed("<title>T</title><main><p>inside</p></main><p>outside</p>");
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(snapshot.mainContent);
    // Without limitations the method line is followed directly by the provenance heading, which
    // the second check below relies on. The name of the method is left open: only the text before
    // it and the word heuristic after it are compared.
    snapshot.mainContent->limitations.clear();
    auto report = markdown(snapshot, true);
    EXPECT_TRUE(report.starts_with("# Quiverleaf snapshot\n\nMain content view\n\nMethod: "));
    EXPECT_NE(report.find(" heuristic\n\n## Provenance\n"), std::string::npos);
    // Comparing the whole section proves that "outside" is gone, which a search for "inside" would
    // not.
    EXPECT_EQ(between(report, "## Extracted content", "## "), "## Extracted content\n\ninside\n\n\n");
    // The flag alone chooses the view: the same snapshot, with its main content still recorded,
    // gives the full page when the flag is false.
    EXPECT_NE(markdown(snapshot, false).find("outside"), std::string::npos);

    // Each limitation gets a line of its own below the method, and its text is escaped like page
    // text, so the asterisks must come back with backslashes.
    snapshot.mainContent->limitations = {"one *a*", "two"};
    report = markdown(snapshot, true);
    EXPECT_NE(report.find(" heuristic\n\nLimitation: one \\*a\\*\nLimitation: two\n\n## Provenance\n"),
              std::string::npos);

    // When the main content view is asked for but none was recorded, the report says so and leaves
    // the content section empty. It does not fall back to the full page, and the later sections
    // are still written.
    snapshot.mainContent.reset();
    report = markdown(snapshot, true);
    EXPECT_TRUE(
        report.starts_with("# Quiverleaf snapshot\n\nMain content view unavailable\n\n"
                           "No main content selection was recorded.\n\n## Provenance\n"));
    EXPECT_EQ(between(report, "## Extracted content", "## "), "## Extracted content\n\n\n");
    EXPECT_NE(report.find("## What to improve"), std::string::npos);
}

TEST(SnapshotMarkdownReport, ProvenanceWritesOnlyAllowedHeaders) {
    // The headers are a mix of ones the report shows and ones it leaves out, both on the final
    // response and on the first redirect. The second redirect has its header name in lower case,
    // which must still be recognised and is printed as received.
    auto snapshot = analyzed(
        "<title>T</title>",
        provenance(
            {{"Server", "nginx"}, {"Content-Type", "text/html"}, {"Set-Cookie", "secret"}},
            {{"http://example.com/a", "https://example.com/a", 301, {{"Location", "x"}, {"X-Robots-Tag", "noarchive"}}},
             {"https://example.com/a", kURL, 302, {{"content-language", "en"}}}}));
    // The values are positional: engine, width, height, a flag, wait policy, session and
    // limitations. The flag has no line in the expected text below.
    snapshot.provenance.rendering =
        RenderingObservation{"WebKit", 1280, 800, true, "1 s after load", "ephemeral", {"No cookies", "Lazy images"}};
    const auto report = markdown(snapshot, false);
    // The slice runs from the status line to the first blank line, so equality fixes the order of
    // the lines and also shows that Server, Set-Cookie and Location get none. Header names are
    // escaped as text, hence the backslash before each hyphen, while addresses in angle brackets
    // stay as they are.
    EXPECT_EQ(between(report, "- HTTP status", "\n\n"),
              "- HTTP status: 200\n"
              "- Content type: text/html\n"
              "- Rendering engine: WebKit\n"
              "- Viewport: 1280 \u00D7 800\n"
              "- Wait policy: 1 s after load\n"
              "- Session: ephemeral\n"
              "- Rendering limitation: No cookies\n"
              "- Rendering limitation: Lazy images\n"
              "- Response header Content\\-Type: text/html\n"
              "- Redirect 1: <http://example.com/a> \u2192 <https://example.com/a> (301)\n"
              "  - Header X\\-Robots\\-Tag: noarchive\n"
              "- Redirect 2: <https://example.com/a> \u2192 <https://example.com/page> (302)\n"
              "  - Header content\\-language: en");
    // These searches cover the whole report, because the slice above would not notice a cookie
    // value or request detail written in some other section.
    EXPECT_EQ(report.find("secret"), std::string::npos);
    EXPECT_EQ(report.find(kUserAgent), std::string::npos);
    EXPECT_EQ(report.find("accept"), std::string::npos);
}

TEST(SnapshotMarkdownReport, SectionsOfAnEmptySnapshot) {
    PageSnapshot snapshot(provenance({}, {}, std::nullopt), SourceCapture::fromHTML(""));
    // Emptied so that the section has to fall back to its sentence about having no records.
    snapshot.coverage.clear();
    // A report without detections, as opposed to no report at all, so the four categories are
    // written as not identified.
    snapshot.siteTechnology = SiteTechnologyReport{};
    const auto report = markdown(snapshot, false);
    // One search over several sections in a row fixes their order and shows that nothing is
    // written between them. Diagnostics and coverage keep their headings and say that they are
    // empty.
    EXPECT_NE(
        report.find("## Website technology\n\nObserved hints from this capture; not verified platform ownership.\n\n"
                    "- Builder / framework: Not identified\n- Hosting: Not identified\n"
                    "- CDN / delivery: Not identified\n- Server software: Not identified\n\n## Extracted content\n\n\n"
                    "## Diagnostics\n\nNo diagnostics recorded.\n\n## Coverage\n\nNo coverage records.\n\n"
                    "## What to improve\n\nThese are local HTML observations to verify against the page's purpose "
                    "and source repository.\n\n"),
        std::string::npos)
        << report;
    // These parts, unlike diagnostics and coverage, are dropped with their headings when there is
    // nothing to put in them. The status line goes the same way when the response has no status.
    for (const auto* heading :
         {"## Heading outline", "## Links", "## Images", "## Metadata", "## JSON-LD", "## Schema.org",
          "## Other schema formats", "## Access evidence", "## Findings", "- HTTP status"}) {
        EXPECT_EQ(report.find(heading), std::string::npos) << heading;
    }
}

TEST(SnapshotMarkdownReport, TechnologyCategoriesInFixedOrder) {
    PageSnapshot snapshot(provenance(), SourceCapture::fromHTML(""));
    using Category = SiteTechnologyDetection::Category;
    // The detections come in the order server, builder, server, but the report goes by its own
    // category order: builder, hosting, delivery, server. The two servers share one line in the
    // order given, "nginx, Caddy", and the evidence follows as indented items. Caddy has none and
    // so adds no item.
    snapshot.siteTechnology = SiteTechnologyReport{{{Category::server, "nginx", {"Server header"}, {}},
                                                    {Category::builder, "A*", {"meta generator", "class"}, {}},
                                                    {Category::server, "Caddy", {}, {}}},
                                                   {"Hints only."}};
    EXPECT_EQ(between(markdown(snapshot, false), "- Builder", "\n\n"),
              "- Builder / framework: A\\*\n  - meta generator\n  - class\n- Hosting: Not identified\n"
              "- CDN / delivery: Not identified\n- Server software: nginx, Caddy\n  - Server header\n- Limitation: "
              "Hints only.");
}

TEST(SnapshotMarkdownReport, LineRenderers) {
    using Classification = LinkOccurrence::Classification;
    // Builds a link with only text, destination and classification set. The remaining fields keep
    // their defaults, which is why most expected lines read "no rel tokens".
    auto linkTo = [](std::optional<ResolvedReference> destination, Classification classification,
                     std::string text = "Go") {
        LinkOccurrence link;
        link.text = std::move(text);
        link.destination = std::move(destination);
        link.classification = classification;
        return link;
    };
    // The reference as written and its resolved address differ on purpose, so that the expected
    // lines show which one is used: a link goes to the resolved address, and the written "/a" does
    // not appear in it.
    const ResolvedReference https{"/a", "https://example.com/a_b", ResolvedReference::Kind::documentNavigation};
    // A script has no resolved address, so its line has no link and shows the written target as
    // code. The target holds single backticks, so the code span has to be fenced with two.
    const ResolvedReference script{"javascript:go(`x`)", std::nullopt, ResolvedReference::Kind::scriptAction};
    // An empty text would leave a link with nothing to show, so the line carries a placeholder in
    // its place.
    auto download = linkTo(https, Classification::sameOrigin, "");
    download.relationTokens = {"no_follow", "me"};
    download.isExplicitDownload = true;
    // Pairs of a link and its exact line. In the case with "?q=>" the closing angle bracket must
    // be written as %3E, because the destination stands between angle brackets and would end
    // there. The wording "Internal" or "External" follows the classification set on the link, not
    // the address: that same case is on example.com and still reads as external.
    const std::vector<std::pair<LinkOccurrence, std::string>> links = {
        {linkTo(https, Classification::sameOrigin),
         "- [Go](<https://example.com/a_b>) \u2014 Internal link; no rel tokens"},
        {linkTo(script, Classification::scriptAction, "Run [it]"),
         "- Run \\[it\\] \u2014 Script action \u00B7 not executed; no rel tokens; target: ``javascript:go(`x`)``"},
        {linkTo(ResolvedReference{"https://example.com/?q=>", "https://example.com/?q=>",
                                  ResolvedReference::Kind::documentNavigation},
                Classification::external),
         "- [Go](<https://example.com/?q=%3E>) \u2014 External link; no rel tokens"},
        {linkTo(std::nullopt, Classification::invalid), "- Go \u2014 Invalid destination; no rel tokens"},
        {download,
         "- [(empty link text)](<https://example.com/a_b>) \u2014 Internal link; rel: no\\_follow, me; explicit "
         "download"},
        // A link line is one line, whatever white space the link's text holds.
        {linkTo(https, Classification::sameOrigin, "Support us.\n\n    Donate"),
         "- [Support us. Donate](<https://example.com/a_b>) \u2014 Internal link; no rel tokens"},
        {linkTo(ResolvedReference{"javascript:a()\n<div>", std::nullopt, ResolvedReference::Kind::scriptAction},
                Classification::scriptAction),
         "- Go \u2014 Script action \u00B7 not executed; no rel tokens; target: `javascript:a() <div>`"},
    };
    for (const auto& [link, expected] : links) EXPECT_EQ(linkLine(link), expected);

    using Alternative = ImageOccurrence::AlternativeText;
    // The last argument turns the image into an inline SVG. Its line then shows a fixed label for
    // the source, and the three states of the alternative text are worded as an accessible label.
    auto image = [](std::optional<ResolvedReference> source, Alternative alt, bool svg = false) {
        ImageOccurrence occurrence;
        occurrence.source = std::move(source);
        occurrence.alt = std::move(alt);
        if (svg) occurrence.inlineSVG = "<svg/>";
        return occurrence;
    };
    // A reference that could not be resolved. The image line falls back to the written value and
    // escapes it as text, parentheses included, since it does not stand in angle brackets.
    const ResolvedReference relative{"pic (1).png", std::nullopt, ResolvedReference::Kind::invalid};
    // Missing and empty alternative text are separate states and must not be merged: for an inline
    // SVG one reads as a missing label and the other as hidden from accessibility.
    const std::vector<std::pair<ImageOccurrence, std::string>> images = {
        {image(https, {Alternative::Text{"A *b*"}}), "- Source: <https://example.com/a_b>; alt: A \\*b\\*"},
        {image(relative, {Alternative::Missing{}}), "- Source: pic \\(1\\).png; alt: missing"},
        {image(std::nullopt, {Alternative::Empty{}}), "- Source: ; alt: empty"},
        {image(std::nullopt, {Alternative::Missing{}}, true),
         "- Source: Inline SVG \\(recovered DOM markup\\); accessible label: Missing accessible label"},
        {image(std::nullopt, {Alternative::Empty{}}, true),
         "- Source: Inline SVG \\(recovered DOM markup\\); accessible label: Hidden from accessibility; may be "
         "decorative"},
        {image(std::nullopt, {Alternative::Text{"Logo"}}, true),
         "- Source: Inline SVG \\(recovered DOM markup\\); accessible label: Logo"},
    };
    for (const auto& [occurrence, expected] : images) EXPECT_EQ(imageLine(occurrence), expected);

    // The written value is escaped and followed by an arrow to the resolved address. An entry
    // without a destination, as in the title case below, ends after its value.
    EXPECT_EQ(metadataLine(
                  {MetadataOccurrence::Kind::canonical, "canonical", "/a_b", https, {}, EvidenceReference::document()}),
              "- [canonical] canonical: /a\\_b \u2192 <https://example.com/a_b>");
    EXPECT_EQ(
        metadataLine({MetadataOccurrence::Kind::title, "title", "T", std::nullopt, {}, EvidenceReference::document()}),
        "- [title] title: T");
    // Line feeds and the spaces around them shrink to one space, because a line break in the value
    // would end the list item.
    EXPECT_EQ(metadataLine({MetadataOccurrence::Kind::description, "description", "A\n\n   B", std::nullopt, {},
                            EvidenceReference::document()}),
              "- [description] description: A B");
    // An empty path means the root of the document and is printed as a single slash. A path that
    // is not empty is printed as it stands, as the next check shows.
    EXPECT_EQ(
        schemaIssueLine({"c", SchemaValidationIssue::Severity::advisory, "b", "", std::nullopt, "Unknown [x]", {}}),
        "- [advisory] Unknown \\[x\\] \u00B7 JSON path: /");
    EXPECT_EQ(schemaIssueLine({"c", SchemaValidationIssue::Severity::error, "b", "/@graph/0", "x", "m", {}}),
              "- [error] m \u00B7 JSON path: /@graph/0");
    // Only the dimension, the conclusion and the explanation reach the line. The address, the raw
    // lines, the matched rule and the limitation are set here to show that they stay out of it.
    EXPECT_EQ(policyLine({PolicyEvidence::Dimension::robotsCrawlPermission,
                          PolicyEvidence::Conclusion::disallowed,
                          "GPTBot",
                          "https://example.com/robots.txt",
                          std::nullopt,
                          {"raw"},
                          "Disallow: /",
                          "GPTBot: no",
                          {"lim"},
                          {}}),
              "- [robotsCrawlPermission: disallowed] GPTBot: no");
    // The limitations follow the state, joined by semicolons and escaped. Without any, the line
    // ends after the state with no second colon, as checked next.
    EXPECT_EQ(coverageLine({Capability::robotsPolicy, Coverage::State::partial, {"a_b", "c"}}),
              "- robotsPolicy: partial: a\\_b; c");
    EXPECT_EQ(coverageLine({Capability::htmlDOM, Coverage::State::notApplicable, {}}), "- htmlDOM: notApplicable");
}

TEST(SnapshotMarkdownReport, LineBreaksComeFromAFreshParse) {
    auto snapshot = analyzed("<title>T</title><p>first<br>second</p>");
    // A line break in the page becomes a Markdown hard break, two spaces before the line feed. The
    // spaces are part of the expected text and must survive any reformatting of this line.
    EXPECT_NE(markdown(snapshot, false).find("\nfirst  \nsecond\n"), std::string::npos);

    // A source the parser refuses still gives the whole report, only without hard breaks.
    std::string deep;
    for (int i = 0; i < 600; ++i) deep += "<div>";
    // Only the stored source is replaced, so the extracted content still comes from the first
    // page. That is why "first second" can be expected below: the words remain, and a single space
    // stands where the break was.
    snapshot.source = SourceCapture::fromHTML(deep);
    const auto report = markdown(snapshot, false);
    EXPECT_NE(report.find("\nfirst second\n"), std::string::npos);
    EXPECT_NE(report.find("## What to improve"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\n\n"));
}

TEST(SnapshotMarkdownReport, ReviewIssuesWithTheirEvidence) {
    // The page has no title and its response asks not to be indexed, so the review has an issue
    // from the markup as well as one from the headers.
    auto snapshot = analyzed("<p>No title here.</p>", provenance({{"Server", "x"}, {"X-Robots-Tag", "noindex"}}));
    const auto report = markdown(snapshot, false);
    // If the heading were missing, find would give npos and substr would throw, which also fails
    // the test.
    const auto review = report.substr(report.find("## What to improve"));
    EXPECT_NE(review.find("### Confirm indexing intent\n\nPriority: high\n\n"), std::string::npos) << review;
    // The note about confirming intent and the evidence line are matched as one piece, so they
    // must follow each other directly. The header is quoted as evidence with its name escaped.
    EXPECT_NE(review.find(
                  "\n\n**Confirm intent before changing this.** The observed choice may be intentional.\n\n- Evidence: "
                  "X\\-Robots\\-Tag: noindex\n"),
              std::string::npos)
        << review;
    // The three labels are checked only for starting a line. The advice after them is left open,
    // so its wording can change without breaking this test.
    EXPECT_NE(review.find("\n**Why it matters:** "), std::string::npos);
    EXPECT_NE(review.find("\n**Suggested change:** "), std::string::npos);
    EXPECT_NE(review.find("\n**Verify:** "), std::string::npos);
    EXPECT_NE(review.find("- Evidence: Document: <https://example.com/page>\n"), std::string::npos);
}

TEST(SnapshotMarkdownReport, ACaptureIsReportedWithTheResponseOfItsOriginal) {
    const auto capture = analyzed("<title>T</title><meta name=description content=D><h1>T</h1>", captureProvenance());
    // Held in a variable because the report takes it by address. The argument is optional, and the
    // calls elsewhere leave it out.
    const auto original = originalResponse();
    const auto report = markdown(capture, false, &original);
    // The whole section is compared, up to the heading of the next one. This fixes where the
    // original's status, headers, redirects, access evidence and findings stand, and keeps them
    // under headings that name the original response.
    EXPECT_EQ(between(report, "## Original HTTP response", "## Website technology"),
              "## Original HTTP response\n\n"
              "This capture has no HTTP response of its own. The original inspection received this response; its "
              "status, its headers and the site's robots.txt are reviewed with the capture under What to improve.\n\n"
              "- Requested URL: <https://example.com/page>\n"
              "- Final URL: <https://example.com/page>\n"
              "- Fetched at: 2025-01-31T09:15:00.123Z\n"
              "- HTTP status: 404\n"
              "- Content type: text/html\n"
              "- Response header X\\-Robots\\-Tag: noindex\n"
              "- Redirect 1: <http://example.com/page> \u2192 <https://example.com/page> (301)\n\n"
              "### Access evidence of the original response\n\n"
              "- [indexingDirective: disallowed] Applicable noindex or none prohibits Google indexing; the restrictive "
              "instruction wins conflicts.\n"
              "- [indexingDirective: unknown] Raw indexing directives were collected; interpretation for "
              "OAI\\-SearchBot is unknown.\n"
              "- [indexingDirective: unknown] Raw indexing directives were collected; interpretation for GPTBot is "
              "unknown.\n"
              "- [robotsCrawlPermission: disallowed] Googlebot: disallowed by robots.txt\n\n"
              "### Findings of the original response\n\n"
              "- [warning] The server returned HTTP 404.\n\n");
    // Its coverage tells of the original's robots.txt.
    EXPECT_NE(between(report, "## Coverage", "\n\n##").find("\n- robotsPolicy: partial: Probed robots.txt.\n"),
              std::string::npos)
        << report;
    // The capture's own provenance, access evidence and findings stay its own.
    EXPECT_EQ(between(report, "- Request profile: ", "\n\n"), "- Request profile: WebKit DOM sample");
    // The line feeds on both sides match only a complete second-level heading, so the "Findings of
    // the original response" heading above does not count.
    EXPECT_EQ(report.find("\n## Findings\n"), std::string::npos);

    // The review is the one the screen shows: the original's answer with the capture's markup.
    const auto review = report.substr(report.find("## What to improve"));
    // The expected titles come from the review code itself, so the report and the review cannot
    // drift apart. They are also compared with a fixed list, because the loop below would pass
    // without checking anything if no issue were returned.
    std::vector<std::string> titles;
    for (const auto& issue : PageReview::issues(capture, original)) titles.push_back("\n### " + issue.title + "\n");
    EXPECT_EQ(titles, (std::vector<std::string>{"\n### Review the observed HTTP response\n",
                                                "\n### Googlebot crawling is disallowed\n",
                                                "\n### Confirm indexing intent\n"}));
    for (const auto& title : titles) EXPECT_NE(review.find(title), std::string::npos) << title;
    EXPECT_NE(review.find("- Evidence: X\\-Robots\\-Tag: noindex\n"), std::string::npos) << review;
    // Here the time is part of an escaped text, so its hyphens carry backslashes, unlike in the
    // "Fetched at" line of the provenance.
    EXPECT_NE(
        review.find("- Evidence: Policy: <https://example.com/robots.txt>, fetched 2025\\-01\\-31T09:15:00.123Z\n"),
              std::string::npos)
        << review;

    // Alone, a capture knows nothing of its server; a page with a response of its own ignores an original's.
    EXPECT_NE(markdown(capture, false).find("No issue was flagged by these limited checks."), std::string::npos);
    // Whole reports are compared, so passing the original may not change anything for a page that
    // has its own response.
    const auto page = analyzed("<title>T</title><h1>T</h1>");
    EXPECT_EQ(markdown(page, false, &original), markdown(page, false));
}

// --- Read back by a CommonMark reader -----------------------------------------------------------------

// The report as cmark-gfm with its table extension renders it (tools/debian-packages.txt installs it), and with
// the autolink extension too when githubLinks is set, as GitHub reads it.
std::string renderedByReader(const std::string& report, bool githubLinks = false) {
    // The process id and the hash of the report keep test processes that run at the same time from
    // overwriting each other's file. Rendering one report twice reuses the name, which works
    // because each call removes its file before it returns.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quiverbed-report-" + std::to_string(::getpid()) + "-" +
                       std::to_string(std::hash<std::string>{}(report)) + ".md");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the file. Binary mode keeps the line feeds as they are.
    std::ofstream(path, std::ios::binary) << report;
    std::string html;
    const std::string extensions = githubLinks ? "--extension table --extension autolink" : "--extension table";
    // The command runs in a shell, so the path is quoted. If the program is not installed, popen
    // itself still succeeds: the shell exits with an error status, which is caught below.
    if (FILE* reader =
            ::popen(("cmark-gfm " + extensions + " '" + path.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        // Appends by the count that was read, so the buffer needs no terminator. A count of zero
        // ends the loop.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, reader)) > 0;) html.append(buffer, n);
        // pclose waits for the reader and returns a wait status, whose exit code may be read only
        // after WIFEXITED has confirmed a normal exit.
        const int status = ::pclose(reader);
        // Partial output is dropped, so callers can take a missing heading as a sign that the
        // reader did not work.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) html.clear();
    }
    std::filesystem::remove(path);
    return html;
}

// Collects link destinations in document order, duplicates included. They are returned as they
// stand in the HTML, with entities not decoded, so expected values must be written in that form
// too.
std::vector<std::string> hrefs(const std::string& html) {
    std::vector<std::string> found;
    constexpr std::string_view open = "<a href=\"";
    for (auto at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const auto start = at + open.size();
        found.push_back(html.substr(start, html.find('"', start) - start));
    }
    return found;
}

// Counts matches that do not overlap: "aaa" holds "aa" once. The part must not be empty, because
// the search moves on by its length.
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Small pages whose report once read differently from the page: each is exported, rendered, and read for
// what the page says: its links with their exact destinations, its list items, its emphasis, and nothing
// the page does not have (a live tag, a code block, stray asterisks).
TEST(SnapshotMarkdownReport, ReadsAsThePageReads) {
    constexpr const char* kPageURL = "https://example.test/";
    struct Page {
        std::string name;
        std::string body;
        std::vector<std::string> links;  // rendered destinations, in the content and in the link list
        std::size_t listItems;           // in the content
        std::vector<std::string> fragments;  // of the rendered content, outline and link list
    };
    // A table row is reported as a list item, which is why the first page has one item without
    // having a list. In the entity case the page's attribute decodes to "a&amp;url=b", and the
    // report must keep the reader from decoding it again, so the HTML shows "&amp;amp;". Nested
    // items count too: two outer and two inner items make four.
    const std::vector<Page> pages = {
        {"preformatted text in a table cell",
         "<table><tr><td><pre>&lt;img src=x onerror=alert(1)&gt;</pre></td></tr></table>",
         {},
         1,
         {"<li>Row 1: <code>&lt;img src=x onerror=alert(1)&gt;</code></li>"}},
        {"a heading inside a list item",
         R"(<ol start="10"><li><a href="/n">News</a><h2>news</h2><p>First paragraph of item 10.</p></li></ol>)",
         {"https://example.test/n"},
         1,
         {"<ol start=\"10\">\n<li>\n<p><a href=\"https://example.test/n\">News</a></p>\n<h2>news</h2>\n"
          "<p>First paragraph of item 10.</p>\n</li>\n</ol>"}},
        {"line feeds in a link text",
         "<p><a href=\"https://example.org/donate\">Support us.\n\n\n" + std::string(48, ' ') + "Donate Now</a></p>",
         {"https://example.org/donate"},
         0,
         {"<p><a href=\"https://example.org/donate\">Support us. Donate Now</a></p>",
          "<li><a href=\"https://example.org/donate\">Support us. Donate Now</a> \u2014 External link"}},
        {"runs of one style side by side",
         "<p><b>77°</b><b>69°</b></p><p><em>Call Me </em><em>b</em><em>y Your Name</em></p>",
         {},
         0,
         {"<p><strong>77°69°</strong></p>", "<p><em>Call Me by Your Name</em></p>"}},
        {"a paragraph of tildes",
         "<p>~~~</p><p>After the tildes.</p>",
         {},
         0,
         {"<p>~~~</p>\n<p>After the tildes.</p>"}},
        {"a line break in a heading",
         "<h2>Designed to<br>be redesigned</h2>",
         {},
         0,
         {"<h2>Designed to be redesigned</h2>", "<li>H2: Designed to be redesigned</li>"}},
        {"an ampersand entity in a destination",
         R"(<a href="https://example.org/share?text=a&amp;amp;url=b">Share</a>)",
         {"https://example.org/share?text=a&amp;amp;url=b"},
         0,
         {"<a href=\"https://example.org/share?text=a&amp;amp;url=b\">Share</a>"}},
        {"a nested list as an item's first content",
         "<ol><li>first</li><li><ul><li>sub A</li><li>sub B</li></ul></li></ol>",
         {},
         4,
         {"<ol>\n<li>first</li>\n<li>\n<ul>\n<li>sub A</li>\n<li>sub B</li>\n</ul>\n</li>\n</ol>"}},
        {"an item whose only text is a visibility note",
         R"(<nav aria-hidden="true"><ol><li><div><h2><a href="/d">DealBook</a></h2></div><ol><li><a href="/j">)"
         R"(<article><h2>Justice Department</h2></article></a></li><li><a href="/k"><article><h2>Amazon</h2>)"
         R"(</article></a></li></ol></li></ol></nav>)",
         {"https://example.test/d", "https://example.test/j", "https://example.test/k"},
         3,
         {"<h2><a href=\"https://example.test/d\">DealBook</a>", "<h2><a href=\"https://example.test/j\">Justice "
          "Department</a>", "<h2><a href=\"https://example.test/k\">Amazon</a>"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const ResponseProvenance origin(ResponseProvenance::Origin::localFixture, kPageURL, kPageURL, kFetchedAt,
                                        RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
        const auto report = markdown(SnapshotAnalyzer().analyze(SourceCapture::fromHTML(page.body), origin), false);
        const auto html = renderedByReader(report);
        // Ends the whole test at the first page if the reader gave nothing, instead of reporting a
        // string of misleading failures on empty HTML.
        ASSERT_NE(html.find("<h2>Extracted content</h2>"), std::string::npos)
            << "cmark-gfm must be installed (tools/debian-packages.txt)";
        // This slice takes in the content, the heading outline and the link list, which the
        // fragments below may come from.
        const auto content = between(html, "<h2>Extracted content</h2>", "<h2>Schema.org vocabulary checks</h2>");
        // Cuts at whichever of the two sections comes first. A section that is absent gives npos,
        // the largest value, so min picks the other, and if both are absent substr keeps
        // everything.
        const auto contentOnly = content.substr(0, std::min(content.find("<h2>Heading outline</h2>"),
                                                            content.find("<h2>Links</h2>")));

        // Markup that the page only shows as text arrives as entities and does not match here. A
        // match would mean that page text had turned into a live tag or, for the last of the
        // three, a code block.
        EXPECT_EQ(html.find("<img"), std::string::npos) << report;
        EXPECT_EQ(html.find("<script"), std::string::npos) << report;
        EXPECT_EQ(html.find("<pre>"), std::string::npos) << report;
        // None of the pages contains an asterisk, so one in the rendered content is emphasis that
        // the reader did not recognise.
        EXPECT_EQ(contentOnly.find('*'), std::string::npos) << report;
        // Compares order and number as well as the addresses, so a link that is lost, doubled or
        // moved fails.
        EXPECT_EQ(hrefs(contentOnly), page.links) << report;
        if (!page.links.empty()) {
            EXPECT_EQ(hrefs(between(html, "<h2>Links</h2>", "</ul>")), page.links) << report;
        }
        EXPECT_EQ(occurrences(contentOnly, "<li>"), page.listItems) << report;
        for (const auto& fragment : page.fragments) EXPECT_NE(content.find(fragment), std::string::npos) << html;
    }
}

// The text a reader shows for rendered HTML: the tags dropped, the entities the renderer writes decoded.
std::string visibleText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        // The flag is set before the character is appended and cleared after it, so both angle
        // brackets are dropped along with the tag: "<p>a</p>" gives "a".
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') inTag = false;
    }
    // The ampersand has to come last. Decoded first, "&amp;lt;" would become "&lt;" and then "<",
    // although a reader shows "&lt;".
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        // Going on one character further keeps a decoded ampersand from being used again:
        // "&amp;amp;" becomes "&amp;" and stays so.
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, entity.size(), character);
        }
    }
    return text;
}

// Text that a reader would take for block markup once a line is put together from its runs, list marker, quote
// prefix or indentation, and addresses, which GitHub's reading links by themselves: read by a plain CommonMark
// reader and by GitHub's, every list item stays, no list, heading, quotation or code block appears that the page
// does not have, and the text reads as on the page, addresses and their links without a backslash.
TEST(SnapshotMarkdownReport, LineStartsAndAddressesReadAsOnThePageInBothReadings) {
    constexpr const char* kPageURL = "http://127.0.0.1:8000/lemonde-1.html";
    struct Page {
        std::string name;
        std::string body;
        std::size_t listItems;              // in the content
        std::vector<std::string> texts;     // as shown, in the content
        std::vector<std::string> tags = {};  // block tags the page has: none other may appear in the content
    };
    // Many cases split a marker over two runs. In the first, "1" and ". Topic one" are harmless
    // apart, but joined after a list marker they read as "1. Topic one" and would open an ordered
    // list inside the item. The tags of a page are those it may have, not those it must have; the
    // counts and texts check what has to be there.
    const std::vector<Page> pages = {
        {"numbers split from their full stop or parenthesis after a list marker",
         "<ul><li><span>1</span>. Topic one</li><li><span>12</span>) Topic twelve</li>"
         "<li><b>3</b>. Bold</li><li>4<span>.</span></li></ul>",
         4, {"1. Topic one", "12) Topic twelve", "3. Bold", "4."}, {"<ul>"}},
        {"marker characters after a list marker",
         "<ul><li>- dash</li><li>+ plus</li><li># hash</li><li>&gt; greater</li><li>~<span>~~</span> tildes</li>"
         "<li>1. plain</li></ul>",
         6, {"- dash", "+ plus", "# hash", "> greater", "~~~ tildes", "1. plain"}, {"<ul>"}},
        {"a number after a list marker that an item's paragraph takes", "<ul><li><p><span>2</span>. Para</p></li></ul>",
         1, {"2. Para"}, {"<ul>", "<p>"}},
        {"a number in a nested item's indentation and after a line break",
         "<ul><li>Outer<ul><li><span>5</span>. Inner<br><span>6</span>. Next line</li></ul></li></ul>", 2,
         {"5. Inner", "6. Next line"}, {"<ul>", "<p>"}},
        {"a number after a quote prefix", "<blockquote><p><span>7</span>. Quoted</p></blockquote>", 0,
         {"7. Quoted"}, {"<blockquote>", "<p>"}},
        {"tildes split across runs", "<p><span>~</span>~~ fence</p><p>After</p>", 0, {"~~~ fence", "After"},
         {"<p>"}},
        {"addresses in text",
         "<p>See https://x.example/lemonde-1.html now, or http://x.example/a_b*c*(d) and HTTPS://X.example/a-b.</p>"
         "<p>(see www.example.com/a-b_c) and www.example.org/plain-path, "
         "at http://127.0.0.1:8000/my page.html &amp; https://x.example/?q=a&amp;b=c</p>",
         0,
         {"See https://x.example/lemonde-1.html now, or http://x.example/a_b*c*(d) and HTTPS://X.example/a-b.",
          "(see www.example.com/a-b_c) and www.example.org/plain-path, at http://127.0.0.1:8000/my page.html & "
          "https://x.example/?q=a&b=c"},
         {"<p>"}},
        {"an address as a link's text and as an item's text",
         "<ul><li><a href='https://z.example/'>https://x.example/a-b</a></li><li>www.example.com/x-y</li></ul>", 2,
         {"https://x.example/a-b", "www.example.com/x-y"}, {"<ul>"}},
    };
    // The ordered list is matched without its closing bracket, because it can carry a start
    // attribute. The others are matched whole.
    const std::vector<std::string> blockTags = {"<ol", "<ul>", "<h1>", "<h2>", "<blockquote>", "<pre>", "<p>"};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const ResponseProvenance origin(ResponseProvenance::Origin::localFixture, kPageURL, kPageURL, kFetchedAt,
                                        RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
        const auto report = markdown(SnapshotAnalyzer().analyze(SourceCapture::fromHTML(page.body), origin), false);
        // One report is rendered both ways. Text that is right for plain CommonMark can still go
        // wrong where addresses become links by themselves.
        for (const bool githubLinks : {false, true}) {
            SCOPED_TRACE(githubLinks ? "GitHub's reading" : "CommonMark");
            const auto html = renderedByReader(report, githubLinks);
            ASSERT_NE(html.find("<h2>Extracted content</h2>"), std::string::npos)
                << "cmark-gfm must be installed (tools/debian-packages.txt)";
            const auto sections = between(html, "<h2>Extracted content</h2>", "<h2>Schema.org vocabulary checks</h2>");
            const auto content = sections.substr(
                0, std::min(sections.find("<h2>Heading outline</h2>"), sections.find("<h2>Links</h2>")));
            const auto shown = visibleText(content);
            EXPECT_EQ(occurrences(content, "<li>"), page.listItems) << report;
            // Searched in the visible text, so the inline tags around a number and the links added
            // to addresses do not split what is being looked for.
            for (const auto& text : page.texts) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << html;
            for (const auto& tag : blockTags) {
                if (std::find(page.tags.begin(), page.tags.end(), tag) != page.tags.end()) continue;
                // The slice begins with the report's own second-level heading. Searching from its
                // closing tag keeps that heading from counting as one of the page's.
                EXPECT_EQ(content.substr(content.find("</h2>")).find(tag), std::string::npos) << tag << "\n" << html;
            }
            // No page here contains a backslash, so one in the HTML is an escape that the reader
            // showed instead of consuming.
            EXPECT_EQ(content.find('\\'), std::string::npos) << html;
            // Covers the links of the whole report. A backslash that ended up inside an address
            // would be percent-encoded as %5C there and lead to the wrong place.
            for (const auto& href : hrefs(html)) EXPECT_EQ(href.find("%5C"), std::string::npos) << href;
            // The page's own address, in the provenance lines.
            const auto provenance = visibleText(between(html, "<h2>Provenance</h2>", "</ul>"));
            EXPECT_NE(provenance.find("Final URL: " + std::string(kPageURL)), std::string::npos) << html;
        }
    }
}

// Page text in each place the report writes it reads as the page shows it, in both readings: every character
// that would be markup there is escaped once, and one that would not (a bar outside a table) is left alone. A
// heading is written in the content and the outline, a link's text in the content and the link list.
TEST(SnapshotMarkdownReport, PageTextReadsAsWrittenInEveryContext) {
    constexpr const char* kPageURL = "https://example.test/";
    struct Context {
        std::string name;
        std::string before;
        std::string after;
        std::size_t places;  // where the report writes the text
    };
    // The text is placed between the two halves of each context. In the table it goes into the
    // second cell, so that it has a neighbour in its row.
    const std::vector<Context> contexts = {
        {"table cell", "<table><tr><td>x</td><td>", "</td></tr></table>", 1},
        {"paragraph", "<p>", "</p>", 1},
        {"heading", "<h2>", "</h2>", 2},
        {"link text", "<p><a href=\"/x\">", "</a></p>", 2},
        {"list item", "<ul><li>", "</li></ul>", 1},
    };
    struct Text {
        std::string html;
        std::string shown;
    };
    // The source and what a browser shows are given separately, because the page's own entities
    // are decoded once: "&amp;amp;" in the source is shown as "&amp;" and must still read so after
    // the report has been rendered.
    const std::vector<Text> texts = {
        {"2 | pipe", "2 | pipe"},
        {"a \\ b *c* _d_ [e] (f) {g} #h +i !j", "a \\ b *c* _d_ [e] (f) {g} #h +i !j"},
        {"&lt;b&gt; &amp;amp; x", "<b> &amp; x"},
        {"<code>a|b</code> and <code>*c*</code>", "a|b and *c*"},
        {"see https://x.example/a|b now", "see https://x.example/a|b now"},
    };
    for (const auto& context : contexts) {
        for (const auto& text : texts) {
            SCOPED_TRACE(context.name + ": " + text.html);
            const ResponseProvenance origin(ResponseProvenance::Origin::localFixture, kPageURL, kPageURL, kFetchedAt,
                                            RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {},
                                            std::nullopt);
            const auto body = context.before + text.html + context.after;
            // Five contexts with five texts make 25 reports, and each is rendered in both readings
            // below.
            const auto report = markdown(SnapshotAnalyzer().analyze(SourceCapture::fromHTML(body), origin), false);
            for (const bool githubLinks : {false, true}) {
                SCOPED_TRACE(githubLinks ? "GitHub's reading" : "CommonMark");
                const auto html = renderedByReader(report, githubLinks);
                ASSERT_NE(html.find("<h2>Extracted content</h2>"), std::string::npos)
                    << "cmark-gfm must be installed (tools/debian-packages.txt)";
                // Reaches up to the diagnostics, so unlike in the tests above it includes the
                // outline and the link list, where headings and link texts are repeated.
                const auto shown = visibleText(between(html, "<h2>Extracted content</h2>", "<h2>Diagnostics</h2>"));
                // An exact count fails in both directions: text escaped twice or not at all is not
                // found as shown, and text written in one place too many is counted.
                EXPECT_EQ(occurrences(shown, text.shown), context.places) << report << html;
            }
        }
    }
}

// Takes the complete report of the rich fixture, so a change in wording or order that the tests
// above leave open shows up here.
TEST(SnapshotExportGolden, RichPageMarkdown) { expectGolden("rich-page.md", markdown(richSnapshot(), false)); }

}  // namespace MarkdownReportTests
}  // namespace quiverbed::SnapshotExporter
