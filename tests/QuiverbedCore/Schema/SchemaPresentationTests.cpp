#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/Schema/SchemaPresentation.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

namespace quiverbed {
namespace SchemaPresentationTests {

constexpr const char* kBase = "https://example.com/page";
const std::string kTraversalBudget =
    "Presentation traversal budget reached; remaining entities are available in the original JSON.";
const std::string kPropertyBudget =
    "Property summary budget reached; remaining properties are available in the original JSON.";
const std::string kValueBudget =
    "Property summary budget reached; remaining values are available in the original JSON.";
const std::string kAdditional = "Additional values in original JSON";

StructuredDataBlock block(std::string id, std::string_view text) {
    auto value = JSONReader::read(text);
    EXPECT_TRUE(value) << text;
    return StructuredDataBlock{
        std::move(id), std::string(text), {StructuredDataBlock::Syntax::Valid{value.value_or(JSONValue())}}, {}};
}

SchemaPresentation present(std::string_view json, SchemaValidationLimits limits = SchemaValidationLimits::standard) {
    return SchemaPresentation::make({block("b1", json)}, std::string(kBase), limits);
}

std::vector<std::string> paths(const SchemaPresentation& presentation) {
    std::vector<std::string> result;
    for (const auto& entity : presentation.entities) result.push_back(entity.path);
    return result;
}

using Property = SchemaPropertyPresentation;
using Entity = SchemaEntityPresentation;

TEST(SchemaPresentation, TopLevelEntity) {
    const auto presentation = present(
        R"({"@context":"https://schema.org","@type":"Organization","name":"Acme","url":"https://acme.example/"})");
    EXPECT_EQ(presentation,
              (SchemaPresentation{{Entity{"b1:",
                                          "b1",
                                          "",
                                          {"Organization"},
                                          "Acme",
                                          std::nullopt,
                                          {Property{"b1:/name", "name", "name", {"Acme"}},
                                           Property{"b1:/url", "url", "url", {"https://acme.example/"}}}}},
                                  {}}));
}

TEST(SchemaPresentation, GraphMembersAndNestedNodesInPreOrder) {
    const auto graph = present(R"({"@context":"https://schema.org","@graph":[
        {"@type":"WebSite","name":"Site"},
        {"@type":"Article","headline":"H","author":{"@type":"Person","@id":"#ada","name":"Ada"},
         "review":[{"@type":"Review"},{"@type":"Review","author":{"@type":"Person","name":"Bo"}}]}]})");
    EXPECT_EQ(paths(graph),
              (std::vector<std::string>{"/@graph/0", "/@graph/1", "/@graph/1/author", "/@graph/1/review/0",
                                        "/@graph/1/review/1", "/@graph/1/review/1/author"}));
    EXPECT_EQ(graph.entities[0].id, "b1:/@graph/0");
    const Entity& article = graph.entities[1];
    ASSERT_EQ(article.properties.size(), 3u);
    EXPECT_EQ(article.properties[0],
              (Property{"b1:/@graph/1/author", "author", "author", {"Ada \u00B7 Person \u00B7 Reference: #ada"}}));
    EXPECT_EQ(article.properties[2].values, (std::vector<std::string>{"Review", "Review"}));
    EXPECT_EQ(graph.entities[2].identifier, "https://example.com/page#ada");
    EXPECT_EQ(graph.entities[2].title, "Ada");
    EXPECT_TRUE(graph.limitations.empty());
}

struct ValueCase {
    const char* name;
    std::string value;  // the value of the key "p" on a typed node under the Schema.org context
    std::vector<std::string> expected;
};

TEST(SchemaPresentation, ValueSummaries) {
    const std::vector<ValueCase> cases = {
        {"scalars", R"(["text", 12.50, true, false, null])", {"text", "12.5", "true", "false", "null"}},
        {"empty array", "[]", {}},
        {"nested arrays flattened", R"([["a", ["b"]], "c"])", {"a", "b", "c"}},
        {"language tag", R"({"@value":"Haus","@language":"de"})", {"Haus (de)"}},
        {"language on every text", R"({"@value":["a","b"],"@language":["en","fr"]})", {"a (en)", "b (en)"}},
        {"JSON literal", R"({"@value":{"a":[1]},"@type":"@json"})", {"JSON literal (see original JSON)"}},
        {"typed value", R"({"@value":"2024-01-01","@type":"Date"})", {"2024-01-01"}},
        {"list", R"({"@list":["x",{"@value":"y"}]})", {"x", "y"}},
        {"set", R"({"@set":[1,2]})", {"1", "2"}},
        {"reference", R"({"@id":"https://example.com/other"})", {"Reference: https://example.com/other"}},
        {"node with name, types and id",
         R"({"@type":["Person","schema:Patient"],"@id":"_:p","name":"Ada"})",
         {"Ada \u00B7 Person, Patient \u00B7 Reference: _:p"}},
        {"name held in a value object", R"({"name":{"@value":"Boxed"},"@type":"Thing"})", {"Boxed \u00B7 Thing"}},
        {"name in an array is no title", R"({"name":["A"],"@type":"Thing"})", {"Thing"}},
        {"node without name, type or id",
         R"({"@context":{"x":"http://x.example/"},"a":1,"b":2,"c":{"d":3}})",
         {"Object with 3 properties (see entity details)"}},
        {"long text kept whole", "\"" + std::string(5000, 'l') + "\"", {std::string(5000, 'l')}},
    };
    for (const auto& row : cases) {
        const auto presentation = present(R"({"@context":"https://schema.org","@type":"Thing","p":)" + row.value + "}");
        ASSERT_FALSE(presentation.entities.empty()) << row.name;
        ASSERT_EQ(presentation.entities[0].properties.size(), 1u) << row.name;
        EXPECT_EQ(presentation.entities[0].properties[0].values, row.expected) << row.name;
    }
}

TEST(SchemaPresentation, WhatBecomesAnEntity) {
    // Value objects, lists and plain references are no entities; nodes inside a list are.
    const auto list = present(R"({"@context":"https://schema.org","@type":"ItemList",
        "itemListElement":{"@list":[{"@type":"ListItem","position":1},"text"]},
        "about":{"@id":"#ref"},"name":{"@value":"Value","@language":"en"},
        "text":{"@value":{"@type":"Thing","name":"inside a value"}}})");
    EXPECT_EQ(paths(list), (std::vector<std::string>{"", "/itemListElement/@list/0"}));
    EXPECT_EQ(list.entities[0].title, "Value");
    EXPECT_EQ(list.entities[1].title, "ListItem");

    // Without any context nothing expands: names as written, no name title.
    const auto plain =
        present(R"({"@type":"schema:Event","name":"Not a title","nested":{"x":1},"other":{"@type":[]}})");
    ASSERT_EQ(plain.entities.size(), 2u);
    EXPECT_EQ(plain.entities[0].types, (std::vector<std::string>{"schema:Event"}));
    EXPECT_EQ(plain.entities[0].title, "schema:Event");
    EXPECT_EQ(plain.entities[1].path, "/nested");
    EXPECT_EQ(plain.entities[1].title, "Untyped entity");
    EXPECT_EQ(plain.entities[1].properties, (std::vector<Property>{Property{"b1:/nested/x", "x", "x", {"1"}}}));

    // Full Schema.org IRIs show their short names in either scheme.
    const auto iris = present(R"({"@type":"http://schema.org/Person","https://schema.org/name":"Ada",
        "https://schema.org/a/b":"deep","http://other.example/name":"x"})");
    ASSERT_EQ(iris.entities.size(), 1u);
    EXPECT_EQ(iris.entities[0].types, (std::vector<std::string>{"Person"}));
    EXPECT_EQ(iris.entities[0].title, "Ada");
    std::vector<std::string> labels;
    for (const auto& property : iris.entities[0].properties) labels.push_back(property.label);
    // A Schema.org IRI with a further path segment has no short name.
    EXPECT_EQ(labels, (std::vector<std::string>{"http://other.example/name", "https://schema.org/a/b", "name"}));
}

TEST(SchemaPresentation, KeysAndPointers) {
    const auto presentation = present(R"({"@context":"https://schema.org","@type":"Thing",
        "a/b~c":{"@type":"Thing","z":1},"type":"Ignored?","id":"#me"})");
    ASSERT_EQ(presentation.entities.size(), 2u);
    const Entity& top = presentation.entities[0];
    // The context aliases id and type, so they are keywords, not properties.
    EXPECT_EQ(top.types, (std::vector<std::string>{"Thing"}));
    EXPECT_EQ(top.identifier, "https://example.com/page#me");
    ASSERT_EQ(top.properties.size(), 1u);
    EXPECT_EQ(top.properties[0].id, "b1:/a~1b~0c");
    EXPECT_EQ(top.properties[0].key, "a/b~c");
    EXPECT_EQ(presentation.entities[1].id, "b1:/a~1b~0c");
    EXPECT_EQ(presentation.entities[1].properties[0].id, "b1:/a~1b~0c/z");
}

TEST(SchemaPresentation, Identifiers) {
    const auto presentation =
        SchemaPresentation::make({block("b1", R"({"@graph":[{"@id":"_:b0","@type":"T"},{"@id":"#org","@type":"T"},
            {"@id":"http://[::1","@type":"T"},{"@id":["https://a.example/x","y"],"@type":"T"},
            {"@context":{"@base":"https://other.example/dir/"},"@id":"rel","@type":"T"},{"@id":7,"@type":"T"}]})")},
                                 std::string("https://example.com/page?x=1"), SchemaValidationLimits::standard);
    std::vector<std::optional<std::string>> identifiers;
    for (const auto& entity : presentation.entities) identifiers.push_back(entity.identifier);
    EXPECT_EQ(identifiers, (std::vector<std::optional<std::string>>{"_:b0", "https://example.com/page?x=1#org",
                                                                    "http://[::1", "https://a.example/x",
                                                                    "https://other.example/dir/rel", std::nullopt}));

    const auto withoutBase = SchemaPresentation::make({block("b1", R"({"@id":"#org","@type":"T"})")}, std::nullopt,
                                                      SchemaValidationLimits::standard);
    EXPECT_EQ(withoutBase.entities.at(0).identifier, "#org");
}

TEST(SchemaPresentation, ContextsApplyToTheirNodeOnly) {
    const auto presentation = present(R"({"@context":"https://schema.org","@type":"Thing",
        "a":{"@context":"https://example.org/ctx","@type":"Person","name":"X"},
        "b":{"@type":"Person","name":"Y"}})");
    ASSERT_EQ(presentation.entities.size(), 3u);
    EXPECT_EQ(presentation.entities[0].properties[0].values, (std::vector<std::string>{"Person"}));
    EXPECT_EQ(presentation.entities[0].properties[1].values, (std::vector<std::string>{"Y \u00B7 Person"}));
    EXPECT_EQ(presentation.entities[1].title, "Person");
    EXPECT_EQ(presentation.entities[2].title, "Y");
    EXPECT_EQ(
        presentation.limitations,
        (std::vector<std::string>{
            "External JSON-LD context https://example.org/ctx was not fetched; terms depending on it were skipped."}));
}

TEST(SchemaPresentation, SkippedTermsAndUnexpandedKeywords) {
    const auto presentation = present(R"({"@context":["https://schema.org",
            {"hidden":null,"tags":{"@id":"keywords","@container":"@language"},"rev":"@reverse"}],
        "@type":"Thing","hidden":{"@type":"Thing"},"tags":{"en":{"@type":"Thing"}},
        "@reverse":{"author":{"@type":"Book"}},"rev":{"author":{"@type":"Book"}},
        "@nest":{"x":{"@type":"Thing"}},"@language":"en","@index":"i"})");
    ASSERT_EQ(presentation.entities.size(), 1u);
    EXPECT_EQ(presentation.entities[0].properties,
              (std::vector<Property>{
                  Property{"b1:/tags", "tags", "keywords", {"Object with 1 properties (see entity details)"}}}));
    EXPECT_EQ(presentation.limitations,
              (std::vector<std::string>{
                  "@nest contents remain in original JSON; their entities are not expanded.",
                  "@reverse contents remain in original JSON; their entities are not expanded.",
                  "Map container for tags is not expanded; its values were skipped.",
              }));
}

TEST(SchemaPresentation, BlocksOfEverySyntaxAndBudgetTextsOnce) {
    const std::vector<StructuredDataBlock> blocks = {
        StructuredDataBlock{"b2", "{", {StructuredDataBlock::Syntax::Invalid{"Unexpected end."}}, {}},
        block("b1", R"({"@type":"T"})"),
        StructuredDataBlock{"b3", "[", {StructuredDataBlock::Syntax::Invalid{"Unexpected end."}}, {}},
        block("b4", R"([{"@type":"T"}])"),
        StructuredDataBlock{"b5", "{}", {StructuredDataBlock::Syntax::NotChecked{}}, {}},
    };
    const auto nothing = SchemaPresentation::make(blocks, std::nullopt, SchemaValidationLimits{0, 64, 200});
    EXPECT_TRUE(nothing.entities.empty());
    EXPECT_EQ(nothing.limitations, (std::vector<std::string>{
                                       "Block b2 is invalid JSON; its entities could not be displayed.",
                                       "Block b3 is invalid JSON; its entities could not be displayed.",
                                       "Block b5 has not been parsed; its entities could not be displayed.",
                                       kTraversalBudget,
                                   }));

    // The node budget is shared by all blocks.
    const auto shared = SchemaPresentation::make(blocks, std::nullopt, SchemaValidationLimits{2, 64, 200});
    EXPECT_EQ(paths(shared), (std::vector<std::string>{""}));
    EXPECT_EQ(shared.entities[0].blockID, "b1");
}

TEST(SchemaPresentation, DepthBudget) {
    // Objects nested 70 deep, each at the depth of its nesting.
    std::string json;
    for (int i = 0; i < 70; ++i) json += R"({"@type":"T","a":)";
    json += "1";
    for (int i = 0; i < 70; ++i) json += "}";
    const auto presentation = present(json);
    ASSERT_EQ(presentation.entities.size(), 65u);  // depths 0 to 64
    EXPECT_EQ(presentation.entities.back().path.size(), 64u * 2);
    EXPECT_EQ(presentation.entities.back().properties[0].values, (std::vector<std::string>{kAdditional}));
    EXPECT_EQ(presentation.entities[63].properties[0].values, (std::vector<std::string>{"T"}));
    EXPECT_EQ(presentation.limitations, (std::vector<std::string>{kTraversalBudget, kValueBudget}));

    // A deep block under generous limits is walked without recursion.
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += R"({"@type":"T","a":)";
    deep += "[]";
    for (int i = 0; i < 500; ++i) deep += "}";
    const auto walked = present(deep, SchemaValidationLimits{50000, 100000, 200});
    EXPECT_EQ(walked.entities.size(), 500u);
    EXPECT_TRUE(walked.limitations.empty());
}

TEST(SchemaPresentation, NodeAndSummaryBudgets) {
    const auto presentation = present(R"({"@type":"T","a":[1,2,3,4,5,6],"b":"x"})", SchemaValidationLimits{5, 64, 200});
    ASSERT_EQ(presentation.entities.size(), 1u);
    ASSERT_EQ(presentation.entities[0].properties.size(), 1u);
    EXPECT_EQ(presentation.entities[0].properties[0].values,
              (std::vector<std::string>{"1", "2", "3", "4", kAdditional}));
    EXPECT_EQ(presentation.limitations, (std::vector<std::string>{kTraversalBudget, kPropertyBudget, kValueBudget}));

    // Nested arrays each close with the marker once the budget is spent inside them.
    const auto nested = present(R"({"@type":"T","a":[[1,2,3],[4]]})", SchemaValidationLimits{100, 64, 200});
    const auto tight = present(R"({"@type":"T","a":[[1,2,3],[4]]})", SchemaValidationLimits{4, 64, 200});
    EXPECT_EQ(nested.entities[0].properties[0].values, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(tight.entities[0].properties[0].values, (std::vector<std::string>{"1", "2", kAdditional, kAdditional}));
}

TEST(SchemaPresentation, OversizedContextIsNotApplied) {
    std::string padding;
    for (int i = 0; i < 50000; ++i) padding += i ? ",0" : "0";
    const auto presentation = present(R"({"@context":["https://schema.org",{"pad":[)" + padding +
                                      R"(]}],"@type":"schema:Person","schema:name":"Ada"})");
    ASSERT_EQ(presentation.entities.size(), 1u);
    EXPECT_EQ(presentation.entities[0].title, "schema:Person");
    EXPECT_EQ(presentation.entities[0].properties[0].label, "schema:name");
    EXPECT_EQ(presentation.limitations,
              (std::vector<std::string>{"Context traversal budget reached; dependent terms were skipped."}));

    const auto fits =
        present(R"({"@context":["https://schema.org",{"pad":[0]}],"@type":"schema:Person","schema:name":"Ada"})");
    EXPECT_EQ(fits.entities[0].title, "Ada");
}

// A long key above many nodes would otherwise be copied into every path and id below it.
TEST(SchemaPresentation, PresentedTextStaysWithinItsBudget) {
    const std::string key(64 * 1024, 'k');
    std::string json = R"({"@type":"T",")" + key + R"(":[)";
    for (int i = 0; i < 1500; ++i) json += i ? R"(,{"@type":"T"})" : R"({"@type":"T"})";
    json += "]}";
    const auto presentation = present(json);
    std::size_t bytes = 0;
    for (const auto& entity : presentation.entities) {
        bytes += entity.id.size() + entity.path.size();
        for (const auto& property : entity.properties) bytes += property.id.size();
    }
    EXPECT_LT(presentation.entities.size(), 1501u);
    EXPECT_GT(presentation.entities.size(), 100u);
    EXPECT_LE(bytes, SchemaPresentation::kMaximumPresentedBytes);
    EXPECT_NE(std::find(presentation.limitations.begin(), presentation.limitations.end(), kTraversalBudget),
              presentation.limitations.end());

    // Language tags repeated over many texts are charged as well.
    std::string values;
    for (int i = 0; i < 3000; ++i) values += i ? ",\"v\"" : "\"v\"";
    const auto tagged = present(R"({"@type":"T","p":{"@value":[)" + values + R"(],"@language":")" +
                                std::string(32 * 1024, 'x') + R"("}})");
    std::size_t tagBytes = 0;
    for (const auto& text : tagged.entities.at(0).properties.at(0).values) tagBytes += text.size();
    EXPECT_LE(tagBytes, SchemaPresentation::kMaximumPresentedBytes);
    EXPECT_NE(std::find(tagged.limitations.begin(), tagged.limitations.end(), kValueBudget), tagged.limitations.end());
}

TEST(SchemaPresentation, FromAnAnalysedPage) {
    const std::string html = R"(<html><head>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Person","@id":"#me","name":"Ada"}</script>
<script type="application/ld+json">{"broken":</script>
</head><body><p>Hi</p></body></html>)";
    ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, kBase, kBase, Timestamp{},
                                  RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
    const auto snapshot = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), provenance);
    ASSERT_EQ(snapshot.structuredData.size(), 2u);
    const auto presentation = SchemaPresentation::make(snapshot.structuredData, snapshot.provenance.finalURL,
                                                       SchemaValidationLimits::standard);
    ASSERT_EQ(presentation.entities.size(), 1u);
    EXPECT_EQ(presentation.entities[0].blockID, snapshot.structuredData[0].id);
    EXPECT_EQ(presentation.entities[0].id, snapshot.structuredData[0].id + ":");
    EXPECT_EQ(presentation.entities[0].identifier, "https://example.com/page#me");
    EXPECT_EQ(presentation.limitations,
              (std::vector<std::string>{"Block " + snapshot.structuredData[1].id +
                                        " is invalid JSON; its entities could not be displayed."}));
}

TEST(SchemaPresentation, JSONCoding) {
    const auto presentation = present(R"({"@type":"T","@id":"x:y","p":{"@type":"U"}})");
    const JSON json = encodeJSON(presentation);
    EXPECT_TRUE(json["entities"][0].contains("identifier"));
    EXPECT_FALSE(json["entities"][1].contains("identifier"));
    EXPECT_EQ(json["entities"][1]["path"], "/p");
    EXPECT_EQ(decodeJSON<SchemaPresentation>(json), presentation);
}

}  // namespace SchemaPresentationTests
}  // namespace quiverbed
