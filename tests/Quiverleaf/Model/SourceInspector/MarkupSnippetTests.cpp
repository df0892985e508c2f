/*
 * Checks the markup that is rebuilt from parsed nodes for display, including the two limits that
 * keep it short: 240 nodes and 16,000 characters. Most cases parse a small page, pick one node by
 * its id attribute or its text, and compare the complete snippet, so quoting, escaping and closing
 * tags are all fixed exactly. The last test builds its nodes by hand to reach states that ordinary
 * parsing does not readily give. The markers for cut snippets are taken from the header under
 * test, so their wording can change without touching the cases.
 */
#include "Quiverleaf/Model/SourceInspector/MarkupSnippet.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace MarkupSnippetTests {

using quiverbed::ParsedDocument;
using quiverbed::ParsedNode;
using testing::AnalysedPage;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Takes the parser's node id, not the id attribute; callers translate one to the other first. The
// reference points into the document, which must outlive it, and an unknown id throws so that the
// test stops there.
const ParsedNode& nodeWithID(const ParsedDocument& document, const std::string& id) {
    for (const auto& node : document.nodes) {
        if (node.id == id) return node;
    }
    throw std::runtime_error("no node " + id);
}

struct ElementCase {
    const char* name;
    std::string html;
    std::string elementID;  // the id attribute of the node whose snippet is taken
    std::string expected;
};

class ElementSnippet : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementSnippet, IsRebuiltFromTheParsedTree) {
    const AnalysedPage page(GetParam().html);
    const auto& node = nodeWithID(page.document, page.nodeID(GetParam().elementID));
    EXPECT_EQ(markupSnippet(node, page.document), GetParam().expected);
}

const std::string kMarker(kSnippetNodeLimitMarker);

// Values are decoded by the parser and escaped again on the way out, so &amp; survives the round
// trip, single quotes around a value become double ones, and quotes inside it become &quot;. An
// attribute without a value is written with an empty one. In the last case the root is one node
// and the 119 pairs of b and its text are 238 more, which makes the p the 240th; its first child
// would be the 241st, so the marker stands there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementSnippet,
    ::testing::Values(
        ElementCase{"ManyAttributesInOrderAndDoubleQuoted",
                    "<a id=go href='/x?a=1&amp;b=2' rel=\"nofollow noopener\" data-empty title='say \"hi\" &amp; go'"
                    " class=c>Go</a>",
                    "go",
                    "<a id=\"go\" href=\"/x?a=1&amp;b=2\" rel=\"nofollow noopener\" data-empty=\"\""
                    " title=\"say &quot;hi&quot; &amp; go\" class=\"c\">Go</a>"},
        ElementCase{"VoidElementHasNoEndTag", "<p>one<br id=b>two</p>", "b", "<br id=\"b\">"},
        ElementCase{"ImageIsItsStartTagAlone", "<img id=i src=a.png>", "i", "<img id=\"i\" src=\"a.png\">"},
        ElementCase{"TextIsEscaped", "<p id=t>a &lt; b &amp; c &gt; \"d\"</p>", "t",
                    "<p id=\"t\">a &lt; b &amp; c &gt; &quot;d&quot;</p>"},
        ElementCase{"ScriptDataIsCopiedUnescaped", "<script id=s>if (a < b && c > \"d\") go();</script>", "s",
                    "<script id=\"s\">if (a < b && c > \"d\") go();</script>"},
        ElementCase{"CommentsAddNothing", "<div id=d>x<!-- hidden --><!---->y</div>", "d", "<div id=\"d\">xy</div>"},
        ElementCase{"EmptyElementIsClosedAtOnce", "<span id=e></span>", "e", "<span id=\"e\"></span>"},
        ElementCase{"SVGIsRebuiltFromItsChildren",
                    "<p><svg id=icon viewBox='0 0 10 10'><title>Tick</title><path d='M0 0L10 10'/></svg></p>", "icon",
                    "<svg id=\"icon\" viewBox=\"0 0 10 10\"><title>Tick</title><path d=\"M0 0L10 10\"></path></svg>"},
        // The root and 299 children: 240 nodes are written, the marker once in the place of the 241st.
        ElementCase{"PastTheNodeLimitAtOneLevel", "<div id=root>" + repeated("<i></i>", 299) + "</div>", "root",
                    "<div id=\"root\">" + repeated("<i></i>", 239) + kMarker + "</div>"},
        // The limit falls inside an element: it is still closed, and its later children add nothing.
        ElementCase{"PastTheNodeLimitInsideAnElement",
                    "<div id=root>" + repeated("<b>x</b>", 119) + "<p><i>y</i><i>z</i></p><p>after</p></div>",
                    "root",
                    "<div id=\"root\">" + repeated("<b>x</b>", 119) + "<p>" + kMarker + "</p></div>"}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    std::string text;
    std::string expected;
};

class SnippetLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SnippetLength, IsCutAfterTheCharacterLimit) {
    const AnalysedPage page("<p>" + GetParam().text + "</p>");
    // The node is found by its decoded text, so the text of a case must come through the parser
    // unchanged. Bare ampersands do, because no character reference follows them.
    const auto& node = nodeWithID(page.document, page.textNodeID(GetParam().text));
    EXPECT_EQ(markupSnippet(node, page.document), GetParam().expected);
}

const std::string kCut(kSnippetCharacterLimitMarker);
// An e with a combining acute accent: one character of three bytes.
const std::string kAccented = "e\xCC\x81";

// The accented text at the limit is 48,000 bytes and 32,000 code points, yet it is not cut: what
// counts is the character as a reader sees it. In the last case each ampersand takes five
// characters once escaped, so 3,200 of them fill the 16,000 exactly and the cut falls between two
// entities.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetLength,
    ::testing::Values(LengthCase{"ExactlyAtTheLimit", repeated("a", 16000), repeated("a", 16000)},
                      LengthCase{"OnePastTheLimit", repeated("a", 16001), repeated("a", 16000) + kCut},
                      LengthCase{"CountsCharactersNotBytes", repeated(kAccented, 16000), repeated(kAccented, 16000)},
                      LengthCase{"CutsBetweenCharacters", repeated(kAccented, 16001), repeated(kAccented, 16000) + kCut},
                      // The escaped form is what is counted: 4000 ampersands are 20,000 characters.
                      LengthCase{"CountsTheEscapedText", repeated("&", 4000), repeated("&amp;", 3200) + kCut}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(MarkupSnippet, OfTheDocumentIsItsChildrenConcatenated) {
    // The doctype leaves no trace in the snippet, while the html, head and body elements that the
    // parser supplies are written like any others.
    const AnalysedPage page("<!DOCTYPE html><title>T</title><p>x</p>");
    EXPECT_EQ(markupSnippet(page.document.nodes.front(), page.document),
              "<html><head><title>T</title></head><body><p>x</p></body></html>");
}

// Hand-made trees: kinds the parser gives only in passing, and attributes written as stored.
TEST(MarkupSnippet, NodesOfEachKindAsStored) {
    const quiverbed::AbsoluteURL url = "https://example.com/";
    std::vector<ParsedNode> nodes;
    // Appends a node to the flat list. The tree exists only through the parent ids, so a node's
    // position in the list is simply the order of these calls.
    auto add = [&](std::string_view id, std::optional<std::string_view> parent, ParsedNode::Kind kind,
                   std::string_view name, std::optional<std::string_view> value = std::nullopt) {
        ParsedNode node;
        node.id = id;
        node.parentID = parent;
        node.kind = kind;
        node.name = name;
        node.value = value;
        nodes.push_back(node);
    };
    add("n0", std::nullopt, ParsedNode::Kind::document, "#document");
    add("n1", "n0", ParsedNode::Kind::other, "#comment");
    add("n2", "n0", ParsedNode::Kind::element, "BR");
    add("n3", "n0", ParsedNode::Kind::text, "#text");
    add("n4", "n0", ParsedNode::Kind::data, "#data");
    quiverbed::ParsedNodeStorage texts;
    const std::vector<quiverbed::HTMLAttribute> attributes{{"Data-X", "<&>"}};
    // Index 2 is the BR element. This has to come before the list is moved into the document
    // below.
    nodes[2].attributes = texts.copyAttributes(attributes);
    const ParsedDocument document{quiverbed::SourceCapture::fromHTML(""), url, std::move(nodes),
                                  quiverbed::DocumentURLResolver(url, std::nullopt), {}};

    EXPECT_EQ(markupSnippet(document.nodes[1], document), "");
    // The void names compare exactly: an upper-case BR is closed like any other element.
    EXPECT_EQ(markupSnippet(document.nodes[2], document), "<BR Data-X=\"&lt;&amp;&gt;\"></BR>");
    // Neither the text node nor the data node was given a value, and a missing value is written as
    // nothing.
    EXPECT_EQ(markupSnippet(document.nodes[3], document), "");
    EXPECT_EQ(markupSnippet(document.nodes[4], document), "");
    // The document's other three children each add nothing, so its snippet equals that of the BR
    // alone.
    EXPECT_EQ(markupSnippet(document.nodes[0], document), "<BR Data-X=\"&lt;&amp;&gt;\"></BR>");
}

}  // namespace MarkupSnippetTests
}  // namespace quiverleaf
