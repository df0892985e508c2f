#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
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

}  // namespace ParsedNodeTests
}  // namespace quiverbed
