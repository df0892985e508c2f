/*
 * Checks how a parsed HTML tree becomes a flat list of nodes with ids, names, values, attributes
 * and recorded positions. The tests run small pages through the parser, convert the tree, then
 * look nodes up by name or compare whole lists. The conversion works under three limits: node
 * count, depth, and a byte budget for attribute copies. The tests of those limits place input
 * exactly on the limit and one step past it, and expect a HTMLParserFailure that carries the
 * matching error code. They parse before entering the try block, so a failure caught there comes
 * from the conversion.
 */
#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace HTMLDocumentTreeConversionTests {

// The tree is a temporary here, so parsedNodes is given it outright; a test that needs to lend a
// tree keeps it in a named constant and calls parsedNodes itself.
ParsedNodeList convert(const std::string& html, std::int64_t maximumNodes = StandardHTMLParser::kMaximumNodes,
                                std::int64_t maximumDepth = StandardHTMLParser::kMaximumDepth) {
    return parsedNodes(HTMLParser::parse(html, maximumNodes, maximumDepth), maximumNodes, maximumDepth,
                       attributeCopyBudget(html.size()));
}

// The document, html, head and body exist whatever the counts, so a page has 4 + comments + depth
// nodes. The divs are left open, which makes each one the child of the div before it.
std::string commentsThenNestedDivs(int comments, int depth) {
    std::string html = "<body>";
    for (int i = 0; i < comments; ++i) html += "<!---->";
    for (int i = 0; i < depth; ++i) html += "<div>";
    return html;
}

// Returns a reference into the caller's vector, so the list must outlive its use. Passing the
// nodes of a temporary list works only within that same full expression.
const ParsedNode& nodeNamed(const std::vector<ParsedNode>& nodes, const std::string& name, int occurrence = 0) {
    for (const auto& node : nodes) {
        // The right side of && runs only on a name match, so occurrence counts matches from zero:
        // with 2, two matching nodes are passed over and the third is returned.
        if (node.name == name && occurrence-- == 0) return node;
    }
    throw std::runtime_error("no node named " + name);
}

// Numeric references beyond U+10FFFF become U+FFFD, control characters in text are kept, and text moved out
// of a table joins the text already before the table: places where parsers often go wrong.
TEST(HTMLDocumentTreeConversion, KeepsOverlongReferencesControlCharactersAndFosteredTextAsTheStandardSays) {
    struct Case {
        std::string html;
        std::string node;
        std::string value;
    };
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, while 0x80000000 would turn negative
    // in a signed 32-bit integer. The last row splits its literal because \x takes in all hex
    // digits that follow, and b is one.
    const std::vector<Case> cases = {
        {"<p>a&#xFFFFFFFF1;b&#99999999999;c&#4294967297;d</p>", "#text", "a\uFFFDb\uFFFDc\uFFFDd"},
        {"<p>&#x7FFFFFFFFFFFFFFFFFFFFFFFFFF;</p>", "#text", "\uFFFD"},
        {"<svg><text>&#x80000000;</text></svg>", "#text", "\uFFFD"},
        {"<p>a\x0B" "b</p>", "#text", "a\x0B" "b"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(nodeNamed(convert(row.html).nodes, row.node).value, row.value);
    }
    auto texts = [](const std::vector<ParsedNode>& nodes) {
        std::vector<std::string> values;
        for (const auto& node : nodes) {
            // The value is optional and gets dereferenced, so the kind has to be tested first.
            if (node.kind == ParsedNode::Kind::text) values.emplace_back(*node.value);
        }
        return values;
    };
    // Text may not stand directly in a table or a row, so x, y and z each move in front of the
    // table. They must end up as one node, not three.
    const std::string fostered = "<table>x<tr>y<tr>z</table>";
    EXPECT_EQ(texts(convert(fostered).nodes), (std::vector<std::string>{"xyz"}));
    const std::string attribute = "<p title='&#x80000000;z'>";
    EXPECT_EQ(nodeNamed(convert(attribute).nodes, "p").attributeValue("title"), "\uFFFDz");
}

TEST(HTMLDocumentTreeConversion, NamesNodesAsTheAdapterDoes) {
    const auto list = convert(
        "<!DOCTYPE html><!--c--><template><p>t</p></template><script>a<b</script>"
        "<svg><style>s</style><script>x</script><a xlink:href=h xmlns:xlink=x></a></svg>");
    const auto& nodes = list.nodes;
    std::vector<std::string> names;
    for (const auto& node : nodes) names.emplace_back(node.name);
    // The head and body are implied: template and script land in the head, and svg opens the body.
    // Text in script and style is named #data, inside svg too, while the paragraph's text is
    // #text.
    EXPECT_EQ(names, (std::vector<std::string>{"#document", "#doctype", "#comment", "html", "head", "template", "p",
                                               "#text", "script", "#data", "body", "svg", "style", "#data", "script",
                                               "#data", "a"}));
    EXPECT_EQ(nodeNamed(nodes, "#doctype").kind, ParsedNode::Kind::other);
    EXPECT_FALSE(nodeNamed(nodes, "#comment").value.has_value());
    // Template contents are the template's children.
    EXPECT_EQ(nodeNamed(nodes, "p").parentID, nodeNamed(nodes, "template").id);
    EXPECT_EQ(nodeNamed(nodes, "#data").value, "a<b");
    // Inside svg the HTML standard gives these attributes a namespace and a prefix; the listed
    // name must still be the full one, colon included.
    EXPECT_EQ(ownedAttributes(nodeNamed(nodes, "a").attributes),
              (std::vector<HTMLAttribute>{{"xlink:href", "h"}, {"xmlns:xlink", "x"}}));
    EXPECT_TRUE(nodeNamed(nodes, "svg").serializedSVG.has_value());
}

// The walk records the structure as it lists the nodes; it must be what the ids and names say.
TEST(HTMLDocumentTreeConversion, PositionsFromTheWalkMatchThoseDerivedFromTheIDs) {
    // The pages cover shapes where the tree differs from the source order or nesting: an empty
    // input, nested templates, template elements in svg and math, text moved out of a table,
    // misnested formatting elements and a frameset in place of a body.
    const std::vector<std::string> pages = {
        "",
        "<p>a<b>b</b></p><!--c-->",
        "<template><i>x</i><template><u>y</u></template></template><span>c</span><TEMPLATE>z</TEMPLATE>",
        "<svg><template><p>x</p></template><a xlink:href=h></a></svg><math><template>m</template></math>",
        "<table>x<tr>y<tr>z</table><b><i></b></i><p><b><i><p></b></i>x",
        "<frameset><frame></frameset><noframes>n</noframes>",
        commentsThenNestedDivs(3, 40),
    };
    for (const auto& html : pages) {
        SCOPED_TRACE(html);
        const auto list = parsedNodes(HTMLParser::parse(html, 1000, 100), 1000, 100, attributeCopyBudget(html.size()));
        EXPECT_EQ(list.positions, ParsedNodePositions(list.nodes));
    }
}

TEST(HTMLDocumentTreeConversion, TestsBothLimitsAsTheAdapterDoes) {
    auto failure = [](const std::string& html, std::int64_t maximumNodes, std::int64_t maximumDepth)
        -> std::optional<HTMLParserError> {
        // The parser's limits are far above those under test, so the tree is complete when the
        // conversion counts it.
        const auto tree = HTMLParser::parse(html, 1'000'000, 100'000);
        try {
            parsedNodes(tree, maximumNodes, maximumDepth, attributeCopyBudget(html.size()));
        } catch (const HTMLParserFailure& failure) {
            return failure.error;
        }
        return std::nullopt;
    };
    // 96 comments and the four nodes that are always there make exactly 100, which is allowed; the
    // 97th comment makes 101.
    EXPECT_EQ(failure(commentsThenNestedDivs(96, 0), 100, 512), std::nullopt);
    EXPECT_EQ(failure(commentsThenNestedDivs(97, 0), 100, 512), HTMLParserError::nodeLimitExceeded);
    // html and body take two levels, so ten divs reach depth 12 and the eleventh reaches 13.
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 10), 100, 12), std::nullopt);
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 11), 100, 12), HTMLParserError::depthLimitExceeded);
    // The eighth div is node 12 at depth 10, still within both limits. The ninth is node 13 at
    // depth 11 and breaks both at once, so this fixes which error wins.
    EXPECT_EQ(failure(commentsThenNestedDivs(0, 20), 12, 10), HTMLParserError::nodeLimitExceeded);
}

// The list views the tree's texts: a tree handed over leaves them to the list, a lent one is copied, and either
// way the list reads the same once the tree is gone. Ids are shared between lists; a block of them ends at 4096.
TEST(HTMLDocumentTreeConversion, TheListKeepsItsTextsOnceTheTreeIsGone) {
    std::string html = "<svg><a xlink:href='#x'>s</a></svg>";
    for (int i = 0; i < 2100; ++i) html += "<p title='t" + std::to_string(i) + "'>text " + std::to_string(i);
    // The tree dies when the lambda returns, so reading this list later shows whether it still
    // depends on the tree.
    const auto lent = [&] {
        const auto tree = HTMLParser::parse(html, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth);
        return parsedNodes(tree, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth,
                           attributeCopyBudget(html.size()));
    }();
    const auto handedOver = convert(html);
    // 2100 paragraphs with a text each give 4200 nodes; the svg part adds three and the document,
    // html, head and body four more. That is past 4096, so the ids run over a block's end.
    ASSERT_GT(handedOver.nodes.size(), 4200u);
    EXPECT_EQ(lent.nodes, handedOver.nodes);
    for (std::size_t i = 0; i < handedOver.nodes.size(); ++i) {
        const ParsedNode& node = handedOver.nodes[i];
        ASSERT_EQ(node.id, "n" + std::to_string(i));
        if (i > 0) {
            EXPECT_EQ(node.parentID, handedOver.nodes[handedOver.positions.parent(i)].id);
        }
    }
    const ParsedNode& last = nodeNamed(handedOver.nodes, "p", 2099);
    EXPECT_EQ(last.attributeValue("title"), "t2099");
    // Occurrence 0 is the link's text "s", so paragraph 2099 owns occurrence 2100.
    EXPECT_EQ(nodeNamed(handedOver.nodes, "#text", 2100).value, "text 2099");
    EXPECT_EQ(nodeNamed(handedOver.nodes, "a").attributes[0].name, "xlink:href");
    // The source declares neither namespace; the serialized form has to add both, since it must
    // stand on its own as XML.
    EXPECT_EQ(nodeNamed(handedOver.nodes, "svg").serializedSVG,
              R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
              R"(<a xlink:href="#x">s</a></svg>)");
}

// Every paragraph after the first reopens the bold element, and each copy lists all its attributes.
TEST(HTMLDocumentTreeConversion, CountsReopenedAttributesAgainstTheBudget) {
    std::string html = "<p><b";
    for (int i = 0; i < 100; ++i) html += " a" + std::to_string(i);
    html += ">x</p>";
    for (int i = 0; i < 50; ++i) html += "<p>x</p>";
    const auto tree = HTMLParser::parse(html, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth);
    // Each copy lists 100 attribute records; the names and values are viewed where the tree keeps them.
    const std::size_t perElement = 100 * sizeof(ParsedAttribute);
    // One original and 50 reopened copies give 51 elements, or 5100 records. The budget is
    // inclusive: exactly this many bytes pass and one fewer fails.
    const std::size_t exact = 51 * perElement;

    const auto list = parsedNodes(tree, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth, exact);
    std::size_t bold = 0;
    for (const auto& node : list.nodes) {
        if (node.name != "b") continue;
        ++bold;
        EXPECT_EQ(node.attributes.size(), 100u);
    }
    EXPECT_EQ(bold, 51u);
    try {
        parsedNodes(tree, StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth, exact - 1);
        ADD_FAILURE() << "one byte under the copies fits";
    } catch (const HTMLParserFailure& failure) {
        EXPECT_EQ(failure.error, HTMLParserError::attributeBudgetExceeded);
    }
}

}  // namespace HTMLDocumentTreeConversionTests
}  // namespace quiverbed
