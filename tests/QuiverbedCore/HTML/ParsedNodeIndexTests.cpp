#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedNodeIndex.h"

namespace quiverbed {
namespace {

ParsedNode node(std::string id, std::optional<std::string> parentID) {
    ParsedNode result;
    result.id = std::move(id);
    result.parentID = std::move(parentID);
    return result;
}

std::vector<std::string> childIDs(const ParsedNodeIndex& index, std::string_view parentID) {
    std::vector<std::string> ids;
    for (const ParsedNode* child : index.children(parentID)) ids.push_back(child->id);
    return ids;
}

// Ids the parser writes are found by number; anything else (hand-made lists, odd spellings of a number,
// numbers far beyond the list) must still be found exactly, never confused with a parser id.
TEST(ParsedNodeIndex, FindsEveryIdSpellingAndKeepsTheFirstOfDuplicates) {
    const std::vector<ParsedNode> nodes = {
        node("n0", std::nullopt), node("n1", "n0"),   node("n01", "n0"), node("x", "n1"),
        node("n2", "x"),          node("n99999999", "n01"), node("n1", "n0"), node("n3", "missing"),
        node("n", "n0"),          node("", "n0"),
    };
    std::vector<const ParsedNode*> pointers;
    for (const auto& each : nodes) pointers.push_back(&each);
    const ParsedNodeIndex index(pointers);

    EXPECT_EQ(index.node("n1"), &nodes[1]);  // the first of two
    EXPECT_EQ(index.node("n01"), &nodes[2]);
    EXPECT_EQ(index.node("x"), &nodes[3]);
    EXPECT_EQ(index.node("n99999999"), &nodes[5]);
    EXPECT_EQ(index.node("n"), &nodes[8]);
    EXPECT_EQ(index.node(""), &nodes[9]);
    EXPECT_EQ(index.node("n4"), nullptr);
    EXPECT_EQ(index.node("missing"), nullptr);
    EXPECT_EQ(index.parent(nodes[4]), &nodes[3]);
    EXPECT_EQ(index.parent(nodes[0]), nullptr);
    EXPECT_EQ(index.parent(nodes[7]), nullptr);

    EXPECT_EQ(childIDs(index, "n0"), (std::vector<std::string>{"n1", "n01", "n1", "n", ""}));
    EXPECT_EQ(childIDs(index, "n01"), (std::vector<std::string>{"n99999999"}));
    EXPECT_EQ(childIDs(index, "x"), (std::vector<std::string>{"n2"}));
    EXPECT_TRUE(childIDs(index, "missing").empty());
    EXPECT_TRUE(childIDs(index, "n3").empty());
}

// A node left out of the list is no one's child, even when its parent is listed.
TEST(ParsedNodeIndex, IndexesOnlyTheListedNodes) {
    const std::vector<ParsedNode> nodes = {node("n0", std::nullopt), node("n1", "n0"), node("n2", "n1"),
                                           node("n3", "n0")};
    const ParsedNodeIndex index({&nodes[0], &nodes[1], &nodes[3]});
    EXPECT_EQ(childIDs(index, "n0"), (std::vector<std::string>{"n1", "n3"}));
    EXPECT_TRUE(childIDs(index, "n1").empty());
    EXPECT_EQ(index.node("n2"), nullptr);
}

}  // namespace
}  // namespace quiverbed
