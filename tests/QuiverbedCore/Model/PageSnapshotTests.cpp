#include "QuiverbedCore/Model/PageSnapshot.h"

#include <gtest/gtest.h>

#include "QuiverbedCore/JSON/JSONCoding.h"

namespace quiverbed {
namespace PageSnapshotTests {

PageSnapshot fresh() {
    return PageSnapshot(ResponseProvenance{ResponseProvenance::Origin::localFixture, "https://example.com/",
                                           "https://example.com/", Timestamp{}, {"Local file", "", {}},
                                           std::nullopt, {}, {}, std::nullopt},
                        SourceCapture::fromHTML("<p>x</p>"));
}

TEST(PageSnapshot, StartsWithSixteenPlaceholderRows) {
    auto snapshot = fresh();
    EXPECT_EQ(snapshot.version, 1);
    ASSERT_EQ(snapshot.coverage.size(), 16u);
    auto capabilities = allCases<Capability>();
    for (std::size_t i = 0; i < capabilities.size(); ++i) {
        EXPECT_EQ(snapshot.coverage[i], (Coverage{capabilities[i], Coverage::State::notImplemented, {}}));
    }
    EXPECT_EQ(snapshot.coverageRow(Capability::robotsPolicy).capability, Capability::robotsPolicy);

    auto json = encodeJSON(snapshot);
    for (const char* key : {"mainContent", "siteTechnology", "schemaValidation"}) EXPECT_FALSE(json.contains(key));
    for (const char* key : {"diagnostics", "blocks", "headings", "links", "images", "metadata", "structuredData",
                            "schemaFormats", "policy", "findings"}) {
        EXPECT_EQ(json.at(key), JSON::array()) << key;
    }
}

TEST(PageSnapshot, OrderAndVersionMatter) {
    auto a = fresh();
    auto b = fresh();
    EXPECT_EQ(a, b);
    std::swap(b.coverage[0], b.coverage[1]);
    EXPECT_NE(a, b);
    b = fresh();
    b.version = 2;
    EXPECT_NE(a, b);
    a.links = {LinkOccurrence{}, LinkOccurrence{}};
    a.links[0].id = "n1";
    b = a;
    std::swap(b.links[0], b.links[1]);
    EXPECT_NE(a, b);
}

TEST(PageSnapshot, MissingOptionalKeyDecodesAsAbsent) {
    auto snapshot = fresh();
    snapshot.mainContent = ContentSelection{{"block-n1"}, "main element", {}};
    auto json = encodeJSON(snapshot);
    EXPECT_EQ(decodeJSON<PageSnapshot>(json), snapshot);
    json.erase("mainContent");
    EXPECT_FALSE(decodeJSON<PageSnapshot>(json).mainContent.has_value());
}

}  // namespace PageSnapshotTests
}  // namespace quiverbed
