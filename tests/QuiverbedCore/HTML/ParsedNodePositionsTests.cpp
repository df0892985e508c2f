/*
 * Checks that a position table built from a list of parsed nodes answers id lookups, parents,
 * children and subtree ends as indexes into that same list. Hand-made lists cover odd, duplicate
 * and missing ids. A parsed page then compares the table with each node's own id, parent id and
 * child path. The last test covers documents constructed directly from nodes, and their copies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace ParsedNodePositionsTests {

using Position = ParsedNodePositions::Position;
constexpr Position kNone = ParsedNodePositions::kNone;

// Nodes view their texts; these stay for the whole run.
ParsedNode node(std::string_view id, std::optional<std::string_view> parentID, std::string_view element = "div") {
    static ParsedNodeStorage texts;
    ParsedNode result;
    result.id = texts.copy(id);
    if (parentID) result.parentID = texts.copy(*parentID);
    result.kind = ParsedNode::Kind::element;
    result.name = texts.copy(element);
    return result;
}

std::vector<Position> children(const ParsedNodePositions& positions, Position parent) {
    auto span = positions.children(parent);
    return {span.begin(), span.end()};
}

// Hand-made lists may spell ids any way; a parser-style id must never be confused with another spelling, and
// of duplicates the first wins.
TEST(ParsedNodePositions, FindsEveryIdSpellingAndKeepsTheFirstOfDuplicates) {
    // The second "n9" sits at position 9, so taking the number in the id as the position would
    // give 9, while the first match is at 8. Likewise "n2" sits at 4 and "n3" at 7.
    const std::vector<ParsedNode> nodes = {
        node("n0", std::nullopt), node("n1", "n0"), node("n01", "n0"), node("x", "n1"), node("n2", "x"),
        node("n99999999", "n01"), node("n1", "n0"), node("n3", "missing"), node("n9", "n0"), node("n9", "n0"),
    };
    const ParsedNodePositions positions(nodes);

    const std::vector<std::pair<std::string, Position>> cases = {
        {"n0", 0}, {"n1", 1}, {"n01", 2}, {"x", 3}, {"n99999999", 5}, {"n3", 7},
        {"n9", 8}, {"missing", kNone}, {"n", kNone}, {"", kNone}, {"n4", kNone},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(positions.position(id), expected) << id;

    EXPECT_EQ(positions.parent(0), kNone);
    EXPECT_EQ(positions.parent(4), 3u);
    EXPECT_EQ(positions.parent(6), 0u);
    EXPECT_EQ(positions.parent(7), kNone);  // its parent is not in the list
    // Both duplicates count as children of "n0", although a lookup by id reaches only the first of
    // each.
    EXPECT_EQ(children(positions, 0), (std::vector<Position>{1, 2, 6, 8, 9}));
    // "x" names "n1" as its parent, which resolves to position 1, so the duplicate at 6 gets no
    // children.
    EXPECT_EQ(children(positions, 1), (std::vector<Position>{3}));
}

TEST(ParsedNodePositions, SubtreesChildrenAndTemplateContentOfAParsedPage) {
    const auto html =
        "<!DOCTYPE html><body><div><p>a<b>b</b></p></div>"
        "<template><i>x</i><template><u>y</u></template></template><span>c</span></body>";
    const ParsedDocument document = StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://e.com/");
    const auto& positions = document.positions;
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(positions.size(), document.nodes.size());

    auto at = [&](std::string_view name) -> Position {
        // Returns the first match in list order, so a repeated name such as "template" gives the
        // outer one.
        for (Position p = 0; p < document.nodes.size(); ++p) {
            if (document.nodes[p].isElement(name)) return p;
        }
        return kNone;
    };
    for (Position p = 0; p < document.nodes.size(); ++p) {
        const auto& parsed = document.nodes[p];
        EXPECT_EQ(positions.position(parsed.id), p);
        const Position parent = positions.parent(p);
        // A node without a parent must also have no parentID, so the two empty optionals compare
        // equal.
        EXPECT_EQ(parent == kNone ? std::optional<std::string_view>() : document.nodes[parent].id, parsed.parentID);
        // The subtree is exactly the nodes whose child path starts with this one's.
        Position end = p + 1;
        while (end < document.nodes.size() && document.nodes[end].childPath.startsWith(parsed.childPath)) ++end;
        EXPECT_EQ(positions.subtreeEnd(p), end) << parsed.id;
    }
    // The text "b" is a grandchild and is not counted.
    EXPECT_EQ(children(positions, at("p")).size(), 2u);  // "a" and b

    std::vector<std::string> outside;
    for (const ParsedNode* kept : document.nodesOutsideTemplates()) {
        if (kept->kind == ParsedNode::Kind::element) outside.emplace_back(kept->name);
    }
    // The outer template element is kept, but its content is not: "i", the nested template and "u"
    // are missing.
    EXPECT_EQ(outside, (std::vector<std::string>{"html", "head", "body", "div", "p", "b", "template", "span"}));
    EXPECT_TRUE(positions.insideTemplate(at("u")));
    EXPECT_FALSE(positions.insideTemplate(at("span")));
}

TEST(ParsedNodePositions, DocumentsMadeFromNodesDescribeThem) {
    const ParsedDocument made(SourceCapture::fromHTML(""), "https://e.com/", {node("n0", std::nullopt), node("n1", "n0")},
                              DocumentURLResolver("https://e.com/", std::nullopt), {});
    EXPECT_EQ(made.positions.size(), 2u);
    EXPECT_EQ(made.positions.subtreeEnd(0), 2u);
    const ParsedDocument copy = made;  // the copy's positions still describe its own nodes
    // Compares addresses, since the ids are equal in both documents and could not tell them apart.
    EXPECT_EQ(copy.nodesOutsideTemplates().front(), &copy.nodes.front());
}

}  // namespace ParsedNodePositionsTests
}  // namespace quiverbed
