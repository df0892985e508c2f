#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {
namespace ParsedNodeTests {

// Nodes view their texts; these stay for the whole run.
ParsedNode element(std::string_view name, const std::vector<HTMLAttribute>& attributes = {}) {
    static ParsedNodeStorage texts;
    ParsedNode node;
    node.id = "n1";
    node.kind = ParsedNode::Kind::element;
    node.name = texts.copy(name);
    node.attributes = texts.copyAttributes(attributes);
    return node;
}

// Names match after full Unicode lower-casing: ASCII letters fold in place, and a name outside ASCII goes
// through the full mapping, which may change its length.
TEST(ParsedNode, ElementNamesMatchRegardlessOfCase) {
    struct Case {
        std::string name;
        std::string_view query;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"div", "div", true},
        {"DiV", "div", true},
        {"foreignObject", "foreignobject", true},
        {"div", "dig", false},
        {"di", "div", false},
        {"divs", "div", false},
        {"", "div", false},
        {"d-v", "d_v", false},
        {"@", "`", false},           // neighbours of A-Z that no folding joins
        {"[", "{", false},
        {"\u212A", "k", true},       // KELVIN SIGN lower-cases to k
        {"lin\u212A", "link", true},
        {"\u212Aey", "k", false},
        {"stra\u00DFe", "strasse", false},  // lower-casing is no case folding
        {"\u00C9t\u00C9", "\u00E9t\u00E9", true},
        {"\u00E9", "e", false},
    };
    for (const auto& [name, query, matches] : cases) {
        SCOPED_TRACE(name + " / " + std::string(query));
        EXPECT_EQ(element(name).isElement(query), matches);
    }

    ParsedNode text = element("div");
    text.kind = ParsedNode::Kind::text;
    EXPECT_FALSE(text.isElement("div"));
}

TEST(ParsedNode, AttributeValueIsTheFirstWhoseNameMatches) {
    const ParsedNode node = element("div", {{"data-x", "1"}, {"ID", "upper"}, {"id", "lower"}, {"\u212Aey", "kelvin"},
                                            {"key", "plain"}, {"hidden", ""}});
    struct Case {
        std::string_view name;
        std::optional<std::string_view> value;
    };
    const std::vector<Case> cases = {
        {"id", "upper"}, {"Id", "upper"}, {"key", "kelvin"}, {"hidden", ""}, {"data-x", "1"},
        {"data", std::nullopt}, {"data-xy", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(node.attributeValue(name), value);
    }
}

// Views handed out earlier must survive the store growing: texts past a block's size, lists of attributes past
// a block's count, and kept strings short enough to live inside the string itself.
TEST(ParsedNodeStorage, ViewsStayValidAsTheStoreGrows) {
    ParsedNodeStorage storage;
    std::vector<std::pair<std::string_view, std::string>> texts;
    std::vector<std::pair<std::span<const ParsedAttribute>, std::vector<HTMLAttribute>>> lists;
    for (std::size_t i = 0; i < 300; ++i) {
        std::string text(i % 7 == 0 ? 70'000 + i : i, static_cast<char>('a' + i % 26));
        texts.emplace_back(i % 2 == 0 ? storage.copy(text) : storage.keep(text), text);
        std::vector<HTMLAttribute> attributes(i % 5 == 0 ? 1500 : i % 4,
                                              HTMLAttribute{"n" + std::to_string(i), text.substr(0, i)});
        lists.emplace_back(storage.copyAttributes(attributes), std::move(attributes));
    }
    for (const auto& [view, text] : texts) EXPECT_EQ(view, text);
    for (const auto& [view, attributes] : lists) EXPECT_EQ(ownedAttributes(view), attributes);
}

}  // namespace ParsedNodeTests
}  // namespace quiverbed
