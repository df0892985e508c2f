/*
 * Checks how tag names become ElementName values, first one string at a time through classify,
 * then for a hand-built ParsedDocument that ElementNames reads by node index. The first part is a
 * table in which a name without an enumerator ends as other. The second part shows that name,
 * element and kind can disagree for one node, because element also looks at the node's kind.
 */
#include "QuiverbedCore/Extract/ElementNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiverbed {
namespace {

struct NameCase {
    std::string name;
    ElementName expected;
};

class ElementNameClassification : public testing::TestWithParam<NameCase> {};

TEST_P(ElementNameClassification, ComparesAfterFullLowerCasing) {
    EXPECT_EQ(ElementNames::classify(GetParam().name), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ElementNameClassification,
    testing::Values(NameCase{"p", ElementName::p}, NameCase{"P", ElementName::p}, NameCase{"H6", ElementName::h6},
                    NameCase{"h7", ElementName::other}, NameCase{"template", ElementName::template_},
                    NameCase{"Astro-Island", ElementName::astroIsland}, NameCase{"ul", ElementName::ul},
                    // The Kelvin sign lower-cases to an ASCII "k".
                    NameCase{"LIN\u212A", ElementName::link},
                    // A dotted capital I lower-cases to "i" and a combining dot, which is no "i".
                    NameCase{"\u0130MG", ElementName::other}, NameCase{"foreignObject", ElementName::other},
                    NameCase{"#text", ElementName::other}, NameCase{"", ElementName::other},
                    NameCase{"blockquotes", ElementName::other}, NameCase{"astro-islands", ElementName::other},
                    NameCase{"a ", ElementName::other}));

// A node's name counts whatever its kind; as an element name only on elements.
TEST(ElementNames, ReadEachNodesNameAndKind) {
    using K = ParsedNode::Kind;
    const std::string url = "https://example.com/";
    // The nodes are listed by hand so that a node of kind other can carry the name "script". Their
    // positions in this list are the indexes asked for below: n1 is 1, n2 is 2, n3 is 3. The text
    // node holds "p" as its content, so reading the wrong field would give ElementName::p for it.
    const ParsedDocument document(
        SourceCapture::fromHTML(""), url,
        {ParsedNode{"n0", std::nullopt, {}, K::document, "#document", {}, std::nullopt, std::nullopt},
         ParsedNode{"n1", "n0", {0}, K::element, "MAIN", {}, std::nullopt, std::nullopt},
         ParsedNode{"n2", "n1", {0, 0}, K::other, "script", {}, std::nullopt, std::nullopt},
         ParsedNode{"n3", "n1", {0, 1}, K::text, "#text", {}, "p", std::nullopt}},
        DocumentURLResolver(url, std::nullopt), {});
    const ElementNames names(document);
    EXPECT_EQ(names.element(1), ElementName::main);
    EXPECT_EQ(names.name(2), ElementName::script);
    // The same node gave script through name, but its kind is not element, so here it is other.
    EXPECT_EQ(names.element(2), ElementName::other);
    EXPECT_EQ(names.kind(2), K::other);
    EXPECT_EQ(names.name(3), ElementName::other);
    EXPECT_EQ(names.kind(3), K::text);
}

}  // namespace
}  // namespace quiverbed
