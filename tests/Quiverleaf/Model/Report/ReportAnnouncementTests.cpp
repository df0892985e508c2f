/*
 * Checks the two halves of announcing a finished report: the words to say, built from the page
 * snapshot, and whether an arrival is to be announced at all, decided by comparing it with the one
 * already shown. The snapshots hold only a final address and perhaps a title.
 */
#include "Quiverleaf/Model/Report/ReportAnnouncement.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace ReportAnnouncementTests {

using quiverbed::MetadataOccurrence;
using quiverbed::PageSnapshot;

// With std::nullopt no title entry is added at all, which differs from a title that is present but
// empty.
PageSnapshot titled(std::optional<std::string> title, std::string finalURL = "https://garden.example/tomatoes") {
    PageSnapshot snapshot;
    snapshot.provenance.finalURL = std::move(finalURL);
    if (title) {
        MetadataOccurrence metadata;
        metadata.kind = MetadataOccurrence::Kind::title;
        metadata.value = *title;
        snapshot.metadata.push_back(metadata);
    }
    return snapshot;
}

TEST(ReportAnnouncement, SaysThePagesTitleElseItsHost) {
    EXPECT_EQ(ReportAnnouncement::text(titled("Tomatoes - Garden")), "Report ready: Tomatoes - Garden");
    EXPECT_EQ(ReportAnnouncement::text(titled(std::nullopt)), "Report ready: garden.example");
}

// Every presentation of a history entry is news; the capture or the original again in its place is not.
TEST(ReportAnnouncement, AnnouncesEachPresentationOnce) {
    const UUID first = UUID::random(), second = UUID::random();
    // The cases vary id and address separately. A new id with the same address is announced, the
    // same id with another address is not, so the id decides.
    const ReportArrival page{first, "https://a.example/", std::nullopt};
    const struct {
        const char* name;
        std::optional<ReportArrival> shown;
        ReportArrival next;
        bool announces;
    } cases[] = {
        {"the first report", std::nullopt, page, true},
        {"another page, a reload or a step Back", page, ReportArrival{second, "https://a.example/", std::nullopt},
         true},
        {"the capture replacing the page", page, ReportArrival{first, "https://a.example/moved", std::nullopt},
         false},
        {"a new find text", page, page, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReportAnnouncement::announces(testCase.shown, testCase.next), testCase.announces) << testCase.name;
    }
}

}  // namespace ReportAnnouncementTests
}  // namespace quiverleaf
