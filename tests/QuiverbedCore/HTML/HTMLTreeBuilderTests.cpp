#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/HTMLTreeBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {
namespace HTMLTreeBuilderTests {

using Tokens = std::vector<HTMLToken>;
using State = HTMLTokenizer::State;

HTMLToken startTag(std::string name, std::vector<HTMLTokenAttribute> attributes = {}, bool selfClosing = false) {
    HTMLToken token;
    token.type = HTMLToken::Type::startTag;
    token.name = std::move(name);
    token.attributes = std::move(attributes);
    token.selfClosing = selfClosing;
    return token;
}

HTMLToken endTag(std::string name) {
    HTMLToken token;
    token.type = HTMLToken::Type::endTag;
    token.name = std::move(name);
    return token;
}

HTMLToken text(std::string data) {
    HTMLToken token;
    token.type = HTMLToken::Type::characters;
    token.data = std::move(data);
    return token;
}

HTMLToken comment(std::string data) {
    HTMLToken token;
    token.type = HTMLToken::Type::comment;
    token.data = std::move(data);
    return token;
}

HTMLToken doctype(std::string name, std::optional<std::string> publicIdentifier = std::nullopt,
                  std::optional<std::string> systemIdentifier = std::nullopt) {
    HTMLToken token;
    token.type = HTMLToken::Type::doctype;
    token.name = std::move(name);
    token.doctypeHasName = true;
    token.publicIdentifier = std::move(publicIdentifier);
    token.systemIdentifier = std::move(systemIdentifier);
    return token;
}

HTMLToken endOfFile() { return HTMLToken{}; }

Tokens repeated(const Tokens& tokens, int times) {
    Tokens result;
    for (int i = 0; i < times; ++i) result.insert(result.end(), tokens.begin(), tokens.end());
    return result;
}

Tokens operator+(Tokens a, const Tokens& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HTMLDocumentTree buildTree(const Tokens& tokens, std::int64_t maximumNodes = 100000, std::int64_t maximumDepth = 512) {
    HTMLTreeBuilder builder(maximumNodes, maximumDepth);
    for (const auto& token : tokens) builder.processToken(token);
    builder.processToken(endOfFile());
    EXPECT_TRUE(builder.finished());
    return builder.takeTree();
}

std::string build(const Tokens& tokens) { return buildTree(tokens).dump(); }

std::optional<HTMLParserError> failure(const Tokens& tokens, std::int64_t maximumNodes, std::int64_t maximumDepth) {
    try {
        buildTree(tokens, maximumNodes, maximumDepth);
    } catch (const HTMLParserFailure& failure) {
        return failure.error;
    }
    return std::nullopt;
}

// The dump of a body holding the given lines (each already indented for a child of body).
std::string inBody(const std::string& lines) { return "| <html>\n|   <head>\n|   <body>\n" + lines; }

// --- Character runs --------------------------------------------------------------------------------------
// The tokenizer hands over whole runs of text; each mode must treat a run as the characters it holds.

TEST(HTMLTreeBuilder, SplitsARunWhereTheInsertionModeChanges) {
    struct Case {
        const char* name;
        Tokens tokens;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"leading whitespace before the html element is dropped", {text(" \n x y")}, inBody("|     \"x y\"\n")},
        {"whitespace in the head stays there, the rest opens the body",
         {startTag("head"), text(" \tx ")},
         "| <html>\n|   <head>\n|     \" \t\"\n|   <body>\n|     \"x \"\n"},
        {"after the head",
         {startTag("head"), endTag("head"), text("\n\ny")},
         "| <html>\n|   <head>\n|   \"\n\n\"\n|   <body>\n|     \"y\"\n"},
        {"in head noscript whitespace is inserted, text closes the noscript",
         {startTag("head"), startTag("noscript"), text(" z")},
         "| <html>\n|   <head>\n|     <noscript>\n|       \" \"\n|   <body>\n|     \"z\"\n"},
        {"NUL is dropped in the body",
         {startTag("p"), text(std::string("a\0b", 3))},
         inBody("|     <p>\n|       \"ab\"\n")},
        {"NUL becomes U+FFFD in foreign content", {startTag("svg"), text(std::string("a\0", 2))},
         inBody("|     <svg svg>\n|       \"a\xEF\xBF\xBD\"\n")},
        {"a column group keeps whitespace and gives the rest to the table",
         {startTag("table"), startTag("colgroup"), text(" x")},
         inBody("|     \"x\"\n|     <table>\n|       <colgroup>\n|         \" \"\n")},
        {"a column group inside a template drops each non-whitespace character",
         {startTag("template"), startTag("col"), text("a b\tc")},
         "| <html>\n|   <head>\n|     <template>\n|       content\n|         <col>\n|         \" \t\"\n|   <body>\n"},
        {"a frameset keeps only the whitespace of a run",
         {startTag("frameset"), text("a \nb")},
         "| <html>\n|   <head>\n|   <frameset>\n|     \" \n\"\n"},
        {"after the body, leading whitespace stays in the body and text reopens it",
         {startTag("body"), endTag("body"), text(" x")},
         inBody("|     \" x\"\n")},
    };
    for (const auto& row : cases) EXPECT_EQ(build(row.tokens), row.expected) << row.name;
}

TEST(HTMLTreeBuilder, TableTextGoesToTheTableOnlyWhenItIsAllWhitespace) {
    EXPECT_EQ(build({startTag("table"), text(" \n"), text("\t"), startTag("tr")}),
              inBody("|     <table>\n|       \" \n\t\"\n|       <tbody>\n|         <tr>\n"));
    // One non-whitespace character sends the whole pending text out of the table, NULs dropped.
    EXPECT_EQ(build({startTag("table"), text(" "), text(std::string("x\0", 2)), startTag("tr")}),
              inBody("|     \" x\"\n|     <table>\n|       <tbody>\n|         <tr>\n"));
}

TEST(HTMLTreeBuilder, IgnoresOneLineFeedAfterPreListingAndTextarea) {
    for (const char* element : {"pre", "listing", "textarea"}) {
        SCOPED_TRACE(element);
        const std::string open = std::string("|     <") + element + ">\n";
        EXPECT_EQ(build({startTag(element), text("\n\nx")}), inBody(open + "|       \"\nx\"\n"));
        // The line feed may come as a token of its own; an empty run in between changes nothing.
        EXPECT_EQ(build({startTag(element), text(""), text("\n"), text("y")}), inBody(open + "|       \"y\"\n"));
        // Only the very next token counts (a textarea's text holds no comments).
        if (std::string(element) != "textarea") {
            EXPECT_EQ(build({startTag(element), comment("c"), text("\nz")}),
                      inBody(open + "|       <!-- c -->\n|       \"\nz\"\n"));
        }
    }
}

// --- Text nodes ------------------------------------------------------------------------------------------

TEST(HTMLTreeBuilder, MergesAdjacentTextEvenWhenItMovesInTheBuffer) {
    // Foster-parented text keeps growing the text node before the table, while other strings (attribute
    // values, the text in cells) are stored after it: its data has to move and must come out whole.
    Tokens tokens{startTag("p"), text("<"), startTag("table")};
    std::string fostered = "<";
    std::string cells;
    for (int i = 0; i < 200; ++i) {
        const std::string part = std::to_string(i) + ",";
        tokens.push_back(text(part));
        tokens.push_back(startTag("tr", {{"id", "row" + std::to_string(i)}}));
        tokens.push_back(startTag("td"));
        tokens.push_back(text("c"));
        tokens.push_back(endTag("td"));
        tokens.push_back(endTag("tr"));
        fostered += part;
    }
    const auto tree = buildTree(tokens);
    std::vector<std::string> texts;
    for (std::uint32_t index = 0; index < tree.nodes().size(); ++index) {
        if (tree.node(index).kind == HTMLDocumentTree::NodeKind::text) texts.emplace_back(tree.data(index));
    }
    ASSERT_EQ(texts.size(), 201u);
    EXPECT_EQ(texts.front(), fostered);
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], "c");
}

// --- Tokenizer switches ----------------------------------------------------------------------------------

TEST(HTMLTreeBuilder, AsksTheTokenizerToSwitchAfterTextElements) {
    struct Case {
        Tokens before;
        const char* element;
        std::optional<State> state;
    };
    const std::vector<Case> cases = {
        {{}, "title", State::rcdata},
        {{startTag("body")}, "textarea", State::rcdata},
        {{}, "style", State::rawtext},
        {{startTag("body")}, "xmp", State::rawtext},
        {{startTag("body")}, "iframe", State::rawtext},
        {{startTag("body")}, "noembed", State::rawtext},
        {{}, "noframes", State::rawtext},
        {{}, "script", State::scriptData},
        {{startTag("body")}, "plaintext", State::plaintext},
        // Scripting is off: noscript holds markup in the head and in the body.
        {{}, "noscript", std::nullopt},
        {{startTag("body")}, "noscript", std::nullopt},
        // In foreign content the same names are plain foreign elements.
        {{startTag("svg")}, "title", std::nullopt},
        {{startTag("math")}, "style", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.element);
        HTMLTreeBuilder builder(100000, 512);
        for (const auto& token : row.before) builder.processToken(token);
        builder.takeTokenizerState();
        builder.processToken(startTag(row.element));
        EXPECT_EQ(builder.takeTokenizerState(), row.state);
        EXPECT_EQ(builder.takeTokenizerState(), std::nullopt);  // asked once
        if (row.state) {
            EXPECT_EQ(builder.lastStartTagName(), row.element);
        }
    }
}

TEST(HTMLTreeBuilder, AllowsCDATAOnlyInForeignContent) {
    HTMLTreeBuilder builder(100000, 512);
    EXPECT_FALSE(builder.allowsCDATA());
    builder.processToken(startTag("svg"));
    EXPECT_TRUE(builder.allowsCDATA());
    builder.processToken(startTag("foreignobject"));
    EXPECT_TRUE(builder.allowsCDATA());  // the adjusted current node is the SVG foreignObject itself
    builder.processToken(startTag("div"));
    EXPECT_FALSE(builder.allowsCDATA());
    builder.processToken(endTag("div"));
    builder.processToken(endTag("foreignobject"));
    builder.processToken(startTag("math"));
    EXPECT_TRUE(builder.allowsCDATA());
    builder.processToken(startTag("p"));  // breaks out of foreign content
    EXPECT_FALSE(builder.allowsCDATA());
}

// --- Foreign content -------------------------------------------------------------------------------------

TEST(HTMLTreeBuilder, AdjustsForeignNamesAndAttributes) {
    const auto dump = build({startTag("svg", {{"viewbox", "0 0 1 1"}, {"xlink:href", "#a"}, {"xmlns", "s"},
                                              {"xmlns:xlink", "x"}, {"xml:lang", "en"}, {"definitionurl", "d"}}),
                             startTag("clippath"), startTag("lineargradient", {{"gradientunits", "u"}}),
                             endTag("svg"), startTag("math", {{"definitionurl", "d"}, {"viewbox", "v"}}),
                             startTag("annotation-xml", {{"encoding", "Text/HTML"}}), startTag("div")});
    EXPECT_EQ(dump, inBody("|     <svg svg>\n"
                           "|       definitionurl=\"d\"\n"
                           "|       viewBox=\"0 0 1 1\"\n"
                           "|       xlink href=\"#a\"\n"
                           "|       xml lang=\"en\"\n"
                           "|       xmlns xlink=\"x\"\n"
                           "|       xmlns xmlns=\"s\"\n"
                           "|       <svg clipPath>\n"
                           "|         <svg linearGradient>\n"
                           "|           gradientUnits=\"u\"\n"
                           "|     <math math>\n"
                           "|       definitionURL=\"d\"\n"
                           "|       viewbox=\"v\"\n"
                           "|       <math annotation-xml>\n"
                           "|         encoding=\"Text/HTML\"\n"
                           "|         <div>\n"));
    const auto tree = buildTree({startTag("svg", {{"xmlns:xlink", "x"}, {"xmlns", "s"}, {"xlink:href", "h"}})});
    std::vector<std::string> prefixes;
    for (const auto& attribute : tree.attributes(4)) prefixes.emplace_back(tree.prefix(attribute));
    EXPECT_EQ(prefixes, (std::vector<std::string>{"xmlns", "", "xlink"}));
}

// --- Formatting elements ---------------------------------------------------------------------------------

TEST(HTMLTreeBuilder, KeepsAtMostThreeAlikeFormattingElementsWhateverTheirAttributeOrder) {
    const HTMLTokenAttribute a{"a", "1"};
    const HTMLTokenAttribute c{"c", "2"};
    auto count = [](const std::string& dump, const std::string& line) {
        std::size_t found = 0;
        for (auto at = dump.find(line); at != std::string::npos; at = dump.find(line, at + 1)) ++found;
        return found;
    };
    // Four alike b elements (attributes in either order) close with the paragraph; only three come back.
    const auto dump = build({startTag("p"), startTag("b", {a, c}), startTag("b", {c, a}), startTag("b", {a, c}),
                             startTag("b", {c, a}), endTag("p"), text("x")});
    EXPECT_EQ(count(dump, "<b>\n"), 4u + 3u) << dump;
    const std::string reopened = build({startTag("p"), startTag("b", {a}), startTag("b", {c}), startTag("b", {a}),
                                        startTag("b", {a}), startTag("b", {a}), endTag("p"), text("y")});
    // The list holds b(c) and the last three b(a): four come back, the first b(a) does not.
    EXPECT_NE(reopened.find("|     <b>\n|       c=\"2\"\n|       <b>\n|         a=\"1\"\n|         <b>\n|           "
                            "a=\"1\"\n|           <b>\n|             a=\"1\"\n|             \"y\"\n"),
              std::string::npos)
        << reopened;
    // A marker separates: alike elements before it do not count against those after it.
    const auto marked = build({startTag("p"), startTag("b"), startTag("b"), startTag("b"), startTag("object"),
                               startTag("b"), endTag("object"), endTag("p"), text("z")});
    EXPECT_EQ(count(marked, "<b>\n"), 4u + 3u) << marked;
}

TEST(HTMLTreeBuilder, ReopensManyDistinctFormattingElements) {
    Tokens tokens{startTag("p")};
    for (int i = 0; i < 300; ++i) tokens.push_back(startTag("i", {{"n", std::to_string(i)}}));
    tokens.push_back(endTag("p"));
    tokens.push_back(text("t"));
    const auto tree = buildTree(tokens);
    // 300 originals inside the paragraph and 300 clones after it, the deepest holding the text.
    std::size_t elements = 0;
    for (const auto& node : tree.nodes()) elements += node.kind == HTMLDocumentTree::NodeKind::element;
    EXPECT_EQ(elements, 3u + 1u + 600u);
    EXPECT_EQ(tree.nodesInTree(), tree.nodes().size());
}

TEST(HTMLTreeBuilder, RunsTheAdoptionAgencyForMisnestedTags) {
    EXPECT_EQ(build({startTag("b"), startTag("p"), text("x"), endTag("b"), text("y")}),
              inBody("|     <b>\n|     <p>\n|       <b>\n|         \"x\"\n|       \"y\"\n"));
    EXPECT_EQ(build({startTag("a"), startTag("b"), startTag("div"), text("x"), endTag("a"), text("y")}),
              inBody("|     <a>\n|       <b>\n|     <b>\n|       <div>\n|         <a>\n|           \"x\"\n"
                     "|         \"y\"\n"));
}

// --- Attributes on html and body -------------------------------------------------------------------------

TEST(HTMLTreeBuilder, AddsOnlyNewAttributesToHTMLAndBody) {
    Tokens tokens{startTag("html", {{"lang", "en"}}), startTag("body", {{"class", "a"}})};
    for (int i = 0; i < 50; ++i) {
        // Other attributes stored in between make the merged range move.
        tokens.push_back(startTag("p", {{"id", "p" + std::to_string(i)}}));
        tokens.push_back(startTag("html", {{"lang", "fr"}, {"data-" + std::to_string(i), "v"}}));
        tokens.push_back(startTag("body", {{"class", "b"}, {"data-" + std::to_string(i), "w"}}));
    }
    const auto tree = buildTree(tokens);
    auto attributesOf = [&](std::uint32_t element) {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& attribute : tree.attributes(element)) {
            result.emplace_back(tree.string(attribute.localName), tree.string(attribute.value));
        }
        return result;
    };
    const auto html = attributesOf(1);
    const auto body = attributesOf(3);
    ASSERT_EQ(html.size(), 51u);
    ASSERT_EQ(body.size(), 51u);
    EXPECT_EQ(html.front(), (std::pair<std::string, std::string>{"lang", "en"}));
    EXPECT_EQ(body.front(), (std::pair<std::string, std::string>{"class", "a"}));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(html[i + 1], (std::pair<std::string, std::string>{"data-" + std::to_string(i), "v"}));
        EXPECT_EQ(body[i + 1], (std::pair<std::string, std::string>{"data-" + std::to_string(i), "w"}));
    }
}

// --- selectedcontent -------------------------------------------------------------------------------------

TEST(HTMLTreeBuilder, MirrorsTheSelectedOptionIntoSelectedContent) {
    const Tokens start{startTag("select"), startTag("button"), startTag("selectedcontent"), endTag("button")};
    EXPECT_EQ(build(start + Tokens{startTag("option"), text("X"), startTag("option", {{"selected", ""}}),
                                   startTag("b"), text("Y")}),
              inBody("|     <select>\n|       <button>\n|         <selectedcontent>\n|           <b>\n"
                     "|             \"Y\"\n|       <option>\n|         \"X\"\n|       <option>\n"
                     "|         selected=\"\"\n|         <b>\n|           \"Y\"\n"));
    // Without a selectedcontent element nothing is cloned.
    EXPECT_EQ(build({startTag("select"), startTag("option"), text("X")}),
              inBody("|     <select>\n|       <option>\n|         \"X\"\n"));
}

// --- Limits ----------------------------------------------------------------------------------------------

// <body> then `count` comments: the tree holds the document, html, head, body and the comments.
Tokens bodyWithComments(int count) { return Tokens{startTag("body")} + repeated({comment("")}, count); }

// <body> then `count` nested divs: the deepest div is at depth 2 + count.
Tokens nestedDivs(int count) { return Tokens{startTag("body")} + repeated({startTag("div")}, count); }

TEST(HTMLTreeBuilder, AcceptsExactlyTheMaximumNumberOfNodes) {
    EXPECT_EQ(buildTree(bodyWithComments(96), 100, 512).nodesInTree(), 100u);
    EXPECT_EQ(failure(bodyWithComments(97), 100, 512), HTMLParserError::nodeLimitExceeded);
    // A doctype counts as a node, and so does the document.
    EXPECT_EQ(failure(Tokens{doctype("html")} + bodyWithComments(96), 100, 512), HTMLParserError::nodeLimitExceeded);
    EXPECT_EQ(failure({}, 0, 512), HTMLParserError::nodeLimitExceeded);
    EXPECT_EQ(failure({}, 1, 512), HTMLParserError::nodeLimitExceeded);  // the html element is the second node
}

TEST(HTMLTreeBuilder, StopsMakingNodesAtTheLimit) {
    HTMLTreeBuilder builder(50, 512);
    bool failed = false;
    try {
        for (const auto& token : bodyWithComments(1000)) builder.processToken(token);
    } catch (const HTMLParserFailure& failure) {
        failed = failure.error == HTMLParserError::nodeLimitExceeded;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(builder.tree().nodes().size(), 50u);
}

TEST(HTMLTreeBuilder, AcceptsExactlyTheMaximumDepth) {
    // html is at depth 1, body at 2, the 10th div at 12.
    EXPECT_NO_THROW(buildTree(nestedDivs(10), 100000, 12));
    EXPECT_EQ(failure(nestedDivs(11), 100000, 12), HTMLParserError::depthLimitExceeded);
    // Text and comments are nodes too: a text node inside the deepest div is one level deeper.
    EXPECT_EQ(failure(nestedDivs(10) + Tokens{text("x")}, 100000, 12), HTMLParserError::depthLimitExceeded);
    EXPECT_EQ(failure({}, 100000, -1), HTMLParserError::depthLimitExceeded);
    EXPECT_EQ(failure({}, 100000, 0), HTMLParserError::depthLimitExceeded);
}

TEST(HTMLTreeBuilder, ReportsTheNodeLimitWhenOneNodeBreaksBoth) {
    // The 13th node is the 9th div, at depth 11.
    EXPECT_EQ(failure(nestedDivs(20), 12, 10), HTMLParserError::nodeLimitExceeded);
    EXPECT_EQ(failure(nestedDivs(20), 13, 10), HTMLParserError::depthLimitExceeded);
}

TEST(HTMLTreeBuilder, MeasuresDepthAfterTheAdoptionAgencyMovesNodes) {
    // </a> moves the div from body > a > b up to body > b-clone: the text then inserted into it is one level
    // shallower than the div's place before the move would make it.
    const Tokens tokens{startTag("a"), startTag("b"), startTag("div"), endTag("a"), text("y")};
    // html 1, body 2, b clone 3, div 4 (it was at 5), text 5.
    EXPECT_NO_THROW(buildTree(tokens, 100000, 5));
    EXPECT_EQ(failure(tokens, 100000, 4), HTMLParserError::depthLimitExceeded);
}

TEST(HTMLTreeBuilder, NodesOfARemovedBodyNoLongerCount) {
    // The body comes implied: an explicit <body> would rule out a frameset.
    const Tokens tokens =
        repeated({startTag("span"), endTag("span")}, 40) + Tokens{startTag("frameset"), startTag("frame")};
    // Before the frameset the tree holds 4 + 40 nodes; afterwards document, html, head, frameset, frame.
    const auto tree = buildTree(tokens, 45, 512);
    EXPECT_EQ(tree.nodesInTree(), 5u);
    EXPECT_EQ(tree.dump(), "| <html>\n|   <head>\n|   <frameset>\n|     <frame>\n");
}

}  // namespace HTMLTreeBuilderTests
}  // namespace quiverbed
