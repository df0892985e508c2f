#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReportDisclosures.h"

namespace quiverleaf {
namespace ReportReadingPositionTests {

using quiverbed::PageSnapshot;
using Origin = quiverbed::ResponseProvenance::Origin;

PageSnapshot pageAt(const std::string& requested, const std::string& final, Origin origin) {
    PageSnapshot snapshot;
    snapshot.provenance.origin = origin;
    snapshot.provenance.requestedURL = requested;
    snapshot.provenance.finalURL = final;
    return snapshot;
}

TEST(ReportReadingPosition, OnlyTheSamePageKeepsThePlace) {
    struct Case {
        const char* name;
        std::optional<std::string> shown;
        PageSnapshot next;
        bool keeps;
    };
    const Case cases[] = {
        {"the first page", std::nullopt, pageAt("https://a.example/", "https://a.example/", Origin::http), false},
        {"another address", "https://a.example/", pageAt("https://b.example/", "https://b.example/", Origin::http),
         false},
        {"a followed link", "https://a.example/", pageAt("https://a.example/next", "https://a.example/next", Origin::http),
         false},
        {"a local file", "https://a.example/", pageAt("file:///tmp/a.html", "file:///tmp/a.html", Origin::localFixture),
         false},
        {"the rendered capture of the page", "https://a.example/",
         pageAt("https://a.example/", "https://a.example/", Origin::webKitDOM), true},
        {"a redirect to the page shown", "https://a.example/",
         pageAt("http://a.example/", "https://a.example/", Origin::http), true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReportReadingPosition::keeps(testCase.shown, testCase.next), testCase.keeps) << testCase.name;
    }
}

TEST(ReportDisclosures, RemembersWhatIsOpenUntilCleared) {
    ReportDisclosures disclosures;
    const auto card = ReportDisclosures::key("What to improve", "missing-description");
    EXPECT_FALSE(disclosures.isOpen(card));
    disclosures.setOpen(card, true);
    disclosures.setOpen(ReportDisclosures::key("Access", "developer-details"), true);
    EXPECT_TRUE(disclosures.isOpen(card));
    disclosures.setOpen(card, false);
    EXPECT_FALSE(disclosures.isOpen(card));
    EXPECT_TRUE(disclosures.isOpen("Access/developer-details"));
    disclosures.clear();
    EXPECT_FALSE(disclosures.isOpen("Access/developer-details"));
}

}  // namespace ReportReadingPositionTests
}  // namespace quiverleaf
