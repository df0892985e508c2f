#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/PaneSnapshots.h"

namespace quiverleaf {
namespace OverviewContentTests {

using quiverbed::MetadataOccurrence;
using Kind = MetadataOccurrence::Kind;

MetadataOccurrence metadata(Kind kind, std::string value) {
    MetadataOccurrence occurrence;
    occurrence.kind = kind;
    occurrence.value = std::move(value);
    return occurrence;
}

TEST(OverviewContent, PageTitleTakesTheFirstRuleThatGivesAValue) {
    struct Case {
        const char* name;
        std::string finalURL;
        std::vector<MetadataOccurrence> metadata;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"first of two titles", "https://example.com/",
         {metadata(Kind::description, "About"), metadata(Kind::title, " First "), metadata(Kind::title, "Second")},
         " First "},
        {"empty first title wins over the host", "https://example.com/",
         {metadata(Kind::title, ""), metadata(Kind::title, "Second")}, ""},
        {"no title: the host", "https://www.example.com:8443/a?b#c", {metadata(Kind::description, "About")},
         "www.example.com"},
        {"an IPv6 host without brackets", "http://[2001:db8::1]/", {}, "2001:db8::1"},
        {"no host", "file:///tmp/page.html", {}, "Page report"},
        {"not a URL at all", "", {}, "Page report"},
    };
    for (const auto& entry : cases) {
        auto snapshot = testing::snapshotAt(entry.finalURL);
        snapshot.metadata = entry.metadata;
        EXPECT_EQ(pageTitle(snapshot), entry.title) << entry.name;
    }
}

TEST(OverviewContent, CountsTheWholeSnapshotInTileOrder) {
    auto empty = testing::snapshotAt("https://example.com/page");
    EXPECT_EQ(OverviewContent::make(empty).tiles,
              (std::vector<CountTile>{{0, "Headings"}, {0, "Links"}, {0, "Images"}}));

    auto full = empty;
    full.headings.resize(2);
    full.links.resize(5);
    full.images.resize(1);
    const auto content = OverviewContent::make(full);
    EXPECT_EQ(content.tiles, (std::vector<CountTile>{{2, "Headings"}, {5, "Links"}, {1, "Images"}}));
    EXPECT_EQ(content.url, "https://example.com/page");
    EXPECT_EQ(content.title, "example.com");
}

}  // namespace OverviewContentTests
}  // namespace quiverleaf
