/*
 * Compares two ways from HTML to a list of ParsedNode: HTMLParser::parse followed by parsedNodes,
 * and StandardHTMLParser. The helpers convert and adapterNodes run one way each on the same
 * string. The first tests expect equal lists for hand-written fixtures and generated pages, and
 * the next records inputs where the two differ, with both results spelled out. The last tests look
 * at the conversion alone, at its names and its limits.
 */
#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/StandardHTMLParser.h"
#include "bench/SyntheticPages.h"

namespace quiverbed {
namespace {

// Only StandardHTMLParser needs a document URL; the conversion works from the markup alone.
constexpr const char* kDocumentURL = "https://example.com/page";

// The same two limits go to the parser and to the conversion. The defaults are those of
// StandardHTMLParser, so the two ways are compared under equal limits.
std::vector<ParsedNode> convert(const std::string& html, std::int64_t maximumNodes = StandardHTMLParser::kMaximumNodes,
                                std::int64_t maximumDepth = StandardHTMLParser::kMaximumDepth) {
    return parsedNodes(HTMLParser::parse(html, maximumNodes, maximumDepth), maximumNodes, maximumDepth);
}

// Takes only the nodes. Diagnostics and the base URL have no counterpart in the conversion and are
// not compared.
std::vector<ParsedNode> adapterNodes(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), kDocumentURL).nodes;
}

// The page has 4 + comments + depth nodes, counting document, html, head and body. The deepest div
// is at depth 2 + depth, because the body is at depth 2.
std::string commentsThenNestedDivs(int comments, int depth) {
    std::string html = "<body>";
    for (int i = 0; i < comments; ++i) html += "<!---->";
    for (int i = 0; i < depth; ++i) html += "<div>";
    return html;
}

// The result refers into the list passed in, so a list made on the spot may be used only within
// the same expression. The count of occurrences starts at zero.
const ParsedNode& nodeNamed(const std::vector<ParsedNode>& nodes, const std::string& name, int occurrence = 0) {
    for (const auto& node : nodes) {
        if (node.name == name && occurrence-- == 0) return node;
    }
    throw std::runtime_error("no node named " + name);
}

// The parser adapter's own fixtures: for each, our parser lists exactly the nodes gumbo's adapter lists.
TEST(HTMLDocumentTreeConversion, ListsTheAdapterFixturesAsTheGumboAdapterDoes) {
    // Only inputs on which the two agree belong here. Numeric references that are too large and
    // control characters in text are left out, since the test of differences covers them. The last
    // two sources sit exactly on the limits: 4 + 99,996 makes 100,000 nodes, and 510 divs reach
    // depth 512.
    const std::vector<std::string> sources = {
        "<!-- lead -->\n<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n"
        "<script type=\"application/ld+json\">{\"@type\":\"Thing\"}</script>\n</head>\n<body>\n"
        "<template><base href=\"/ignored/\"></template>\n"
        "<svg viewBox=\"0 0 2 2\"><g><SVG></SVG></g></svg>\n"
        "<X-Widget Data-A=\"1\">w</X-Widget>\n</body>\n</html>\n",
        "",
        "<!DOCTYPE html><p>",
        "<!--a--> <!--b-->\n<!doctype html><!--c--><html><!--d-->",
        "<!DOCTYPE html><!--a--><p></p></html><!--z-->",
        "<?xml version=\"1.0\"?><!DOCTYPE html>",
        "<!--a-->x<!DOCTYPE html>",
        "<p><!DOCTYPE html>",
        "<!--<!DOCTYPE html>-->",
        "<DIV Class=a ID=b><Custom-Tag>x</Custom-Tag><my:widget/></DIV>"
        "<svg ViewBox='0 0 1 1' XLINK:HREF='#a' xml:lang=en><clippath/><foreignobject><P>p</P></foreignobject>"
        "<LinearGradient gradientunits=u /><feGaussianBlur stddeviation=2 /><unknown-Thing/></svg>"
        "<math definitionurl=d><mi>m</mi></math><image src=i>",
        "<p>  a &amp; b&nbsp;\r\n\tc &#x1F600;&lt;</p>",
        "<body><script>if (a < b && c) { x = \"</p><b>\"; } // &amp;\n</script><style>p > a { }</style>",
        "\xEF\xBB\xBF<title>T</title><p>x",
        "<p>&no",
        "<p a='&notin",
        "&#",
        "<!DOCTYPE html><title>x</title><svg><g/></svg>" + std::string(2000, 'x') + "<div><p>deep",
        "<template><base href='https://t.example/'></template><base href='/b/'>",
        "<template><template></template><base href='https://t.example/'></template>",
        "<base target=_top><base href='https://a.example/'><base href='https://b.example/'>",
        "<base href=''><base href='https://b.example/'>",
        "<base HREF=' https://c.example/x/ '>",
        "<head><base href='javascript:alert(1)'><base href='https://ok.example/'>",
        "<base href='ftp://x/'><p>cut he",
        "<svg viewbox='0 0 10 10'><clippath id=c><rect/></clippath>"
        "<use xlink:href='#c' title='a \"q\" &amp; <b>'/><text>1 &lt; 2 &amp; \"3\" &#xE9;</text></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<a xlink:href=/x>t</a></svg>",
        "<svg><lineargradient gradientunits=u /><!--a--b---></svg><p><SVG><desc>d</desc></SVG>",
        "<svg><foreignObject><div class=x>hi<br></div></foreignObject><style>a>b{}</style></svg>",
        "<svg xmlns=wrong xmlns:xlink='' xmlns:foo=bar foo:bar=1 a<b=2 1x=3><p:q r='&#1;'></p:q></svg>",
        commentsThenNestedDivs(99996, 0),
        commentsThenNestedDivs(0, 510),
    };
    for (const auto& html : sources) {
        // The source with 99,996 comments is about 700,000 characters long, so the trace shows
        // only the start of each.
        SCOPED_TRACE(html.substr(0, 200));
        EXPECT_EQ(convert(html), adapterNodes(html));
    }
}

TEST(HTMLDocumentTreeConversion, ListsSyntheticPagesAsTheGumboAdapterDoes) {
    // Two sizes and two seeds give four pages. The page is built once and handed to both ways, so
    // a difference can come only from the parsing, and the trace names the size and seed needed to
    // build it again.
    for (std::size_t bytes : {std::size_t{20 * 1024}, std::size_t{300 * 1024}}) {
        for (std::uint64_t seed : {1, 2}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, seed " + std::to_string(seed));
            const std::string page = bench::syntheticPage(bytes, seed);
            EXPECT_EQ(convert(page), adapterNodes(page));
        }
    }
}

// Where the two disagree, gumbo 0.10.1 is wrong: it overflows on numeric references beyond U+10FFFF (the
// standard makes them U+FFFD; gumbo drops them, wraps them or swallows the markup after them), replaces
// control characters in text, which the standard keeps, and leaves text moved out of a table in separate
// nodes where the standard appends it to the text already before the table.
TEST(HTMLDocumentTreeConversion, FollowsTheStandardWhereTheGumboAdapterDoesNot) {
    struct Case {
        std::string html;
        std::string node;
        std::string standard;  // our value
        std::string gumbo;     // the adapter's value today
    };
    // In the first row, 4294967297 is 2^32 + 1: the standard value is U+FFFD, while the other way
    // wraps it to the character with code 1. Some literals are split after a hex escape because
    // the escape takes in every hex digit that follows: "\x01d" would be read as one character.
    const std::vector<Case> cases = {
        {"<p>a&#xFFFFFFFF1;b&#99999999999;c&#4294967297;d</p>", "#text", "a\uFFFDb\uFFFDc\uFFFDd",
         "a\uFFFDb\uFFFDc\x01" "d"},
        {"<p>&#x7FFFFFFFFFFFFFFFFFFFFFFFFFF;</p>", "#text", "\uFFFD", "&/p>"},
        {"<svg><text>&#x80000000;</text></svg>", "#text", "\uFFFD", ""},
        {"<p>a\x0B" "b</p>", "#text", "a\x0B" "b", "a\uFFFD" "b"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(nodeNamed(convert(row.html), row.node).value, row.standard);
        // The differing value is pinned as well, so this test also fails when StandardHTMLParser
        // starts to give another result, and the row must then be looked at again.
        EXPECT_EQ(nodeNamed(adapterNodes(row.html), row.node).value, row.gumbo);
    }
    auto texts = [](const std::vector<ParsedNode>& nodes) {
        std::vector<std::string> values;
        for (const auto& node : nodes) {
            if (node.kind == ParsedNode::Kind::text) values.push_back(*node.value);
        }
        return values;
    };
    // None of the three letters may stand where it is written, directly in a table or a row, so
    // each is moved in front of the table. They arrive one after another, which is why the
    // conversion joins them into one text node.
    const std::string fostered = "<table>x<tr>y<tr>z</table>";
    EXPECT_EQ(texts(convert(fostered)), (std::vector<std::string>{"xyz"}));
    EXPECT_EQ(texts(adapterNodes(fostered)), (std::vector<std::string>{"x", "y", "z"}));
    // The same kind of oversized reference in an attribute value: one way keeps the z after a
    // replacement character, the other ends up with an empty value.
    const std::string attribute = "<p title='&#x80000000;z'>";
    EXPECT_EQ(nodeNamed(convert(attribute), "p").attributeValue("title"), "\uFFFDz");
    EXPECT_EQ(nodeNamed(adapterNodes(attribute), "p").attributeValue("title"), "");
}

TEST(HTMLDocumentTreeConversion, NamesNodesAsTheAdapterDoes) {
    const auto nodes = convert(
        "<!DOCTYPE html><!--c--><template><p>t</p></template><script>a<b</script>"
        "<svg><style>s</style><script>x</script><a xlink:href=h xmlns:xlink=x></a></svg>");
    std::vector<std::string> names;
    for (const auto& node : nodes) names.push_back(node.name);
    // The doctype and the comment come before html, as in the source. Content of style and script
    // is named #data inside svg too, not only in HTML.
    EXPECT_EQ(names, (std::vector<std::string>{"#document", "#doctype", "#comment", "html", "head", "template", "p",
                                               "#text", "script", "#data", "body", "svg", "style", "#data", "script",
                                               "#data", "a"}));
    EXPECT_EQ(nodeNamed(nodes, "#doctype").kind, ParsedNode::Kind::other);
    EXPECT_FALSE(nodeNamed(nodes, "#comment").value.has_value());
    // Template contents are the template's children.
    EXPECT_EQ(nodeNamed(nodes, "p").parentID, nodeNamed(nodes, "template").id);
    EXPECT_EQ(nodeNamed(nodes, "#data").value, "a<b");
    // Attributes keep their source order and their prefixes. The xmlns:xlink declaration stays in
    // the node's attributes here.
    EXPECT_EQ(nodeNamed(nodes, "a").attributes,
              (std::vector<HTMLAttribute>{{"xlink:href", "h"}, {"xmlns:xlink", "x"}}));
    EXPECT_TRUE(nodeNamed(nodes, "svg").serializedSVG.has_value());
}

TEST(HTMLDocumentTreeConversion, TestsBothLimitsAsTheAdapterDoes) {
    auto failure = [](const std::string& html, std::int64_t maximumNodes, std::int64_t maximumDepth)
        -> std::optional<HTMLParserError> {
        // The tree is parsed with far wider limits, so that any limit error comes from
        // parsedNodes. The parse stands outside the try block, so a failure in it would end the
        // test instead of passing as the expected error.
        const auto tree = HTMLParser::parse(html, 1'000'000, 100'000);
        try {
            parsedNodes(tree, maximumNodes, maximumDepth);
        } catch (const HTMLParserFailure& failure) {
            return failure.error;
        }
        return std::nullopt;
    };
    // With 96 comments the page has exactly 100 nodes, and 97 make 101. Likewise 10 divs reach
    // depth 12 and 11 reach 13.
    EXPECT_EQ(failure(commentsThenNestedDivs(96, 0), 100, 512), std::nullopt);
    EXPECT_EQ(failure(commentsThenNestedDivs(97, 0), 100, 512), HTMLParserError::nodeLimitExceeded);
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 10), 100, 12), std::nullopt);
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 11), 100, 12), HTMLParserError::depthLimitExceeded);
    // The ninth div is node n12, the thirteenth node, at depth 11. It is the first to break either
    // limit and breaks both, and the node limit is the one reported.
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 20), 12, 10), HTMLParserError::nodeLimitExceeded);
}

}  // namespace
}  // namespace quiverbed
