/*
 * Checks what StandardHTMLParser::parse gives back: node order and ids, names, attributes, text,
 * SVG markup, the choice of base URL, diagnostics, limits, small stacks and cancellation. Many
 * tests go through one of two helpers: parse returns the document, and failure turns an
 * HTMLParserFailure into an optional error code. Projections such as shapes and codes then reduce
 * the document to the part under test, so a mismatch prints only that part. Nodes are listed in
 * pre-order with ids counting from n0, which lets a test index the node list by the number in an
 * id. The tests share only constants and helpers, so their order does not matter.
 */
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Support/StopPartway.h"

namespace quiverbed {
namespace StandardHTMLParserTests {

using Kind = ParsedNode::Kind;
using Path = std::vector<std::int64_t>;

// The default document URL. It has no query or fragment, so a test that expects no usable base can
// compare the effective base with this very string.
constexpr const char* kDocumentURL = "https://example.com/page";

// Completeness is set on the capture after fromHTML has built it, so a test can pass off a short
// literal as a truncated source. Failures are not caught here; they reach the caller as
// exceptions.
ParsedDocument parse(std::string html, const std::string& documentURL = kDocumentURL,
                     SourceCapture::Completeness completeness = SourceCapture::Completeness::complete) {
    auto source = SourceCapture::fromHTML(std::move(html));
    source.completeness = completeness;
    return StandardHTMLParser{}.parse(source, documentURL);
}

// Returns nullopt when the parse succeeds, so one EXPECT_EQ can state either outcome. Only
// HTMLParserFailure is turned into a value; any other exception leaves the helper and fails the
// test that called it.
std::optional<HTMLParserError> failure(std::string html, const std::string& documentURL = kDocumentURL) {
    try {
        parse(std::move(html), documentURL);
    } catch (const HTMLParserFailure& failure) {
        return failure.error;
    }
    return std::nullopt;
}

// The tree shape of a node: (id, parent id, child path, kind, name).
using Shape = std::tuple<std::string, std::optional<std::string>, Path, Kind, std::string>;

// Leaves out values, attributes and SVG markup, so a tree comparison does not depend on them.
// Tests that care about those check them separately.
std::vector<Shape> shapes(const ParsedDocument& document) {
    std::vector<Shape> result;
    for (const auto& node : document.nodes) {
        result.emplace_back(node.id, node.parentID, node.childPath.indexes(), node.kind, node.name);
    }
    return result;
}

// Finds a node by name in list order; occurrence counts from zero, so 1 means the second match.
// The result refers into the document, which must outlive it: a temporary document may be used
// only within the same full expression.
const ParsedNode& nodeNamed(const ParsedDocument& document, const std::string& name, int occurrence = 0) {
    for (const auto& node : document.nodes) {
        // The name is tested first, so occurrence goes down only on a match. With occurrence 1,
        // the first match compares 1 with 0 and lowers it, and the second match is returned.
        if (node.name == name && occurrence-- == 0) return node;
    }
    throw std::runtime_error("no node named " + name);
}

// Keeps the order of the diagnostics, because the tests fix that order as well as the set of
// codes.
std::vector<std::string> codes(const ParsedDocument& document) {
    std::vector<std::string> result;
    for (const auto& diagnostic : document.diagnostics) result.push_back(diagnostic.code);
    return result;
}

// The first sentence names the parser and its version, e.g. "0.1".
bool isRecoveryMessage(const std::string& message) {
    // The version is the only part of the message allowed to vary, so the text on both sides of it
    // is matched word for word.
    const std::string prefix = "Parsed with the QuiverbedCore HTML parser ";
    const std::string suffix =
        ", which does not expose an enumerable list of the recovery errors it met. A parsed DOM is not proof of "
        "valid HTML; attributes may be normalised or dropped.";
    if (!message.starts_with(prefix) || !message.ends_with(suffix)) return false;
    // The subtraction cannot wrap below zero. The suffix begins with a comma and the prefix
    // contains none, so the two cannot overlap in a message that passed the check above. A message
    // with nothing between them gives an empty version and is refused.
    const auto version = message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
    // Accepts digits and dots only: "0.1" passes, "0.1-beta" does not.
    return !version.empty() && version.find_first_not_of("0123456789.") == std::string::npos;
}

// One page that brings together the node kinds, a template, nested SVG and mixed-case names. The
// whole list is compared, so an extra, missing or moved node shows up as a changed id or path.
TEST(StandardHTMLParser, WalksAFixturePageInPreOrder) {
    const auto document = parse(
        "<!-- lead -->\n<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n"
        "<script type=\"application/ld+json\">{\"@type\":\"Thing\"}</script>\n</head>\n<body>\n"
        "<template><base href=\"/ignored/\"></template>\n"
        "<svg viewBox=\"0 0 2 2\"><g><SVG></SVG></g></svg>\n"
        "<X-Widget Data-A=\"1\">w</X-Widget>\n</body>\n</html>\n");

    // A child path lists the index at each level below the document. The inner svg at {2, 2, 3, 0,
    // 0} is reached through html (2), body (2), the outer svg (3), g (0) and svg (0). The line
    // breaks before html and before head make no nodes, while those inside head and body do.
    // Template contents are listed as children of the template, which is why base appears under
    // it.
    const std::vector<Shape> expected = {
        {"n0", std::nullopt, {}, Kind::document, "#document"},
        {"n1", "n0", {0}, Kind::other, "#comment"},
        {"n2", "n0", {1}, Kind::other, "#doctype"},
        {"n3", "n0", {2}, Kind::element, "html"},
        {"n4", "n3", {2, 0}, Kind::element, "head"},
        {"n5", "n4", {2, 0, 0}, Kind::text, "#text"},
        {"n6", "n4", {2, 0, 1}, Kind::element, "title"},
        {"n7", "n6", {2, 0, 1, 0}, Kind::text, "#text"},
        {"n8", "n4", {2, 0, 2}, Kind::text, "#text"},
        {"n9", "n4", {2, 0, 3}, Kind::element, "script"},
        {"n10", "n9", {2, 0, 3, 0}, Kind::data, "#data"},
        {"n11", "n4", {2, 0, 4}, Kind::text, "#text"},
        {"n12", "n3", {2, 1}, Kind::text, "#text"},  // the line break after </head>
        {"n13", "n3", {2, 2}, Kind::element, "body"},
        {"n14", "n13", {2, 2, 0}, Kind::text, "#text"},
        {"n15", "n13", {2, 2, 1}, Kind::element, "template"},
        {"n16", "n15", {2, 2, 1, 0}, Kind::element, "base"},
        {"n17", "n13", {2, 2, 2}, Kind::text, "#text"},
        {"n18", "n13", {2, 2, 3}, Kind::element, "svg"},
        {"n19", "n18", {2, 2, 3, 0}, Kind::element, "g"},
        {"n20", "n19", {2, 2, 3, 0, 0}, Kind::element, "svg"},
        {"n21", "n13", {2, 2, 4}, Kind::text, "#text"},
        {"n22", "n13", {2, 2, 5}, Kind::element, "x-widget"},
        {"n23", "n22", {2, 2, 5, 0}, Kind::text, "#text"},
        {"n24", "n13", {2, 2, 6}, Kind::text, "#text"},  // the line breaks after </x-widget>, </body>, </html>
    };
    EXPECT_EQ(shapes(document), expected);

    // The line break straight after the head start tag, kept as a text node of its own.
    EXPECT_EQ(document.nodes[5].value, "\n");
    EXPECT_EQ(document.nodes[10].value, "{\"@type\":\"Thing\"}");
    EXPECT_EQ(document.nodes[24].value, "\n\n\n");
    // The tree builder restores the mixed case of viewBox on an svg element, whereas the attribute
    // Data-A on an HTML element is lowercased.
    EXPECT_EQ(ownedAttributes(document.nodes[18].attributes), (std::vector<HTMLAttribute>{{"viewBox", "0 0 2 2"}}));
    EXPECT_EQ(ownedAttributes(document.nodes[22].attributes), (std::vector<HTMLAttribute>{{"data-a", "1"}}));
    for (const auto& node : document.nodes) {
        if (node.kind != Kind::element) {
            EXPECT_TRUE(node.attributes.empty()) << node.id;
        }
        // A comment or doctype is listed in the tree but has no value, so code reading the nodes
        // cannot recover a comment's text from this field.
        const bool hasValue = node.kind == Kind::text || node.kind == Kind::data;
        EXPECT_EQ(node.value.has_value(), hasValue) << node.id;
    }
    // The markup belongs to the outermost svg and already contains the nested one. The nested svg
    // therefore has none of its own, and a reader that collects all markup does not get the inner
    // drawing twice.
    EXPECT_EQ(document.nodes[18].serializedSVG,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><g><svg/></g></svg>");
    EXPECT_EQ(document.nodes[20].serializedSVG, std::nullopt);

    // The third message contains the parser version, so the expected entry borrows the actual text
    // and isRecoveryMessage checks it below. Using at(2) makes a missing diagnostic throw instead
    // of reading past the end.
    const std::vector<Diagnostic> diagnostics = {
        {"html.recovered-dom", Diagnostic::Severity::information,
         "DOM order follows HTML tree recovery. Malformed markup may move or insert nodes; original bytes remain "
         "available.",
         {EvidenceReference::document()}},
        {"html.source-locations-unavailable", Diagnostic::Severity::information,
         "Locators identify parsed DOM nodes, not exact original source byte or line ranges.",
         {EvidenceReference::document()}},
        {"html.recovery-diagnostics-unavailable", Diagnostic::Severity::warning, document.diagnostics.at(2).message,
         {EvidenceReference::document()}},
    };
    EXPECT_EQ(document.diagnostics, diagnostics);
    EXPECT_TRUE(isRecoveryMessage(document.diagnostics[2].message)) << document.diagnostics[2].message;
    EXPECT_EQ(document.urlResolver.effectiveBaseURL(), kDocumentURL);  // the base is inside a template
    EXPECT_EQ(document.finalURL, kDocumentURL);
}

// Tree building creates html, head and body even with no input at all, but it does not invent a
// doctype. These four nodes are the fixed cost that the limit tests count on.
TEST(StandardHTMLParser, EmptySourceGetsTheInsertedElements) {
    const std::vector<Shape> expected = {
        {"n0", std::nullopt, {}, Kind::document, "#document"},
        {"n1", "n0", {0}, Kind::element, "html"},
        {"n2", "n1", {0, 0}, Kind::element, "head"},
        {"n3", "n1", {0, 1}, Kind::element, "body"},
    };
    EXPECT_EQ(shapes(parse("")), expected);
}

TEST(StandardHTMLParser, PlacesTheDoctypeWhereTheSourceHasIt) {
    struct Case {
        std::string html;
        std::vector<std::string> documentChildren;
    };
    // White space between top-level comments makes no node. An XML declaration is read as a
    // comment, a comment after the html end tag goes back to the document, and a doctype inside a
    // comment is just comment text. The html element is present in each row, whether or not the
    // source writes it.
    const std::vector<Case> cases = {
        {"<!DOCTYPE html><p>", {"#doctype", "html"}},
        {"<!--a--> <!--b-->\n<!doctype html><!--c--><html><!--d-->", {"#comment", "#comment", "#doctype", "#comment", "html"}},
        {"<!DOCTYPE html><!--a--><p></p></html><!--z-->", {"#doctype", "#comment", "html", "#comment"}},
        {"<?xml version=\"1.0\"?><!DOCTYPE html>", {"#comment", "#doctype", "html"}},
        {"<!--a-->x<!DOCTYPE html>", {"#comment", "html"}},  // a doctype after text is dropped
        {"<p><!DOCTYPE html>", {"html"}},
        {"<!--<!DOCTYPE html>-->", {"#comment", "html"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.html);
        const auto document = parse(row.html);
        std::vector<std::string> children;
        for (const auto& node : document.nodes) {
            // The document is always the first node and so has id n0. Its own parent is absent,
            // which compares unequal, so it does not count itself as a child.
            if (node.parentID == "n0") children.emplace_back(node.name);
        }
        EXPECT_EQ(children, row.documentChildren);
    }
}

TEST(StandardHTMLParser, NamesElementsAndAttributesAsTheTreeBuilderDoes) {
    const auto document = parse(
        "<DIV Class=a ID=b><Custom-Tag>x</Custom-Tag><my:widget/></DIV>"
        "<svg ViewBox='0 0 1 1' XLINK:HREF='#a' xml:lang=en><clippath/><foreignobject><P>p</P></foreignobject>"
        "<LinearGradient gradientunits=u /><feGaussianBlur stddeviation=2 /><unknown-Thing/></svg>"
        "<math definitionurl=d><mi>m</mi></math><image src=i>");
    struct Case {
        std::string name;
        std::vector<HTMLAttribute> attributes;
    };
    // SVG and MathML names get their standard mixed case, such as clipPath and definitionURL, from
    // lowercase input. A name outside those tables stays lowercase, so unknown-Thing becomes
    // unknown-thing. The HTML tag image is turned into img.
    const std::vector<Case> elements = {
        {"div", {{"class", "a"}, {"id", "b"}}},
        {"custom-tag", {}},
        {"my:widget", {}},
        {"svg", {{"viewBox", "0 0 1 1"}, {"xlink:href", "#a"}, {"xml:lang", "en"}}},
        {"clipPath", {}},
        {"foreignObject", {}},
        {"p", {}},
        {"linearGradient", {{"gradientUnits", "u"}}},
        {"feGaussianBlur", {{"stdDeviation", "2"}}},
        {"unknown-thing", {}},
        {"math", {{"definitionURL", "d"}}},
        {"mi", {}},
        {"img", {{"src", "i"}}},
    };
    std::vector<Case> actual;
    for (const auto& node : document.nodes) {
        if (node.kind != Kind::element) continue;
        // These three are inserted by the tree builder for this source, so they would only add
        // noise to the expected list.
        if (node.name == "html" || node.name == "head" || node.name == "body") continue;
        actual.push_back({std::string(node.name), ownedAttributes(node.attributes)});
    }
    // A fatal assertion, because the loop below indexes both lists by the same counter and would
    // read past the end of a shorter one.
    ASSERT_EQ(actual.size(), elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(actual[i].name, elements[i].name);
        EXPECT_EQ(actual[i].attributes, elements[i].attributes) << elements[i].name;
    }
}

TEST(StandardHTMLParser, KeepsTextAsParsedAndScriptsAsRawData) {
    const auto text = parse("<p>  a &amp; b&nbsp;\r\n\tc &#x1F600;&lt;</p>");
    // Spaces are neither trimmed nor collapsed, character references are decoded, and the CR LF
    // pair becomes a single line feed.
    EXPECT_EQ(nodeNamed(text, "#text").value, "  a & b\u00A0\n\tc \U0001F600<");

    // Holds an end tag, a start tag, a bare ampersand and a character reference, each of which
    // would change the tree or the text if script content were parsed like ordinary markup.
    const std::string script = "if (a < b && c) { x = \"</p><b>\"; } // &amp;\n";
    const auto scripted = parse("<body><script>" + script + "</script><style>p > a { }</style>");
    const auto& data = nodeNamed(scripted, "#data");
    EXPECT_EQ(data.kind, Kind::data);
    EXPECT_EQ(data.value, script);
    // The script follows an explicit body start tag, so it must stay in the body and not be moved
    // to the head.
    EXPECT_EQ(*nodeNamed(scripted, "script").parentID, nodeNamed(scripted, "body").id);
    // Occurrence 1 is the second data node, the content of the style element. The loop after it
    // confirms that neither script nor style content is also listed as text.
    EXPECT_EQ(nodeNamed(scripted, "#data", 1).value, "p > a { }");
    for (const auto& node : scripted.nodes) EXPECT_NE(node.kind, Kind::text) << node.id;
}

TEST(StandardHTMLParser, StripsAByteOrderMarkButKeepsTheSource) {
    // The three bytes are the UTF-8 byte order mark. If it reached the tree builder as a
    // character, it would count as text, open the body and take the title with it, so the parent
    // of the title shows whether it was removed.
    auto source = SourceCapture::fromHTML("\xEF\xBB\xBF<title>T</title><p>x");
    const auto document = StandardHTMLParser{}.parse(source, kDocumentURL);
    // The captured source is returned unchanged, mark included; only the parser's input leaves it
    // out.
    EXPECT_EQ(document.source, source);
    EXPECT_EQ(*nodeNamed(document, "title").parentID, nodeNamed(document, "head").id);
    EXPECT_EQ(nodeNamed(document, "#text").value, "T");
}

// Checks only that the output is valid UTF-8, not which characters come out. Some numbers do not
// fit in 32 bits: 4294967297 is 2^32 + 1 and would wrap to 1. Other sources end in the middle of a
// reference, in text, in an attribute value or straight after "&#".
TEST(StandardHTMLParser, KeepsTextValidOnOverlongAndTruncatedCharacterReferences) {
    const std::vector<std::string> sources = {
        "<p title='&#x80000000;z'>a&#xFFFFFFFF1;b&#99999999999;c&#4294967297;d</p>",
        "<p>&#x7FFFFFFFFFFFFFFFFFFFFFFFFFF;</p>",
        "<p>&no",
        "<p a='&notin",
        "&#",
        "<svg><text>&#x80000000;</text></svg>",
    };
    for (const auto& html : sources) {
        SCOPED_TRACE(html);
        const auto document = parse(html);
        for (const auto& node : document.nodes) {
            // An absent value is checked as an empty string, so the same loop can run over each
            // kind of node.
            EXPECT_TRUE(isValidUTF8(node.value.value_or(""))) << node.id;
            EXPECT_TRUE(isValidUTF8(node.serializedSVG.value_or(""))) << node.id;
            for (const auto& attribute : node.attributes) {
                EXPECT_TRUE(isValidUTF8(attribute.value)) << node.id;
            }
        }
    }
}

TEST(StandardHTMLParser, ParsesTheSameOnACallerWithASmallStack) {
    // Too little stack left for the parser library makes it run on a thread of its own.
    struct Job {
        std::string html;
        std::optional<ParsedDocument> document;
    } job{"<!DOCTYPE html><title>x</title><svg><g/></svg>" + std::string(2000, 'x') + "<div><p>deep", {}};
    // Asks for a stack of 192 KiB, 196,608 bytes, which is well below the usual default for a new
    // thread.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 192 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      // pthread_create takes a plain function pointer, so the lambda captures
                      // nothing and reaches the job through its argument.
                      auto* job = static_cast<Job*>(argument);
                      job->document = parse(job->html);
                      return nullptr;
                  },
                  &job),
              0);
    // The job is a local variable, so the thread must have ended before this function returns.
    // Joining also makes the document written by the thread visible to the checks that follow.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_TRUE(job.document.has_value());
    // The second parse runs on the test's own thread, so equal nodes mean that the caller's stack
    // size does not affect the result.
    EXPECT_EQ(job.document->nodes, parse(job.html).nodes);
    // The nodes are document, doctype, html, head, title and its text, body, svg, g, the
    // 2,000-character text, div, p and its text.
    EXPECT_EQ(job.document->nodes.size(), 13u);
}

// --- Limits ------------------------------------------------------------------------------------------------

// document, html, head and body, then `comments` comments and `depth` nested divs in the body.
std::string commentsThenNestedDivs(int comments, int depth) {
    std::string html = "<body>";
    for (int i = 0; i < comments; ++i) html += "<!---->";
    // The divs are left open, so each goes one level deeper than the last. The comments before
    // them are siblings in the body and add nodes without adding depth.
    for (int i = 0; i < depth; ++i) html += "<div>";
    return html;
}

TEST(StandardHTMLParser, AcceptsExactlyTheMaximumNumberOfNodes) {
    // Four fixed nodes plus 99,996 comments make 100,000. Ids start at n0, so the last is n99999,
    // and one more comment goes over the limit.
    const auto document = parse(commentsThenNestedDivs(99996, 0));
    ASSERT_EQ(document.nodes.size(), 100000u);
    EXPECT_EQ(document.nodes.back().id, "n99999");
    EXPECT_EQ(failure(commentsThenNestedDivs(99997, 0)), HTMLParserError::nodeLimitExceeded);
}

TEST(StandardHTMLParser, AcceptsExactlyTheMaximumDepth) {
    // The body is at depth 2, so 510 nested divs reach depth 512.
    const auto document = parse(commentsThenNestedDivs(0, 510));
    // The length of a child path is the depth of the node: the document has 0, html 1, body 2, and
    // the 510th div 512.
    EXPECT_EQ(document.nodes.back().childPath.size(), 512u);
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 511)), HTMLParserError::depthLimitExceeded);
    // More content after the node that is too deep does not change the error.
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 511) + "<p>text") , HTMLParserError::depthLimitExceeded);
}

// Fixes the order of the two tests for a single node: the node count is tested before the depth.
// Swapping them would turn the first expectation into depthLimitExceeded.
TEST(StandardHTMLParser, ReportsTheNodeLimitWhenOneNodeBreaksBoth) {
    // 4 + 99486 + 510 nodes come first; the div at depth 513 is then node n100000 and breaks both limits.
    EXPECT_EQ(failure(commentsThenNestedDivs(99486, 511)), HTMLParserError::nodeLimitExceeded);
    // One comment fewer and the deep div is n99999: only its depth is too much.
    EXPECT_EQ(failure(commentsThenNestedDivs(99485, 511)), HTMLParserError::depthLimitExceeded);
}

// A 30 KB page whose bold element, with 3,000 attributes, is reopened by each of 1,000 paragraphs.
TEST(StandardHTMLParser, FailsWhenReopenedElementsWouldCopyTooManyAttributes) {
    std::string html = "<p><b";
    // The names a0 to a2999 are all different, because a repeated attribute name in one tag is
    // dropped and would not add to the count.
    for (int i = 0; i < 3000; ++i) html += " a" + std::to_string(i);
    html += ">x</p>";
    std::string reopened = html;
    // The bold element is never closed, so it stays in the list of active formatting elements and
    // is recreated, attributes and all, when text appears in the next paragraph. A thousand
    // paragraphs would need about 3,000,000 attribute copies from a small source.
    for (int i = 0; i < 1000; ++i) reopened += "<p>x</p>";
    EXPECT_EQ(failure(reopened), HTMLParserError::attributeBudgetExceeded);
    // Reopened a few times, the same element is an ordinary page.
    for (int i = 0; i < 20; ++i) html += "<p>x</p>";
    // Occurrence 0 is the bold element as written, so occurrence 20 is the copy in the last of the
    // 20 added paragraphs. It must still carry all 3,000 attributes, which shows that nothing is
    // silently cut while the budget holds.
    EXPECT_EQ(nodeNamed(parse(html), "b", 20).attributes.size(), 3000u);
}

TEST(StandardHTMLParser, AcceptsExactlyTheMaximumSourceSize) {
    StandardHTMLParser parser;
    // The limit is lowered on this one parser object so that its edge can be tested with a tiny
    // source. The tag takes 3 bytes, so nine letters make exactly 12 and ten make 13.
    parser.maximumSourceBytes = 12;
    const auto source = [](std::string html) { return SourceCapture::fromHTML(std::move(html)); };
    EXPECT_EQ(parser.parse(source("<p>abcdefghi"), kDocumentURL).nodes.back().value, "abcdefghi");
    try {
        parser.parse(source("<p>abcdefghij"), kDocumentURL);
        // Reached only if the parse returns. Without it the test would pass when no exception is
        // thrown.
        ADD_FAILURE() << "13 bytes were parsed";
    } catch (const HTMLParserFailure& failure) {
        EXPECT_EQ(failure.error, HTMLParserError::documentTooLarge);
        // The text of the exception is the name of the error value, so logs and comparisons that
        // use it depend on that spelling.
        EXPECT_STREQ(failure.what(), "documentTooLarge");
    }
}

TEST(StandardHTMLParser, RejectsDocumentURLsThatAreNotHTTP) {
    // Covers two other schemes, a URL without a host, one without a scheme and an empty string.
    // The markup itself is valid, so only the URL can cause the failure.
    for (const std::string url : {"file:///tmp/page.html", "ftp://example.com/", "https:///path", "example.com",
                                  ""}) {
        EXPECT_EQ(failure("<!DOCTYPE html><title>ok</title>", url), HTMLParserError::invalidDocumentURL) << url;
    }
    // The scheme is matched without regard to case, and a host with no path is enough.
    EXPECT_EQ(failure("<title>ok</title>", "HTTP://Example.com"), std::nullopt);
}

// --- Base and diagnostics --------------------------------------------------------------------------------

TEST(StandardHTMLParser, ChoosesTheFirstBaseWithAnHref) {
    struct Case {
        std::string html;
        std::string documentURL;
        std::string effectiveBase;
    };
    // A base inside a template is skipped, and this still holds after a nested template has
    // closed, because the outer one is still open. A base without an href is passed over, but an
    // empty href counts as one: it resolves to the document URL without its fragment, and the
    // later base is ignored. White space around the href is trimmed.
    const std::vector<Case> cases = {
        {"<template><base href='https://t.example/'></template><base href='/b/'>", kDocumentURL,
         "https://example.com/b/"},
        {"<template><template></template><base href='https://t.example/'></template>", kDocumentURL, kDocumentURL},
        {"<base target=_top><base href='https://a.example/'><base href='https://b.example/'>", kDocumentURL,
         "https://a.example/"},
        {"<base href=''><base href='https://b.example/'>", "https://example.com/page?q#frag",
         "https://example.com/page?q"},
        {"<base HREF=' https://c.example/x/ '>", kDocumentURL, "https://c.example/x/"},
        {"<p>no base</p>", kDocumentURL, kDocumentURL},
        // Chosen by name: a base element in svg content counts too.
        {"<svg><base href='https://s.example/'></base></svg>", kDocumentURL, "https://s.example/"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.html);
        const auto document = parse(row.html, row.documentURL);
        EXPECT_EQ(document.urlResolver.effectiveBaseURL(), row.effectiveBase);
        EXPECT_FALSE(document.urlResolver.baseWasRejected());
        // Only the three standing diagnostics are expected: neither passing over a base nor using
        // one adds a message.
        EXPECT_EQ(document.diagnostics.size(), 3u);
    }
}

TEST(StandardHTMLParser, ReportsARejectedBaseWithItsElement) {
    // The second base would be usable, but it is not tried. Once the first href is refused, the
    // document URL is used instead.
    const auto document = parse("<head><base href='javascript:alert(1)'><base href='https://ok.example/'>");
    EXPECT_TRUE(document.urlResolver.baseWasRejected());
    EXPECT_EQ(document.urlResolver.effectiveBaseURL(), kDocumentURL);
    const auto& base = nodeNamed(document, "base");
    // A fatal assertion, so that the index 3 below is known to exist.
    ASSERT_EQ(codes(document).size(), 4u);
    // The evidence points at the base element by id and path: html, head and base are each a first
    // child, giving {0, 0, 0}. The nodes before it are the document, html and head, which makes it
    // n3.
    EXPECT_EQ(document.diagnostics[3],
              (Diagnostic{"url.base-rejected", Diagnostic::Severity::warning,
                          "First base href is unusable for HTTP resolution; final document URL used.",
                          {EvidenceReference::dom(std::string(base.id), {0, 0, 0})}}));
    EXPECT_EQ(base.id, "n3");
}

TEST(StandardHTMLParser, ReportsATruncatedSourceLast) {
    const auto document = parse("<base href='ftp://x/'><p>cut he", kDocumentURL, SourceCapture::Completeness::truncated);
    // The fixed diagnostics come first, then the one about the base, then truncation. Callers that
    // read by position depend on this order.
    EXPECT_EQ(codes(document),
              (std::vector<std::string>{"html.recovered-dom", "html.source-locations-unavailable",
                                        "html.recovery-diagnostics-unavailable", "url.base-rejected",
                                        "source.truncated"}));
    EXPECT_EQ(document.diagnostics.back(),
              (Diagnostic{"source.truncated", Diagnostic::Severity::warning,
                          "Input source is truncated; missing markup cannot establish absence.",
                          {EvidenceReference::document()}}));
    // The same helper with a complete source leaves only the three standing diagnostics.
    EXPECT_EQ(codes(parse("<p>whole</p>")).size(), 3u);
}

// --- SVG markup --------------------------------------------------------------------------------------------

TEST(StandardHTMLParser, SerializesOutermostSVGsAsNamespacedXML) {
    struct Case {
        std::string html;
        std::vector<std::string> markup;  // of each outermost svg, in order
    };
    // The source's own xmlns attributes are not copied. The SVG namespace is written once, and the
    // xlink one only where an xlink attribute is used. HTML inside foreignObject declares its
    // namespace on the outermost HTML element only. XML forbids a double hyphen in a comment, so
    // "a--b-" becomes "a- -b- ". Characters not allowed in a name become underscores, a leading
    // digit gets one in front, and control characters become U+FFFD. Quotes are escaped in
    // attributes but not in text.
    std::vector<Case> cases = {
        {"<svg viewbox='0 0 10 10'><clippath id=c><rect/></clippath>"
         "<use xlink:href='#c' title='a \"q\" &amp; <b>'/><text>1 &lt; 2 &amp; \"3\" &#xE9;</text></svg>",
         {"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "viewBox=\"0 0 10 10\"><clipPath id=\"c\"><rect/></clipPath>"
          "<use xlink:href=\"#c\" title=\"a &quot;q&quot; &amp; &lt;b&gt;\"/><text>1 &lt; 2 &amp; \"3\" \u00E9</text>"
          "</svg>"}},
        {"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
         "<a xlink:href=/x>t</a></svg>",
         {"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
          "<a xlink:href=\"/x\">t</a></svg>"}},
        {"<svg><lineargradient gradientunits=u /><!--a--b---></svg><p><SVG><desc>d</desc></SVG>",
         {"<svg xmlns=\"http://www.w3.org/2000/svg\"><linearGradient gradientUnits=\"u\"/><!--a- -b- --></svg>",
          "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>d</desc></svg>"}},
        {"<svg><foreignObject><div class=x>hi<br></div></foreignObject><style>a>b{}</style></svg>",
         {"<svg xmlns=\"http://www.w3.org/2000/svg\"><foreignObject>"
          "<div xmlns=\"http://www.w3.org/1999/xhtml\" class=\"x\">hi<br/></div></foreignObject>"
          "<style>a&gt;b{}</style></svg>"}},
        {"<svg xmlns=wrong xmlns:xlink='' xmlns:foo=bar foo:bar=1 a<b=2 1x=3><p:q r='&#1;'>\x0B</p:q></svg>",
         {"<svg xmlns=\"http://www.w3.org/2000/svg\" foo_bar=\"1\" a_b=\"2\" _1x=\"3\">"
          "<p_q r=\"\xEF\xBF\xBD\">\xEF\xBF\xBD</p_q></svg>"}},
    };
    // Names that meet once repaired keep their first value, in a short start tag and in one with many names.
    std::string manyNames = "<svg a<b=1 a_b=2";
    std::string manyNamesMarkup = "<svg xmlns=\"http://www.w3.org/2000/svg\" a_b=\"1\"";
    for (int i = 0; i < 20; ++i) {
        manyNames += " n" + std::to_string(i) + "=" + std::to_string(i);
        manyNamesMarkup += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    // Here c<d and c'd both become c_d, so the value 3 is kept and 4 is dropped, just as a<b and
    // a_b kept 1 above. The second n3 repeats a name already in the tag and is dropped too,
    // leaving n3 with its value 3.
    manyNames += " c<d=3 c'd=4 n3=x></svg>";
    manyNamesMarkup += " c_d=\"3\"/>";
    cases.push_back({manyNames, {manyNamesMarkup}});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.html);
        const auto document = parse(row.html);
        std::vector<std::string> markup;
        for (const auto& node : document.nodes) {
            // Collects markup from any node that has it, so markup on a nested svg or on another
            // element would lengthen the list and fail the comparison.
            if (node.serializedSVG) markup.emplace_back(*node.serializedSVG);
        }
        EXPECT_EQ(markup, row.markup);
    }
}

// Paragraphs full of inline links, as long articles have them: about 90,000 nodes.
std::string longLinkedArticle() {
    std::string html = "<!doctype html><title>Article</title><main>";
    // Each round adds 15 nodes: four elements, two of them links with different targets, the p
    // itself and the texts between and after them. That gives 90,000 nodes plus eight for the rest
    // of the page, which stays under the limit of 100,000, so size alone does not end the parse.
    for (int i = 0; i < 6000; ++i) {
        html += "<p>Paragraph " + std::to_string(i) + " reads <a href=\"/a/" + std::to_string(i) +
                "\">a link</a>, then <em>more</em> text and <a href=\"/b\">another</a> with <b>bold</b> words.</p>\n";
    }
    return html + "</main>";
}

// Each way into the parse gives nothing but CancellationError once its stop is requested, and the same result as
// a parse without a token while it is not.
TEST(StandardHTMLParser, StopTokenEndsEveryWayIntoTheParse) {
    const auto source = SourceCapture::fromHTML("<title>T</title><p>One <a href=/x>link</a></p>");
    const ResponseProvenance provenance(ResponseProvenance::Origin::http, kDocumentURL, kDocumentURL, Timestamp{},
                                        RequestProfile{"Test", "", {}}, 200, {}, {}, std::nullopt);
    // Each entry point returns a different type, so a row reduces its result to a count that can
    // be compared between two runs.
    struct Case {
        const char* work;
        std::function<std::size_t(const std::stop_token&)> run;  // the number of nodes or blocks it gave
    };
    const Case cases[] = {
        {"the tree builder",
         [&](const std::stop_token& stop) {
             // The source gives ten nodes, well within these limits, so only the stop token can
             // end this parse early.
             return HTMLParser::parse(source.decodedHTML, 100, 10, stop).nodesInTree();
         }},
        {"the standard parser",
         [&](const std::stop_token& stop) {
             return StandardHTMLParser().parse(source, kDocumentURL, stop).nodes.size();
         }},
        {"the analysis", [&](const std::stop_token& stop) {
             return SnapshotAnalyzer().analyze(source, provenance, stop).blocks.size();
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.work);
        std::stop_source running;
        // A default-made token has no stop state and can never be stopped. The other token has a
        // source that has not been asked to stop, so equal counts show that merely watching a
        // token changes nothing.
        EXPECT_EQ(row.run(running.get_token()), row.run({}));
        std::stop_source stopped;
        // The stop is requested before the call starts, so this row covers only work that is
        // cancelled from the outset. A stop during the work has its own test.
        stopped.request_stop();
        EXPECT_THROW(row.run(stopped.get_token()), CancellationError);
    }
}

// A stop requested partway through the parse of a large page ends that parse: it throws rather than hand back the
// part of the tree built so far.
TEST(StandardHTMLParser, StopDuringTheParseGivesNoDocument) {
    const auto source = SourceCapture::fromHTML(longLinkedArticle());
    // This local function hides the helper of the same name, since it has to pass on the token
    // that runStoppingPartway supplies.
    const auto parse = [&](const std::stop_token& stop) {
        return StandardHTMLParser().parse(source, kDocumentURL, stop).nodes.size();
    };
    std::optional<std::size_t> nodes;
    // The assignment happens only if the call returns. An exception leaves nodes empty, so the
    // check after it would show the count if a document had been handed back.
    EXPECT_THROW(nodes = testing::runStoppingPartway(parse), CancellationError);
    EXPECT_EQ(nodes, std::nullopt);
}

}  // namespace StandardHTMLParserTests
}  // namespace quiverbed
