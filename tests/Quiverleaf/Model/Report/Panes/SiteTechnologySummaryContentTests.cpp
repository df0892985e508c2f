/*
 * Checks how the summary of a site's detected technology is derived from a page snapshot: whether
 * it shows, whether it offers a link and evidence, and which lines it lists. Both tests start from
 * testing::snapshotAt, attach a report and hand the snapshot to
 * SiteTechnologySummaryContent::make, then compare the returned value. The outcome turns on the
 * address, the origin and the report, so the first test varies those three together.
 */
#include "Quiverleaf/Model/Report/Panes/SiteTechnologySummaryContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/PaneSnapshots.h"

namespace quiverleaf {
namespace SiteTechnologySummaryContentTests {

using quiverbed::SiteTechnologyDetection;
using quiverbed::SiteTechnologyReport;
using Category = SiteTechnologyDetection::Category;
using Origin = quiverbed::ResponseProvenance::Origin;

SiteTechnologyDetection detection(Category category, std::string name, std::vector<std::string> signals = {}) {
    return {category, std::move(name), std::move(signals), {}};
}

TEST(SiteTechnologySummaryContent, VisibilityLinkAndEvidenceByDetectionsAndAddress) {
    const SiteTechnologyReport detected{{detection(Category::server, "nginx", {"Server header"})}, {"Hints only"}};
    // Has a report but no detections. It keeps "a report exists" apart from "something was
    // detected": the hints alone must not bring up the evidence.
    const SiteTechnologyReport limitsOnly{{}, {"Hints only"}};
    struct Case {
        const char* name;
        std::string finalURL;
        Origin origin;
        std::optional<SiteTechnologyReport> report;
        bool visible;
        bool builtWith;
        bool evidence;
    };
    // In these rows the link follows the address and origin, the evidence follows the detections,
    // and the summary is visible when either is there. A private address with detections therefore
    // shows evidence without a link.
    const std::vector<Case> cases = {
        {"public page with detections", "https://example.com/", Origin::http, detected, true, true, true},
        {"local file with detections", "https://example.com/", Origin::localFixture, detected, true, false, true},
        {"public page without detections", "https://example.com/", Origin::http, limitsOnly, true, true, false},
        {"public page without a report", "https://example.com/", Origin::http, std::nullopt, true, true, false},
        {"local file without detections", "https://example.com/", Origin::localFixture, limitsOnly, false, false,
         false},
        {"private address without detections", "http://10.0.0.2/", Origin::http, std::nullopt, false, false, false},
        {"private address with detections", "http://10.0.0.2/", Origin::http, detected, true, false, true},
    };
    for (const auto& entry : cases) {
        auto snapshot = testing::snapshotAt(entry.finalURL, entry.origin);
        snapshot.siteTechnology = entry.report;
        const auto content = SiteTechnologySummaryContent::make(snapshot);
        EXPECT_EQ(content.visible, entry.visible) << entry.name;
        EXPECT_EQ(content.builtWithURL.has_value(), entry.builtWith) << entry.name;
        EXPECT_EQ(content.showsEvidence, entry.evidence) << entry.name;
    }
}

// The input runs server, hosting, builder, hosting, hosting, while the lines come out as builder,
// hosting, server. Names within a line keep the report's order, and a repeated name is not merged,
// so "Alpha Hosting" appears twice.
TEST(SiteTechnologySummaryContent, OneLinePerCategoryInTableOrderWithNamesInReportOrder) {
    auto snapshot = testing::snapshotAt("https://example.com/");
    snapshot.siteTechnology = SiteTechnologyReport{
        {detection(Category::server, "nginx"), detection(Category::hosting, "Alpha Hosting"),
         detection(Category::builder, "SiteMaker"), detection(Category::hosting, "Beta Cloud"),
         detection(Category::hosting, "Alpha Hosting")},
        {}};
    EXPECT_EQ(SiteTechnologySummaryContent::make(snapshot).lines,
              (std::vector<TechnologyLine>{
                  {Category::builder, "Built with", "SiteMaker"},
                  {Category::hosting, "Hosted by", "Alpha Hosting, Beta Cloud, Alpha Hosting"},
                  {Category::server, "Server", "nginx"},
              }));
}

}  // namespace SiteTechnologySummaryContentTests
}  // namespace quiverleaf
