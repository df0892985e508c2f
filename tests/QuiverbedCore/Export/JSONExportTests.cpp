/*
 * Checks the JSON export from two sides: as parsed values, for what is kept, dropped or
 * renumbered, and as raw text, for layout, escaping and size. Most tests build a snapshot by hand
 * or through the analyzer, export it with the helpers below and compare members. Header evidence
 * is the recurring theme: it refers to headers by position, so removing private headers must also
 * shift or replace the references. The later tests cover captures that carry their original's
 * response, the agreement of the three ways to write the text, output size on a deep page, and a
 * golden file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "ExportFixtures.h"

namespace quiverbed::SnapshotExporter {
namespace JSONExportTests {

using namespace ExportFixtures;

// Gives the text as written, for checks that parsing would hide, such as indentation, escaped
// slashes and a final newline. No original response is passed.
std::string exportText(const PageSnapshot& snapshot, bool includeSource) {
    const auto bytes = json(snapshot, includeSource);
    return std::string(bytes.begin(), bytes.end());
}

// Parsing doubles as a check that the export is valid JSON. Whitespace is lost on the way, so
// layout is tested on exportText() instead.
JSON exported(const PageSnapshot& snapshot, bool includeSource = false) {
    return JSON::parse(exportText(snapshot, includeSource));
}

// Tests compare the result with a complete list, so an unexpected member fails just as a missing
// one does.
std::vector<std::string> keys(const JSON& object) {
    std::vector<std::string> names;
    for (const auto& [name, unused] : object.items()) names.push_back(name);
    return names;
}

// The typed parameter lets tests pass a braced list of references.
JSON evidenceJSON(const std::vector<EvidenceReference>& evidence) { return encodeJSON(evidence); }

// --- JSON export ---------------------------------------------------------------------------------------

TEST(SnapshotJSONExport, KeepsAllowedHeadersAndRenumbersTheirEvidence) {
    // Built without the analyzer, so the records appended below sit at known positions. Of the
    // three headers Server is dropped; Content-Type moves from 1 to 0 and X-Robots-Tag from 2 to
    // 1.
    PageSnapshot snapshot(
        provenance({{"Server", "nginx"}, {"Content-Type", "text/html"}, {" X-Robots-Tag ", "noindex"}}),
        SourceCapture::fromHTML("<p>x</p>"));
    // One reference of each sort: a dropped header (0), two kept ones (1 and 2), a position past
    // the end of the list (7), and three references that are not about response headers.
    const std::vector<EvidenceReference> pointing = {
        EvidenceReference::responseHeader(0), EvidenceReference::responseHeader(1),
        EvidenceReference::responseHeader(2), EvidenceReference::responseHeader(7),
        EvidenceReference::dom("n4", {0, 1}), EvidenceReference::redirect(0),
        EvidenceReference::document()};
    // The expected result, entry by entry: 0 becomes the document, 1 becomes 0, 2 becomes 1, 7
    // becomes the document, and the last three pass through. The list keeps its length and order,
    // and repeated document references are not merged.
    const auto renumbered = evidenceJSON({EvidenceReference::document(), EvidenceReference::responseHeader(0),
                                          EvidenceReference::responseHeader(1), EvidenceReference::document(),
                                          EvidenceReference::dom("n4", {0, 1}), EvidenceReference::redirect(0),
                                          EvidenceReference::document()});
    // The same list goes into a diagnostic, a technology detection, a policy row and a finding,
    // since evidence has to be renumbered in all four places.
    snapshot.diagnostics.push_back({"html.recovered-dom", Diagnostic::Severity::information, "m", pointing});
    snapshot.siteTechnology =
        SiteTechnologyReport{{{SiteTechnologyDetection::Category::server, "nginx", {"s"}, pointing}}, {}};
    PolicyEvidence row;
    row.profile = "Googlebot";
    row.evidence = pointing;
    snapshot.policy.push_back(row);
    snapshot.findings.push_back({"f", Finding::Severity::review, "e", {}, pointing});
    // Records without header evidence around them are written as they are, in their places.
    const std::vector<EvidenceReference> plain = {EvidenceReference::dom("n5", {0, 2}), EvidenceReference::document()};
    // Inserted in front, so the diagnostic with header evidence moves to index 1. This shows that
    // a record left alone does not disturb the one after it.
    snapshot.diagnostics.insert(snapshot.diagnostics.begin(),
                                {"html.other", Diagnostic::Severity::warning, "before", plain});
    // Here the plain record comes last, the opposite order to the diagnostics.
    snapshot.findings.push_back({"g", Finding::Severity::warning, "after", {"l"}, plain});
    // Elsewhere a header reference is copied as it is.
    ContentBlock paragraph;
    paragraph.kind = ContentBlock::Kind{ContentBlock::Kind::Paragraph{}};
    paragraph.runs = {{"x", {}, EvidenceReference::responseHeader(0), {}}};
    // Position 2 stays 2 in the export, although X-Robots-Tag is then written at position 1.
    paragraph.evidence = EvidenceReference::responseHeader(2);
    snapshot.blocks.push_back(paragraph);
    MetadataOccurrence robots;
    robots.evidence = EvidenceReference::responseHeader(0);
    snapshot.metadata.push_back(robots);

    const auto document = exported(snapshot);
    // The name is matched without its surrounding spaces but written with them, exactly as
    // received.
    EXPECT_EQ(
        document["provenance"]["headers"],
        JSON::parse(
            R"([{"name": "Content-Type", "value": "text/html"}, {"name": " X-Robots-Tag ", "value": "noindex"}])"));
    // Comparing with the encoding of the whole record shows that no other member was changed
    // either.
    EXPECT_EQ(document["diagnostics"][0], encodeJSON(snapshot.diagnostics[0]));
    EXPECT_EQ(document["diagnostics"][1]["evidence"], renumbered);
    EXPECT_EQ(document["diagnostics"][1]["code"], "html.recovered-dom");
    EXPECT_EQ(document["siteTechnology"]["detections"][0]["evidence"], renumbered);
    EXPECT_EQ(document["policy"][0]["evidence"], renumbered);
    EXPECT_EQ(document["findings"][0]["evidence"], renumbered);
    EXPECT_EQ(document["findings"][0]["code"], "f");
    EXPECT_EQ(document["findings"][1], encodeJSON(snapshot.findings[1]));
    EXPECT_EQ(document["blocks"][0]["evidence"], encodeJSON(EvidenceReference::responseHeader(2)));
    EXPECT_EQ(document["blocks"][0]["runs"][0]["evidence"], encodeJSON(EvidenceReference::responseHeader(0)));
    EXPECT_EQ(document["metadata"][0]["evidence"], encodeJSON(EvidenceReference::responseHeader(0)));
}

// Two ways to reach an empty kept list: no headers at all, and only headers that are dropped. In
// the first case positions 0 and 1 do not exist, in the second they exist but are removed; both
// must end as document references.
TEST(SnapshotJSONExport, WithoutAllowedHeadersEveryHeaderReferenceBecomesTheDocument) {
    for (const auto& headers :
         {std::vector<HTTPHeader>{}, std::vector<HTTPHeader>{{"Server", "a"}, {"Set-Cookie", "b"}}}) {
        PageSnapshot snapshot(provenance(headers), SourceCapture::fromHTML(""));
        snapshot.findings.push_back({"f",
                                     Finding::Severity::review,
                                     "e",
                                     {},
                                     {EvidenceReference::responseHeader(0), EvidenceReference::responseHeader(1)}});
        const auto document = exported(snapshot);
        // The member stays present as an empty array.
        EXPECT_EQ(document["provenance"]["headers"], JSON::array());
        EXPECT_EQ(document["findings"][0]["evidence"],
                  evidenceJSON({EvidenceReference::document(), EvidenceReference::document()}));
    }
}

// Private values sit both in the final response and in the first redirect hop, and both contain
// the word secret, so one text search covers the two places.
TEST(SnapshotJSONExport, LeavesTheUserAgentAndPrivateHeadersBehind) {
    PageSnapshot snapshot(
        provenance(
            {{"Set-Cookie", "session=secret"}},
            {{"http://example.com/",
              "https://example.com/",
              301,
              {{"Location", "https://example.com/"}, {"Set-Cookie", "hop=secret"}, {"content-type", "text/plain"}}},
             {"https://example.com/", kURL, 308, {}}}),
        SourceCapture::fromHTML(""));
    // Source is included so that the search runs over the fullest form of the export.
    const auto text = exportText(snapshot, true);
    EXPECT_EQ(text.find(kUserAgent), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    const auto document = JSON::parse(text);
    // The profile keeps its name only. The fixture sends accept and accept-language, yet
    // additionalHeaders is written empty.
    EXPECT_EQ(document["provenance"]["profile"],
              JSON::parse(R"({"additionalHeaders": [], "name": "Quiverleaf anonymous"})"));
    // Each hop is filtered like the response. The lower-case content-type is kept, so the match
    // ignores case, and its spelling is preserved; Location and Set-Cookie go. A hop without
    // headers still gets an empty array.
    EXPECT_EQ(document["provenance"]["redirects"], JSON::parse(R"([
        {"from": "http://example.com/", "to": "https://example.com/", "status": 301,
         "headers": [{"name": "content-type", "value": "text/plain"}]},
        {"from": "https://example.com/", "to": "https://example.com/page", "status": 308, "headers": []}])"));
}

TEST(SnapshotJSONExport, SourceAndInlineSVGOnlyOnRequest) {
    const auto snapshot = analyzed("<p>x</p><svg role=img><title>Logo</title><path d='M0 0'/></svg>");
    // Fatal checks, because the lines below index the first image and dereference its inlineSVG.
    ASSERT_EQ(snapshot.images.size(), 1u);
    ASSERT_TRUE(snapshot.images[0].inlineSVG);

    const auto without = exported(snapshot, false);
    EXPECT_FALSE(without.contains("source"));
    EXPECT_FALSE(without.contains("sourceWarning"));
    EXPECT_FALSE(without["images"][0].contains("inlineSVG"));

    const auto with = exported(snapshot, true);
    // The warning appears and disappears together with the source, so a file holding page source
    // always says so.
    EXPECT_EQ(with["sourceWarning"],
              "This export contains captured page source. Review it for private or sensitive content before sharing.");
    EXPECT_EQ(with["source"]["decodedHTML"], snapshot.source->decodedHTML);
    // JSON strings hold text, so the captured bytes are written in base64 next to the decoded
    // HTML.
    EXPECT_EQ(with["source"]["bytes"], base64Encode(snapshot.source->bytes));
    EXPECT_EQ(with["source"]["encoding"], "utf-8");
    EXPECT_EQ(with["source"]["completeness"], "complete");
    EXPECT_EQ(with["images"][0]["inlineSVG"], *snapshot.images[0].inlineSVG);
}

TEST(SnapshotJSONExport, LeavesAbsentOptionalsOutAndWritesEmptyArrays) {
    // No analysis runs, so the optional sections stay unset and the key list shows the smallest
    // export.
    PageSnapshot snapshot(provenance({}, {}, std::nullopt), SourceCapture::fromHTML(""));
    // provenance() always fills in a content type, so it has to be cleared afterwards.
    snapshot.provenance.contentType.reset();
    const auto text = exportText(snapshot, false);
    const auto document = JSON::parse(text);
    // mainContent, siteTechnology, schemaValidation and source are left out, while the lists
    // appear even when they are empty.
    EXPECT_EQ(keys(document), (std::vector<std::string>{"blocks", "coverage", "diagnostics", "findings", "headings",
                                                        "images", "links", "metadata", "policy", "provenance",
                                                        "schemaFormats", "structuredData", "version"}));
    EXPECT_EQ(keys(document["provenance"]), (std::vector<std::string>{"fetchedAt", "finalURL", "headers", "origin",
                                                                      "profile", "redirects", "requestedURL"}));
    EXPECT_NE(text.find("\"blocks\": []"), std::string::npos);
    // An absent value is omitted, never written as null. The fixture's own strings do not contain
    // the word, so a plain search is enough.
    EXPECT_EQ(text.find("null"), std::string::npos);
}

TEST(SnapshotJSONExport, WritesSortedPrettyTextWithPlainSlashesAndWholeSeconds) {
    auto snapshot = analyzed("<title>a/b</title><p>x</p>");
    // Rendering and main content are set by hand so that their optional members show up in the key
    // lists below.
    snapshot.provenance.rendering = RenderingObservation{"WebKit", 1280, 800, true, "1 s", "ephemeral", {}};
    snapshot.mainContent = ContentSelection{{"x"}, "m", {}};
    // 0xC3 opens a two-byte UTF-8 sequence, but the parenthesis after it cannot continue one. Only
    // the bad byte is replaced, by U+FFFD (EF BF BD); the parenthesis survives.
    snapshot.metadata[0].value = "bad \xC3( text";
    const auto text = exportText(snapshot, true);
    const auto document = JSON::parse(text);
    EXPECT_EQ(keys(document),
              (std::vector<std::string>{"blocks", "coverage", "diagnostics", "findings", "headings", "images", "links",
                                        "mainContent", "metadata", "policy", "provenance", "schemaFormats",
                                        "schemaValidation", "siteTechnology", "source", "sourceWarning",
                                        "structuredData", "version"}));
    EXPECT_EQ(keys(document["provenance"]),
              (std::vector<std::string>{"contentType", "fetchedAt", "finalURL", "headers", "origin", "profile",
                                        "redirects", "rendering", "requestedURL", "status"}));
    // The fixture time has 123 milliseconds, which the export drops.
    EXPECT_EQ(document["provenance"]["fetchedAt"], "2025-01-31T09:15:00Z");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\"https://example.com/page\""), std::string::npos);
    // Members are indented by two spaces, with a space after the colon.
    EXPECT_NE(text.find("\n  \"blocks\": ["), std::string::npos);
    // The text ends at the closing brace, which matters for the byte-exact golden file.
    EXPECT_NE(text.back(), '\n');
    EXPECT_TRUE(isValidUTF8(text));
    EXPECT_EQ(document["metadata"][0]["value"], "bad \xEF\xBF\xBD( text");
}

// --- Markdown report ------------------------------------------------------------------------------------
TEST(SnapshotJSONExport, ACaptureCarriesTheResponseOfItsOriginal) {
    // The capture has no status or headers, so any that appear in the export must come from the
    // original response.
    const auto capture = analyzed("<title>T</title><h1>T</h1>", captureProvenance());
    const auto original = originalResponse();
    const auto bytes = json(capture, false, &original);
    const auto document = JSON::parse(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(keys(document),
              (std::vector<std::string>{"blocks", "coverage", "diagnostics", "findings", "headings", "images", "links",
                                        "metadata", "originalResponse", "policy", "provenance", "schemaFormats",
                                        "schemaValidation", "siteTechnology", "structuredData", "version"}));
    EXPECT_FALSE(document["provenance"].contains("status"));
    const auto& carried = document["originalResponse"];
    // The original's coverage row, set in the fixture, is not carried over.
    EXPECT_EQ(keys(carried), (std::vector<std::string>{"findings", "policy", "provenance"}));
    EXPECT_EQ(carried["provenance"]["status"], 404);
    EXPECT_EQ(carried["provenance"]["headers"], JSON::parse(R"([{"name": "X-Robots-Tag", "value": "noindex"}])"));
    // The hop's only header is Set-Cookie, so nothing is left of its list.
    EXPECT_EQ(carried["provenance"]["redirects"][0]["headers"], JSON::parse("[]"));
    EXPECT_FALSE(carried["provenance"]["profile"].contains("userAgent"));
    // Header evidence follows the header into the original's kept list.
    ASSERT_EQ(carried["policy"].size(), 4u);
    EXPECT_EQ(carried["policy"][0]["conclusion"], "disallowed");
    // X-Robots-Tag was at position 1 behind Server and is now the only header kept, so its
    // evidence reads 0.
    EXPECT_EQ(carried["policy"][0]["evidence"], evidenceJSON({EvidenceReference::responseHeader(0)}));
    EXPECT_EQ(carried["policy"][3]["dimension"], "robotsCrawlPermission");
    EXPECT_EQ(carried["findings"][0]["code"], "http.non-success");

    const auto alone = exported(capture);
    EXPECT_FALSE(alone.contains("originalResponse"));
    const auto page = analyzed("<title>T</title>");
    // A page fetched over HTTP is its own response: passing an original changes nothing, byte for
    // byte.
    EXPECT_EQ(json(page, false, &original), json(page, false));
}

// json(), jsonText() and streamJSON() must agree exactly, with and without source, and also when
// an original response is written.
TEST(SnapshotJSONExport, TheTextIsTheSameWhereverItIsWritten) {
    const auto snapshot = richSnapshot();
    const auto original = originalResponse();
    for (const bool includeSource : {false, true}) {
        const auto bytes = json(snapshot, includeSource);
        const std::string text(bytes.begin(), bytes.end());
        // Compared inside EXPECT_TRUE so that a failure does not print two whole exports.
        EXPECT_TRUE(jsonText(snapshot, includeSource) == text);
        std::string streamed;
        // Each part is appended at once, because a string_view does not own the text it shows.
        streamJSON(snapshot, includeSource, nullptr, [&](std::string_view part) { streamed += part; });
        EXPECT_TRUE(streamed == text);
    }
    const auto capture = analyzed("<title>T</title><h1>T</h1>", captureProvenance());
    const auto bytes = json(capture, false, &original);
    std::string streamed;
    streamJSON(capture, false, &original, [&](std::string_view part) { streamed += part; });
    EXPECT_TRUE(streamed == std::string(bytes.begin(), bytes.end()));
}

// Every element of a deep page is a block whose evidence carries its child path from the root: the export grows with
// the steps of those paths, and must not spend a line on each.
TEST(SnapshotJSONExport, ADeepPageIsWrittenInProportionAndHandedOnInParts) {
    // Forty separate towers of 300 nested elements give 12,000 blocks. Paths get longer with
    // depth, so the steps far outnumber the blocks.
    std::string html = "<!doctype html><title>Deep</title><body>";
    for (int section = 0; section < 40; ++section) {
        for (int level = 0; level < 300; ++level) html += "<div>";
        html += "word";
        for (int level = 0; level < 300; ++level) html += "</div>";
    }
    const auto snapshot = analyzed(html);
    std::size_t steps = 0;
    for (const auto& block : snapshot.blocks) {
        // Evidence of another kind has no child path and adds no steps.
        if (const auto* dom = std::get_if<EvidenceReference::DOM>(&block.evidence.value)) steps += dom->childPath.size();
    }
    // Depths 1 to 300 average 150.5, so at least 40 x 300 x 150 = 1,800,000 steps are expected.
    // Without this check a page analyzed into few blocks would make the size limit below
    // meaningless.
    ASSERT_GT(steps, 40u * 300 * 150);

    std::size_t total = 0, parts = 0, largest = 0;
    // The callback only measures; nothing is joined here, so the part sizes are seen as they are
    // handed over.
    streamJSON(snapshot, false, nullptr, [&](std::string_view part) {
        total += part.size();
        largest = std::max(largest, part.size());
        ++parts;
    });
    // Two bytes a step ("0,"), and what the block's other members take: a line a step would be eight times that.
    EXPECT_LT(total, steps * 2 + snapshot.blocks.size() * 400);
    // Rules out an export that is collected whole and handed on in one piece.
    EXPECT_GT(parts, 2u);
    // A part may run past kPartBytes, but never beyond twice that, however long the export is.
    EXPECT_LE(largest, 2 * JSONPartOutput::kPartBytes);
    const auto text = jsonText(snapshot, false);
    EXPECT_EQ(text.size(), total);
    std::size_t paths = 0;
    // The search resumes one character past the last match, so each path is counted once.
    for (auto at = text.find("\"childPath\": ["); at != std::string::npos; at = text.find("\"childPath\": [", at + 1)) {
        ++paths;
        // The closing bracket must come before the next line break, whatever the length of the
        // path.
        ASSERT_LT(text.find(']', at), text.find('\n', at)) << "a path on one line";
    }
    // Other records may carry paths too, so the block count is a lower bound. It also shows that
    // the loop found something to check.
    EXPECT_GE(paths, snapshot.blocks.size());
}

TEST(SnapshotExportGolden, RichPageJSON) {
    const auto bytes = json(richSnapshot(), false);
    // Written without source, so the golden file holds neither the page's HTML nor its bytes. The
    // call stays last in the test because a rewriting run leaves only the helper.
    expectGolden("rich-page.json", std::string(bytes.begin(), bytes.end()));
}

}  // namespace JSONExportTests
}  // namespace quiverbed::SnapshotExporter
