#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "QuiverbedCore/Export/MarkdownWriter.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed::SnapshotExporter {
namespace MarkdownWriterTests {

using Style = InlineRun::Style;
using Kind = ContentBlock::Kind;
using Hint = ContentBlock::VisibilityHint;

constexpr const char* kURL = "https://example.com/page";

const Style kStrong{Style::Strong{}};
const Style kEmphasis{Style::Emphasis{}};
const Style kCode{Style::Code{}};
Style link(std::string nodeID) { return Style{Style::Link{std::move(nodeID)}}; }

InlineRun run(std::string text, std::vector<Style> styles = {}) {
    return InlineRun{std::move(text), std::move(styles), EvidenceReference::dom("n1", {0}), {}};
}

InlineRun lineBreak(std::string text = "") {
    return InlineRun{std::move(text), {}, EvidenceReference::dom("br1", {1}), {}};
}

const NodeIDSet kLineBreaks{"br1"};

std::vector<std::string> texts(const std::vector<InlineRun>& runs) {
    std::vector<std::string> result;
    for (const auto& each : runs) result.push_back(each.text);
    return result;
}

ContentBlock block(std::string id, std::optional<std::string> parentID, Kind kind, std::vector<InlineRun> runs = {},
                   std::vector<HTMLAttribute> attributes = {}, std::vector<Hint> hints = {}) {
    return ContentBlock{
        std::move(id),    std::move(parentID),          std::move(kind), std::move(runs), std::move(attributes),
        std::move(hints), EvidenceReference::document()};
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    return joined;
}

// The blocks of a page body as the analyzer extracts them, rendered with the page's own br elements.
std::string renderedBody(const std::string& body) {
    const auto source = SourceCapture::fromHTML("<!doctype html><html><body>" + body + "</body></html>");
    const ResponseProvenance provenance(ResponseProvenance::Origin::http, kURL, kURL, Timestamp{},
                                        RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}}, 200, {}, {},
                                        std::string("text/html"));
    const auto snapshot = SnapshotAnalyzer().analyze(source, provenance);
    NodeIDSet lineBreaks;
    for (const auto& node : StandardHTMLParser().parse(source, kURL).nodes) {
        if (node.isElement("br")) lineBreaks.emplace(node.id);
    }
    return joinedLines(renderBlocks(snapshot.blocks, snapshot.links, lineBreaks));
}

// --- Text primitives -----------------------------------------------------------------------------------

TEST(MarkdownEscape, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a*b", "a\\*b"},
        {"- item", "\\- item"},
        {"&<>", "&amp;&lt;&gt;"},
        {"\\`*_{}[]()#+-!", "\\\\\\`\\*\\_\\{\\}\\[\\]\\(\\)\\#\\+\\-\\!"},
        // A bar makes a table only above a row of hyphens, and a hyphen always takes its backslash.
        {"a | b\n-|-", "a | b\n\\-|\\-"},
        {"a=b~$\"' : 1.", "a=b~$\"' : 1."},
        {"a\r\nb", "a\r\nb"},  // one character, neither a lone CR nor a lone LF
        {"a\rb", "ab"},
        {"a\nb", "a\nb"},
        {"*\u0301x", "*\u0301x"},  // the asterisk and the combining accent are one character
        {"!\u20DD", "!\u20DD"},
        {"\\*", "\\\\\\*"},  // already escaped text is escaped again
        {"caf\u00E9 \u00A0", "caf\u00E9 \u00A0"},
        // Three tildes opening a line would open a code fence; any other tilde stays.
        {"~~~ a", "\\~~~ a"},
        {"a\n   ~~~~", "a\n   \\~~~~"},
        {"a\r\n~~~", "a\r\n\\~~~"},
        {"a ~~~", "a ~~~"},
        {"    ~~~", "    ~~~"},
        {"~~ ~", "~~ ~"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(escapeMarkdown(input), expected) << input;
}

// A line that begins with one to nine digits and a full stop, then a blank, a tab, a line ending or the end of the
// text, would open an ordered list item: the full stop is escaped there and nowhere else.
TEST(MarkdownEscape, ANumberOpeningALineKeepsItFromBecomingAListItem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.", "1\\."},
        {"12.", "12\\."},
        {"1. Step one", "1\\. Step one"},
        {"3.\tTabbed", "3\\.\tTabbed"},
        {"123456789. nine digits", "123456789\\. nine digits"},
        {"0.", "0\\."},
        {"007.", "007\\."},
        {"   4. three blanks", "   4\\. three blanks"},
        {"a\n5. after a line feed", "a\n5\\. after a line feed"},
        {"a\r\n6.", "a\r\n6\\."},
        {"7.\nnext", "7\\.\nnext"},
        {"1) parenthesis", "1\\) parenthesis"},  // a parenthesis is always escaped
        // Nothing else changes.
        {"1234567890. ten digits", "1234567890. ten digits"},
        {"    8. four blanks", "    8. four blanks"},
        {"1.5 million", "1.5 million"},
        {"1.. two", "1.. two"},
        {"2024.Next", "2024.Next"},
        {"Step 1. and 2.", "Step 1. and 2."},
        {"a 1.", "a 1."},
        {"-1. sign", "\\-1. sign"},
        {"\u0661. Arabic digit", "\u0661. Arabic digit"},
        {"1\u0301. accented digit", "1\u0301. accented digit"},
        {"1.\u0301 accented stop", "1.\u0301 accented stop"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(escapeMarkdown(input), expected) << input;
}

// An address that GitHub's reading links by itself takes no backslash: one with a scheme becomes an autolink,
// which a plain reader links alike, ending where that reading ends it; a www. word stays as it is when nothing in
// it is markup, else it is a code span. A link's text holds no autolink.
TEST(MarkdownEscape, AddressesReadAsWrittenInEveryReading) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"see https://x.example/lemonde-1.html", "see <https://x.example/lemonde-1.html>"},
        {"http://x.example/a_b*c*(d) end", "<http://x.example/a_b*c*(d)> end"},
        {"HTTPS://X.example/a-b.", "<HTTPS://X.example/a-b>."},
        {"ftp://x.example/a-b", "<ftp://x.example/a-b>"},
        {"(https://x.example/a-b).", "\\(<https://x.example/a-b>\\)."},
        {"https://x.example/(a)-b", "<https://x.example/(a)-b>"},
        {"https://x.example/(a)))", "<https://x.example/(a)>\\)\\)"},
        {"https://x.example/a;b;", "<https://x.example/a;b>;"},
        {"https://x.example/?a=1&b=2", "<https://x.example/?a=1&b=2>"},
        {"https://x.example/a&amp;", "<https://x.example/a>&amp;amp;"},
        {"http://127.0.0.1:8000/my page.html", "<http://127.0.0.1:8000/my> page.html"},
        {"https://x.example/a<b>-c", "<https://x.example/a>&lt;b&gt;\\-c"},
        {"https://x.example/a|b", "<https://x.example/a|b>"},
        {"xhttps://x.example/a-b", "xhttps://x.example/a\\-b"},
        {"https://", "https://"},
        {"www.example.com/a-b(c)", "www.example.com/a-b(c)"},
        {"(www.example.com/a_b)", "\\(`www.example.com/a_b)`"},
        {"go www.example.com/*x*", "go `www.example.com/*x*`"},
        {"go www.example.com/a|b", "go www.example.com/a|b"},
        {"awww.example.com/a-b", "awww.example.com/a\\-b"},
        {"www.", "www."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(escapeMarkdown(text), expected) << text;
    EXPECT_EQ(escapeLinkText("https://x.example/a-b"), "https://x.example/a\\-b");
    EXPECT_EQ(escapeLinkText("1. www.example.com/a_b"), "1\\. www.example.com/a\\_b");
}

// A line starts where the written Markdown starts one, whatever run, marker or prefix put it together: the
// number and its full stop or parenthesis, or three tildes, can come from different runs.
TEST(MarkdownRenderRuns, ALineStartMadeOfSeveralRunsIsGuarded) {
    const std::vector<std::pair<std::vector<InlineRun>, std::string>> cases = {
        {{run("1"), run(". Topic")}, "1\\. Topic"},
        {{run("12"), run(") Topic")}, "12\\) Topic"},
        {{run("4"), run(".")}, "4\\."},
        {{run("~"), run("~~ fence")}, "\\~~~ fence"},
        {{run("Name"), lineBreak("\n"), run("2"), run(". Next")}, "Name  \n2\\. Next"},
        {{run("1234567890"), run(". Long")}, "1234567890. Long"},
        {{run("1"), run(".5 million")}, "1.5 million"},
    };
    for (const auto& [runs, expected] : cases) EXPECT_EQ(renderRuns(runs, kLineBreaks), expected) << expected;
    // After other text on its line, the first line opens nothing.
    EXPECT_EQ(renderRuns({run("1"), run(". Topic")}, kLineBreaks, " "), "1. Topic");
}

TEST(MarkdownSingleLine, WhiteSpaceWithALineBreakBecomesOneBlank) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Support us.\n\n" + std::string(48, ' ') + "Donate Now", "Support us. Donate Now"},
        {"a  \tb", "a  \tb"},
        {"a \u00A0\r\n b", "a b"},
        {"a\u2028b\rc", "a b c"},
        {"\na\n", " a "},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(singleLine(input), expected) << input;
}

TEST(MarkdownInlineCode, FenceIsOneLongerThanTheLongestRun) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "``"},
        {"a*b", "`a*b`"},
        {"`", "`` ` ``"},
        {"a``b", "```a``b```"},
        {"`a", "`` `a ``"},
        {"a`", "`` a` ``"},
        {"a`b```c", "````a`b```c````"},
        // Counted as a Markdown reader counts them: the accent does not hide the second backtick.
        {"a``\u0301b", "```a``\u0301b```"},
        {"`\u0301", "`` `\u0301 ``"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(inlineCode(input), expected) << input;
}

TEST(MarkdownFencedBlock, FenceGrowsOnlyPastThreeBackticks) {
    EXPECT_EQ(fencedBlock("", "text"), "```text\n\n```");
    EXPECT_EQ(fencedBlock("a`b``c\n``", "json"), "```json\na`b``c\n``\n```");
    EXPECT_EQ(fencedBlock("x`````y", "text"), "``````text\nx`````y\n``````");
    EXPECT_EQ(fencedBlock("```\n````", "text"), "`````text\n```\n````\n`````");
    EXPECT_EQ(fencedBlock("{\"a\": \"*\"}", "json"), "```json\n{\"a\": \"*\"}\n```");
}

TEST(MarkdownLinkableDestination, Table) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.com/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"http://example.com/a>b", true},
        {"mailto:someone@example.com", true},
        {"tel:+441234", true},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"/relative/path", false},
        {"page.html", false},
        {"https://user@example.com/", false},
        {"https://user:secret@example.com/", false},
        {"https://@example.com/", false},  // an empty user name still counts
        {"", false},
    };
    for (const auto& [destination, linkable] : cases) {
        EXPECT_EQ(isLinkableDestination(destination), linkable) << destination;
    }
}

TEST(MarkdownLinkMarkup, EncodesWhatWouldEndTheDestination) {
    EXPECT_EQ(linkMarkup("a", "https://example.com/?q=<x>"), "[a](<https://example.com/?q=%3Cx%3E>)");
    EXPECT_EQ(linkMarkup("a", "https://example.com/\r\n"), "[a](<https://example.com/%0D%0A>)");
    EXPECT_EQ(linkMarkup("a", "https://example.com/>\u0301"), "[a](<https://example.com/%3E\u0301>)");
    // A reader decodes entities and unescapes backslashes in a destination: both come back as they were.
    EXPECT_EQ(linkMarkup("a", "https://example.com/?t=a&amp;u=\\*"),
              "[a](<https://example.com/?t=a&amp;amp;u=\\\\*>)");
}

TEST(MarkdownEvidenceText, EveryCase) {
    PageSnapshot snapshot(
        ResponseProvenance(ResponseProvenance::Origin::http, "http://example.com/", "https://example.com/final",
                           Timestamp{}, RequestProfile{}, 200,
                           {{"Server", "nginx"}, {" Content-Type ", "text/html"}, {"Set-Cookie", "a=b"}},
                           {{"http://example.com/", "https://example.com/final", 301, {}}}, std::string("text/html")),
        SourceCapture::fromHTML(""));
    const auto fetched = Timestamp{} + std::chrono::seconds{1738314900} + std::chrono::milliseconds{123};
    const std::vector<std::pair<EvidenceReference, std::string>> cases = {
        {EvidenceReference::document(), "Document: https://example.com/final"},
        {EvidenceReference::dom("n5", {0, 1, 3}), "Recovered DOM node n5, child path 0.1.3"},
        {EvidenceReference::dom("n5", {}), "Recovered DOM node n5, child path "},
        {EvidenceReference::responseHeader(1), " Content-Type : text/html"},
        {EvidenceReference::responseHeader(0), "Response header omitted for privacy"},
        {EvidenceReference::responseHeader(2), "Response header omitted for privacy"},
        {EvidenceReference::responseHeader(-1), "Response header unavailable"},
        {EvidenceReference::responseHeader(3), "Response header unavailable"},
        {EvidenceReference::redirect(0), "Redirect HTTP 301: http://example.com/ \u2192 https://example.com/final"},
        {EvidenceReference::redirect(1), "Redirect unavailable"},
        {EvidenceReference::redirect(-1), "Redirect unavailable"},
        {EvidenceReference::policyDocument("https://example.com/robots.txt", fetched),
         "Policy: https://example.com/robots.txt, fetched 2025-01-31T09:15:00.123Z"},
    };
    for (const auto& [reference, expected] : cases) EXPECT_EQ(evidenceText(reference, snapshot), expected) << expected;
}

// --- Inline runs ---------------------------------------------------------------------------------------

TEST(MarkdownNormalizedRuns, CollapsesWhiteSpaceIntoTheRunWhereItBegan) {
    struct Case {
        std::vector<InlineRun> runs;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{run("word"), run("   \n"), run("second")}, {"word", " ", "second"}},
        {{run("word"), run(" second")}, {"word", " second"}},
        {{run("one  "), run(" "), run("two")}, {"one ", "two"}},
        {{run("  lead and trail \t"), run(" ")}, {"lead and trail"}},
        {{run(" \n\t\f\r "), run("  ")}, {}},
        {{run("a\r\nb")}, {"a\r\nb"}},                    // CR LF is one character, not white space here
        {{run("\u00A0a \u0301b")}, {"\u00A0a \u0301b"}},  // nor are NBSP or a blank carrying an accent
        {{run("a "), lineBreak(" "), run(" b")}, {"a", "\n", "b"}},
        {{lineBreak(), run(" b ")}, {"\n", "b"}},
    };
    for (const auto& [runs, expected] : cases) EXPECT_EQ(texts(normalizedRuns(runs, kLineBreaks)), expected);
}

TEST(MarkdownRenderInline, Table) {
    const LinkDestinations destinations = {
        {"l1", "https://example.com/one"},       {"l2", "https://example.com/two"},
        {"mail", "mailto:a@example.com"},        {"script", ""},
        {"angle", "https://example.com/?q=<x>"}, {"ftp", "ftp://example.com/f"},
    };
    struct Case {
        std::string name;
        std::vector<InlineRun> runs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"spaces collapse", {run("  a   b "), run(" c  ")}, "a b c"},
        {"white space only", {run("  "), run("\n")}, ""},
        {"hard break", {run("first "), lineBreak(), run(" second")}, "first  \nsecond"},
        {"markers keep blanks outside", {run("word ", {kStrong}), run("next")}, "**word** next"},
        {"code is not escaped", {run("a*b", {kEmphasis, kCode})}, "*`a*b`*"},
        {"first style innermost", {run("x", {kCode, kStrong, kEmphasis})}, "***`x`***"},
        {"escaped text", {run("1 * 2 = [x]")}, "1 \\* 2 = \\[x\\]"},
        {"adjacent links",
         {run("one", {link("l1")}), run("two", {link("l2")})},
         "[one](<https://example.com/one>) [two](<https://example.com/two>)"},
        {"link then punctuation", {run("one", {link("l1")}), run(".")}, "[one](<https://example.com/one>)."},
        {"blanks stay outside the brackets",
         {run("see"), run(" here ", {link("l1")}), run("now")},
         "see [here](<https://example.com/one>) now"},
        {"one link over styled runs",
         {run("a ", {link("l1")}), run("b", {link("l1"), kStrong})},
         "[a **b**](<https://example.com/one>)"},
        {"mailto is linkable", {run("mail", {link("mail")})}, "[mail](<mailto:a@example.com>)"},
        {"script link is text", {run("js", {link("script")})}, "js"},
        {"other scheme is text", {run("file", {link("ftp")})}, "file"},
        {"unknown link is text", {run("x", {link("missing")})}, "x"},
        {"empty link is no brackets", {run("a"), run(" ", {link("l1")}), run("b")}, "a b"},
        {"angle brackets encoded", {run("q", {link("angle")})}, "[q](<https://example.com/?q=%3Cx%3E>)"},
        // Emphasis a Markdown reader can open and close, or none.
        {"one span over runs of one style", {run("77°", {kStrong}), run("69°", {kStrong})}, "**77°69°**"},
        {"one span over a split word",
         {run("Call Me ", {kEmphasis}), run("b", {kEmphasis}), run("y Your Name", {kEmphasis})},
         "*Call Me by Your Name*"},
        {"no-break space outside", {run("bold\u00A0", {kStrong}), run("x")}, "**bold**\u00A0x"},
        {"nested spans", {run("a ", {kStrong}), run("b", {kStrong, kEmphasis}), run(" c", {kStrong})}, "**a *b* c**"},
        {"between a word and punctuation", {run("word"), run("(x)", {kStrong})}, "word\\(x\\)"},
        {"a span right after another", {run("a", {kEmphasis}), run("b", {kStrong})}, "*a*b"},
        {"across a link's edge", {run("x"), run("y", {link("l1"), kStrong})}, "x[**y**](<https://example.com/one>)"},
        {"tildes opening the text", {run("~~~ a")}, "\\~~~ a"},
        {"tildes within a line", {run("a "), run("~~~", {kStrong})}, "a **~~~**"},
    };
    for (const auto& [name, runs, expected] : cases) {
        EXPECT_EQ(renderInline(runs, false, destinations, kLineBreaks), expected) << name;
    }
    EXPECT_EQ(renderInline({run("a  *b*"), run("\n"), lineBreak("x")}, true, destinations, kLineBreaks), "a  *b*\nx");
}

// --- Content blocks ------------------------------------------------------------------------------------

TEST(MarkdownBlocks, OrderedListNumbering) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<ol><li>a</li><li>b</li><li>c</li></ol>", "1. a\n2. b\n3. c"},
        {"<ol reversed><li>a</li><li>b</li><li>c</li></ol>", "3. a\n2. b\n1. c"},
        {"<ol start=5 reversed><li>a</li><li>b</li><li>c</li></ol>", "5. a\n4. b\n3. c"},
        {"<ol start=0><li>a</li><li>b</li></ol>", "0. a\n1. b"},
        {"<ol start=999999998><li>a</li><li>b</li></ol>", "999999998. a\n999999999. b"},
        {"<ol start=x><li>a</li></ol>", "1. a"},
        {"<ol><li value=10>a</li><li>b</li><li value='1 0'>c</li><li value=1.5>d</li><li value=''>e</li></ol>",
         "10. a\n11. b\n12. c\n13. d\n14. e"},
        {"<ol><li value=+7>a</li><li value=9223372036854775807>b</li><li>c</li></ol>",
         "- 7\\. a\n- 9223372036854775807. b\n- c"},
        {"<ol><li value=9223372036854775808>a</li></ol>", "1. a"},
        {"<ul><li>a</li><li>b</li></ul>", "- a\n- b"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(renderedBody(body), expected) << body;
}

// A reader takes no list number of more than nine digits or with a sign: such a line, and whatever is indented
// under it, would be text or code. A list with one is bulleted, each item opening with its number as text.
TEST(MarkdownBlocks, ListNumbersNoMarkerCarriesAreWrittenAsText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<ol start=1234567890><li>a</li><li>b</li></ol>", "- 1234567890. a\n- 1234567891. b"},
        // One number past nine digits bullets the whole list; one of nine digits is escaped as text.
        {"<ol start=999999999><li>a</li><li>b</li></ol>", "- 999999999\\. a\n- 1000000000. b"},
        {"<ol start=-2><li>a</li><li>b</li><li>c</li></ol>", "- \\-2. a\n- \\-1. b\n- 0\\. c"},
        {"<ol><li value=12345678901>a</li><li>b</li></ol>", "- 12345678901. a\n- 12345678902. b"},
        {"<ol reversed start=1><li>a</li><li>b</li><li>c</li></ol>", "- 1\\. a\n- 0\\. b\n- \\-1. c"},
        // What the item holds is indented under the bullet, so it stays in the item.
        {"<ol start=1234567890><li>a<ul><li>b</li></ul></li><li>c</li></ol><p>after</p>",
         "- 1234567890. a\n\n  - b\n- 1234567891. c\n\nafter\n"},
        {"<ol start=999999999><li>a<ol><li>inner</li></ol></li><li>b</li></ol>",
         "- 999999999\\. a\n\n  1. inner\n- 1000000000. b"},
        {"<ol start=999999999><li>a<ol><li>inner</li></ol></li></ol>", "999999999. a\n\n           1. inner"},
        // An item whose text is in paragraphs opens the first with its number; before any other block, its
        // number stands on a line of its own.
        {"<ol start=-1><li><p>para</p><p>more</p></li></ol>", "- \\-1. para\n\n  more\n"},
        {"<ol start=-1><li><ul><li>x</li></ul></li></ol>", "- \\-1.\n\n  - x"},
        {"<ol start=-1><li><ol start=3><li>x</li></ol></li></ol>", "- \\-1.\n\n  3. x"},
        {"<ol start=-1><li><h2>Title</h2></li></ol>", "- \\-1.\n\n  ## Title\n"},
        {"<ol start=-1><li><pre>code</pre></li></ol>", "- \\-1.\n\n  ```text\n  code\n  ```\n"},
        {"<blockquote><ol start=-1><li><ul><li>x</li></ul></li></ol></blockquote>", "> - \\-1.\n>\n>   - x"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(renderedBody(body), expected) << body;
}

// Page text that begins a line with a number and a full stop is escaped, so a paragraph "1." is not read as an
// empty list item and a line "2. text" does not turn its paragraph into a list; after a heading's or a row's
// markup the number opens nothing and stays as it is.
TEST(MarkdownBlocks, NumberedTextStaysText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p>1.</p><p>12.</p>", "1\\.\n\n12\\.\n"},
        {"<p>Name<br>2. Second line</p>", "Name  \n2\\. Second line\n"},
        {"<p>First<br>1) other</p>", "First  \n1\\) other\n"},
        {"<p><b>3.</b> Bold number</p>", "**3.** Bold number\n"},
        {"<ul><li>1. inside</li></ul>", "- 1\\. inside"},
        {"<blockquote>4. quoted</blockquote>", "> 4\\. quoted\n"},
        {"<p><a href='/x'>5. linked</a></p>", "[5. linked](<https://example.com/x>)\n"},
        {"<p>1.5 million in 2024. Fine</p>", "1.5 million in 2024. Fine\n"},
        {"<h2>1. Introduction</h2>", "## 1. Introduction\n"},
        {"<nav>2. Menu</nav>", "**Nav:** 2. Menu\n"},
        {"<table><caption>3. Prices</caption><tr><td>4.</td><td>5. x</td></tr></table>",
         "Table caption: 3. Prices\n\n- Row 1: 4.; 5. x\n"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(renderedBody(body), expected) << body;
}

TEST(MarkdownBlocks, ListMarkerOfItemsOutsideAnOrderedList) {
    const std::vector<ContentBlock> blocks = {
        block("list", std::nullopt, Kind{Kind::List{true}}, {}, {{"REVERSED", ""}}),
        block("a", "list", Kind{Kind::ListItem{}}),
        block("b", "list", Kind{Kind::ListItem{}}),
        block("orphan", "gone", Kind{Kind::ListItem{}}),
        block("top", std::nullopt, Kind{Kind::ListItem{}}),
    };
    EXPECT_EQ(listMarker(blocks[1], blocks), "2.");
    EXPECT_EQ(listMarker(blocks[2], blocks), "1.");
    EXPECT_EQ(listMarker(blocks[3], blocks), "-");
    EXPECT_EQ(listMarker(blocks[4], blocks), "-");
    EXPECT_EQ(listMarker(blocks[1], {}), "-");
    // The list was filtered out by the caller: its items are written as bullets.
    const std::vector<ContentBlock> filtered = {blocks[1], blocks[2]};
    EXPECT_EQ(joinedLines(renderBlocks({block("a", "list", Kind{Kind::ListItem{}}, {run("x")}),
                                        block("b", "list", Kind{Kind::ListItem{}}, {run("y")})},
                                       {}, {})),
              "- x\n- y");
    EXPECT_EQ(listMarker(filtered[0], filtered), "-");
}

TEST(MarkdownBlocks, NestingListsQuotationsAndParagraphs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Nested items are indented by the parent marker's length plus one.
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n\n  - b"},
        {"<ol><li value=10>x<ol><li>y</li></ol></li></ol>", "10. x\n\n    1. y"},
        // An item whose text lives in paragraphs lends them its marker; later paragraphs are indented.
        {"<ul><li><p>first line<br>second</p><p>second para</p></li></ul>",
         "- first line  \n  second\n\n  second para\n"},
        {"<ul><li>own text<p>para</p></li></ul>", "- own text\n\n  para\n"},
        // Whatever follows a list stands apart from it, or a Markdown reader continues the last item.
        {"<ul><li>a</li></ul><p>after</p>", "- a\n\nafter\n"},
        {"<ol><li>a</li></ol><nav>n</nav><ul><li>b</li></ul><h2>h</h2>", "1. a\n\n**Nav:** n\n\n- b\n\n## h\n"},
        {"<blockquote><blockquote><p>deep<br>er</p></blockquote></blockquote>", "> > deep  \n> > er\n"},
        {"<blockquote>quoted<br>more</blockquote>", "> quoted  \n> more\n"},
        {"<blockquote><blockquote>inner</blockquote></blockquote>", "> > inner\n"},
        // Whatever an item holds is written inside it, and an item without text of its own gives its marker to
        // the first block written inside it.
        {"<ul><li><h2>Title</h2></li></ul>", "- ## Title\n"},
        {"<ol start=10><li><a href='/n'>News</a><h2>news</h2><p>First</p></li></ol>",
         "10. [News](<https://example.com/n>)\n\n    ## news\n\n    First\n"},
        {"<ol><li>first</li><li><ul><li>sub A</li><li>sub B</li></ul></li></ol>", "1. first\n2. - sub A\n   - sub B"},
        {"<ul><li><ul><li><h3>t</h3></li></ul></li></ul>", "- - ### t\n"},
        {"<ul><li>a<blockquote><p>q<br>r</p></blockquote></li></ul>", "- a\n\n  > q  \n  > r\n"},
        {"<ul><li><blockquote>q</blockquote></li></ul>", "- > q\n"},
        {"<ol><li value=10><pre>a\n  b</pre><p>after</p></li></ol>",
         "10. ```text\n    a\n      b\n    ```\n\n    after\n"},
        {"<ul><li><nav>n</nav></li></ul>", "- **Nav:** n\n"},
        {"<h2>Designed to<br>be redesigned</h2>", "## Designed to be redesigned\n"},
        {"<blockquote><pre>a *b*\n  c</pre></blockquote>", "```text\na *b*\n  c\n```\n"},
        {"<nav>Menu <a href='/x'>home</a><a href='/y'>next</a>.</nav>",
         "**Nav:** Menu [home](<https://example.com/x>) [next](<https://example.com/y>).\n"},
        {"<p>a <a href='mailto:a@b.example'>mail</a> <a href='javascript:void(0)'>js</a></p>",
         "a [mail](<mailto:a@b.example>) js\n"},
        {"<h2 hidden></h2><p><span hidden> </span></p>", "##  **[hiddenAttribute]**\n"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(renderedBody(body), expected) << body;
}

TEST(MarkdownBlocks, HeadingLevelsAreClampedAndNotIndented) {
    const std::vector<ContentBlock> blocks = {
        block("h0", std::nullopt, Kind{Kind::Heading{0}}, {run("zero")}),
        block("h9", std::nullopt, Kind{Kind::Heading{9}}, {run("nine")}),
        block("q", std::nullopt, Kind{Kind::Quotation{}}),
        block("h3", "q", Kind{Kind::Heading{3}}, {run("quoted")}),
    };
    EXPECT_EQ(joinedLines(renderBlocks(blocks, {}, {})), "# zero\n\n###### nine\n\n> ### quoted\n");
}

TEST(MarkdownBlocks, Tables) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<table><caption>Prices</caption><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>",
         "Table caption: Prices\n\n- Row 1: Header: A; Header: B\n- Row 2: 1; 2\n"},
        // A paragraph joins its cell after a blank; a hard break becomes "; "; a bar stays as it is.
        {"<table><tr><td>a<p>para</p></td><td>x<br>y</td><td>a|b</td><td></td></tr></table>",
         "- Row 1: a para; x  ; y; a|b; \n"},
        {"<table><tr><td>in</td></tr></table><p>out</p>", "- Row 1: in\n\nout\n"},
        // Preformatted text in a table is a code span on the row's line, never markup.
        {"<table><tr><td><pre>&lt;img src=x&gt; a|b\n`c`</pre></td></tr></table>",
         "- Row 1: `` <img src=x> a|b; `c` ``\n"},
        {"<table><caption><pre>x\r\n<script>y</script></pre></caption><tr><td>1</td></tr></table>",
         "Table caption: `x`\n\n- Row 1: 1\n"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(renderedBody(body), expected) << body;
}

TEST(MarkdownBlocks, VisibilityNotes) {
    auto hidden = run("secret");
    hidden.visibilityHints = {Hint::ariaHidden, Hint::noscript};
    auto again = run(" more");
    again.visibilityHints = {Hint::noscript, Hint::hiddenAttribute};
    const auto paragraph = block("p", std::nullopt, Kind{Kind::Paragraph{}}, {run("shown "), hidden, again}, {},
                                 {Hint::hiddenAttribute, Hint::hiddenAttribute});
    EXPECT_EQ(visibilityNote(paragraph),
              " **[hiddenAttribute, hiddenAttribute]** **[inline markup: ariaHidden, noscript, hiddenAttribute]**");
    EXPECT_EQ(visibilityNote(block("q", std::nullopt, Kind{Kind::Paragraph{}}, {run("x")})), "");

    // Hints on the runs alone do not keep a block with no visible text.
    auto blank = run(" ");
    blank.visibilityHints = {Hint::ariaHidden};
    EXPECT_TRUE(renderBlocks({block("e", std::nullopt, Kind{Kind::Paragraph{}}, {blank})}, {}, {}).empty());
    EXPECT_TRUE(renderBlocks({}, {}, {}).empty());
}

TEST(MarkdownBlocks, PrefixedLinesAndRowLines) {
    EXPECT_EQ(prefixedLines("a\nb\r\nc\n", "- ", "> ", "  "),
              (std::vector<std::string>{"> - a", ">   b\r\nc", ">   "}));
    EXPECT_EQ(prefixedLines("a\nb", "", "> > ", "    "), (std::vector<std::string>{"> > a", "> > b"}));
    EXPECT_EQ(tableRowLine(2, {{true, "a|b"}, {false, "x  \ny"}, {false, ""}}), "- Row 3: Header: a|b; x  ; y; ");
}

TEST(MarkdownBlocks, LandmarkNamesAreCapitalised) {
    const std::vector<ContentBlock> blocks = {
        block("l", std::nullopt, Kind{Kind::Landmark{"MAIN content_area"}}, {run("text")}),
    };
    EXPECT_EQ(joinedLines(renderBlocks(blocks, {}, {})), "**Main Content\\_area:** text\n");
}

TEST(MarkdownBlocks, ParentCyclesAndDuplicatesStayBounded) {
    const std::vector<ContentBlock> blocks = {
        block("a", "b", Kind{Kind::Quotation{}}, {run("one")}),
        block("b", "a", Kind{Kind::ListItem{}}, {run("two")}),
        block("c", "c", Kind{Kind::Paragraph{}}, {run("three")}),
        block("c", "a", Kind{Kind::Paragraph{}}, {run("four")}),
    };
    const auto lines = renderBlocks(blocks, {}, {});
    EXPECT_FALSE(lines.empty());
}

TEST(MarkdownBlocks, DeepNestingAndLongListsStayLinear) {
    // 20000 nested quotations and a 20000-item list: each block inherits from its parent once.
    std::vector<ContentBlock> blocks;
    std::optional<std::string> parent;
    for (int i = 0; i < 20000; ++i) {
        blocks.push_back(block("q" + std::to_string(i), parent, Kind{Kind::Quotation{}}));
        parent = blocks.back().id;
    }
    blocks.push_back(block("p", parent, Kind{Kind::Paragraph{}}, {run("deep")}));
    blocks.push_back(block("ol", std::nullopt, Kind{Kind::List{true}}));
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(block("i" + std::to_string(i), "ol", Kind{Kind::ListItem{}}, {run("x")}));
    const auto lines = renderBlocks(blocks, {}, {});
    ASSERT_EQ(lines.size(), 2u + 20000u);
    EXPECT_EQ(lines[0].size(), 2u * 20000u + 4u);
    EXPECT_EQ(lines.back(), "20000. x");
}

}  // namespace MarkdownWriterTests
}  // namespace quiverbed::SnapshotExporter
