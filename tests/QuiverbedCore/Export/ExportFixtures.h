// What the export tests share: a provenance with private headers, the analysis of a page, a rendered-DOM capture
// with the response of its original, the rich fixture page, and the golden files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverbed::SnapshotExporter::ExportFixtures {

// The default for both the requested and the final URL, so a fixture made from it looks like a
// page that answered at its own address.
inline constexpr const char* kURL = "https://example.com/page";
// Kept as one constant so that a test can search an export for exactly the text that went into the
// request profile.
inline constexpr const char* kUserAgent = "Quiverleaf/0.1";

// 2025-01-31T09:15:00.123Z
inline const Timestamp kFetchedAt = Timestamp{} + std::chrono::seconds{1738314900} + std::chrono::milliseconds{123};

// Builds an HTTP response from the parts a test wants to vary. The order of the headers matters:
// EvidenceReference::responseHeader(n) names a header by its position in this list. Redirects are
// stored as given and do not change the requested or final URL, which both stay kURL. Passing
// std::nullopt as status gives a response without one.
inline ResponseProvenance provenance(std::vector<HTTPHeader> headers = {}, std::vector<RedirectHop> redirects = {},
                                     std::optional<std::int64_t> status = 200) {
    return ResponseProvenance(
        ResponseProvenance::Origin::http, kURL, kURL, kFetchedAt,
        RequestProfile{"Quiverleaf anonymous",
                       kUserAgent,
                       {{"accept", "text/html,application/xhtml+xml"}, {"accept-language", "en"}}},
        status, std::move(headers), std::move(redirects), std::string("text/html"));
}

// Runs the real analyzer, so findings, blocks and images come from the HTML. Tests that need
// records at known positions construct a PageSnapshot directly and append to it instead.
inline PageSnapshot analyzed(const std::string& html, const ResponseProvenance& origin = provenance()) {
    return SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), origin);
}

// A rendered DOM has no HTTP answer of its own: status, headers, redirects and content type are
// all absent here. Those details reach an export only through the OriginalResponse passed next to
// the capture.
inline ResponseProvenance captureProvenance() {
    return ResponseProvenance(ResponseProvenance::Origin::webKitDOM, kURL, kURL, kFetchedAt,
                              RequestProfile{"WebKit DOM sample", "WebKit", {}}, std::nullopt, {}, {}, std::nullopt);
}

// A 404 answer with a noindex header, and a robots.txt that disallows Googlebot.
inline OriginalResponse originalResponse() {
    // The allowed header stands second on purpose. An export that drops Server has to move
    // X-Robots-Tag from position 0-based 1 to 0, and the evidence pointing at it has to move too.
    auto response = provenance({{"Server", "nginx"}, {"X-Robots-Tag", "noindex"}},
                               {{"http://example.com/page", kURL, 301, {{"Set-Cookie", "a"}}}}, 404);
    // Directives and findings are both derived from this same response, so their header positions
    // refer to its full, unfiltered list.
    OriginalResponse original{response, SnapshotAnalyzer::responseIndexingDirectives(response),
                              SnapshotAnalyzer::responseFindings(response)};
    PolicyEvidence robots;
    robots.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
    robots.conclusion = PolicyEvidence::Conclusion::disallowed;
    robots.profile = "Googlebot";
    robots.explanation = "Googlebot: disallowed by robots.txt";
    robots.evidence = {EvidenceReference::policyDocument("https://example.com/robots.txt", kFetchedAt)};
    // Appended after the rows derived from the header, so it is the last policy row; the capture
    // test reads it at index 3 of 4.
    original.policy.push_back(robots);
    original.coverage = {{Capability::robotsPolicy, Coverage::State::partial, {"Probed robots.txt."}}};
    return original;
}

// --- Golden files ---------------------------------------------------------------------------------------

// The rich fixture page: every writer's special case on one page, with a two-hop redirect, private headers
// and the three crawl-permission rows the inspector adds after the analysis.
inline PageSnapshot richSnapshot() {
    // The html delimiter is needed because the page itself contains a closing parenthesis followed
    // by a quote, in void(0)", which would end a plain raw string. Whitespace and line breaks are
    // part of the input, so an edit here can change the golden files.
    const std::string html = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Harbour timetable &amp; notes</title>
<meta name="description" content="Ferry times, fares and notes for the harbour/island route.">
<link rel="canonical" href="/articles/page">
<meta property="og:title" content="Harbour timetable">
<script type="application/ld+json">{"@context": "https://schema.org", "@type": "Article", "headline": "Harbour timetable",
 "author": {"@type": "Person", "name": "Ada"}, "colour": "blue"}</script>
</head>
<body>
<header><nav aria-label="Main"><a href="/">Home</a> <a href="/timetables/">Timetables</a></nav></header>
<main>
<h1>Harbour timetable</h1>
<p>Boats leave <strong>every hour</strong> from pier&nbsp;3. Call <a href="tel:+441234567">the office</a> or
<a href="mailto:office@example.com">write to us</a>.<br>
Tickets: <code>*ticket_id*</code> at the <em>kiosk</em>.</p>
<p>Try <a href="javascript:void(0)">the planner</a> or see <a href="https://other.example/maps?a=1&amp;b=2">maps</a><a href="/fares">fares</a>.</p>
<h2>Steps</h2>
<ol>
<li>Buy a ticket</li>
<li>Board
  <ol reversed>
  <li>Show the ticket</li>
  <li>Find a seat</li>
  </ol>
</li>
<li value="7">Enjoy the *view*</li>
</ol>
<blockquote><p>The crossing takes twenty minutes.<br>Bring a coat.</p></blockquote>
<table>
<caption>Fares</caption>
<tr><th>Ticket</th><th>Price</th></tr>
<tr><td>Adult | single</td><td>&pound;4.50</td></tr>
<tr><td>Child</td><td>&pound;2<br>(under 12)</td></tr>
</table>
<pre>Pier 3  09:00  *
Pier 3  10:00  `</pre>
<p hidden>Staff notes are hidden.</p>
<p>Weather <span aria-hidden="true">(sun)</span> permitting.</p>
<noscript><p>Enable scripts for live times.</p></noscript>
<img src="/images/ferry.jpg" alt="The ferry at pier 3">
<img src="/images/decor.png">
<svg role="img" viewBox="0 0 10 10"><title>Wave</title><path d="M0 5h10"/></svg>
</main>
<footer><p>&copy; 2025 Harbour Co.</p></footer>
</body>
</html>
)html";
    const AbsoluteURL finalURL = "https://example.com/articles/page";
    // Built by hand rather than with provenance(), because the requested and final URLs differ
    // here. The hops form a chain: each starts where the one before ended, and the last ends at
    // finalURL. Headers that exports keep are mixed with ones they drop, in the response and in
    // the hops.
    ResponseProvenance origin(
        ResponseProvenance::Origin::http, "http://example.com/start", finalURL, kFetchedAt,
        RequestProfile{"Quiverleaf anonymous",
                       kUserAgent,
                       {{"Accept", "text/html,application/xhtml+xml"}, {"Accept-Language", "en"}}},
        200,
        {{"Server", "nginx"},
         {"Content-Type", "text/html; charset=utf-8"},
         {"Set-Cookie", "session=secret"},
         {"X-Robots-Tag", "max-snippet:50"},
         {"Content-Language", "en"}},
        {{"http://example.com/start",
          "https://example.com/start",
          301,
          {{"Location", "https://example.com/start"}, {"Server", "nginx"}, {"Content-Type", "text/html"}}},
         {"https://example.com/start", finalURL, 302, {{"Location", "/articles/page"}, {"X-Robots-Tag", "noarchive"}}}},
        std::string("text/html; charset=utf-8"));
    auto snapshot = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), origin);

    const AbsoluteURL robotsURL = "https://example.com/robots.txt";
    // Later than the page fetch, at 09:15:01.573, so a writer that shows the page's time for
    // robots.txt evidence gives a different result.
    const Timestamp robotsFetchedAt = kFetchedAt + std::chrono::milliseconds{1450};
    // Two agents share the first group and are disallowed. Googlebot is not named, so it falls to
    // the * group and is allowed.
    const std::string robotsText =
        "User-agent: OAI-SearchBot\nUser-agent: GPTBot\nDisallow: /\n\nUser-agent: *\nAllow: /\n";
    const std::string explanation =
        "Downloaded rules apply to the original robots.txt origin, including after redirects.";
    const std::string rowLimitation =
        "Local policy interpretation; verified provider network access is unknown. Explicit URL inspection is separate "
        "from automated crawling.";
    // The first element spells out std::pair so that the list has a type; the bare braces after it
    // convert to that type. The verdicts are written by hand, not computed from robotsText, so
    // both must be changed together.
    for (const auto& [token, allowed] : {std::pair{"Googlebot", true}, {"OAI-SearchBot", false}, {"GPTBot", false}}) {
        PolicyEvidence row;
        row.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
        row.conclusion = allowed ? PolicyEvidence::Conclusion::allowed : PolicyEvidence::Conclusion::disallowed;
        row.profile = token;
        row.origin = robotsURL;
        row.observedAt = robotsFetchedAt;
        // Each row carries the whole robots.txt text, not only the rule that matched.
        row.rawValues = {robotsText};
        row.matchedRule = allowed ? "Allow: /" : "Disallow: /";
        row.explanation = std::string(token) + ": " + explanation;
        row.limitations = {rowLimitation};
        row.evidence = {EvidenceReference::policyDocument(robotsURL, robotsFetchedAt)};
        snapshot.policy.push_back(row);
    }
    // Bound by reference so that the edits land in the snapshot; a copy would leave the analyzer's
    // own coverage row in the result.
    auto& robotsCoverage = snapshot.coverageRow(Capability::robotsPolicy);
    robotsCoverage.state = Coverage::State::partial;
    robotsCoverage.limitations = {
        "Current-origin robots.txt probed anonymously with 5 s/500 KiB/5 redirect bounds; retrieval failures stay "
        "unknown. No provider access verification or automatic crawling."};
    return snapshot;
}

// From the build's own record of the source folder: __FILE__ is relative when the compiler cache rewrites paths.
inline std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(QUIVERBED_TESTS_SOURCE_DIR) / "QuiverbedCore/Export/golden" / name;
}

// QUIVERBED_UPDATE_GOLDEN=1 rewrites the files instead of comparing: review the diff before keeping it.
inline void expectGolden(const std::string& name, const std::string& actual) {
    // Must return void, since the fatal GoogleTest macros below leave the function with a plain
    // return.
    const auto path = goldenPath(name);
    // Only the exact value 1 turns on rewriting; an unset variable or any other value compares.
    if (const char* update = std::getenv("QUIVERBED_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        // An output stream does not create missing folders, so the first rewrite needs this.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode here and in the read below keeps line endings untranslated, so the
        // comparison is byte for byte on every platform.
        std::ofstream(path, std::ios::binary) << actual;
        // Marks the test as skipped, so a rewriting run does not count as a comparison that
        // passed. It returns from this helper only: statements after the call in the test would
        // still run.
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    // Stops here when the file cannot be opened, rather than comparing against empty text.
    ASSERT_TRUE(file) << "missing golden file " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

}  // namespace quiverbed::SnapshotExporter::ExportFixtures
