/*
 * Checks where the reader is placed when a report arrives, and which parts of a report are
 * remembered as open. An arrival carries a presentation id, a page address and perhaps a place to
 * return to; placementFor weighs it against the arrival shown before and answers top, keep or
 * returnTo. The disclosure state is tested by itself, as a set of keys that lasts until it is
 * cleared.
 */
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

// The requested and final addresses differ in the first case, http against https, so taking the
// requested one would fail. The origin makes no difference to the result.
TEST(ReportReadingPosition, ThePageOfASnapshotIsWhereItWasObtainedInTheEnd) {
    EXPECT_EQ(ReportReadingPosition::pageOf(pageAt("http://a.example/", "https://a.example/", Origin::http)),
              "https://a.example/");
    EXPECT_EQ(ReportReadingPosition::pageOf(pageAt("https://a.example/", "https://a.example/", Origin::webKitDOM)),
              "https://a.example/");
}

TEST(ReportReadingPosition, BackAndForwardReturnANewPageOpensAtTheTopAndTheSamePageKeepsThePlace) {
    using Kind = ReportPlacement::Kind;
    const UUID first = UUID::random(), second = UUID::random();
    // The second value is not zero, so a placement that kept the name but lost the 14.5 would fail
    // the comparison of whole placements below.
    const ReportPlace farDown{"Content-p-812", 14.5};
    const ReportPlace links{"Links", 0};
    // Left out, returningTo is empty: the arrival then stands for an entry with no remembered
    // place.
    const auto arrival = [](UUID presentation, std::string page, std::optional<ReportPlace> returningTo = {}) {
        return ReportArrival{presentation, std::move(page), std::move(returningTo)};
    };
    struct Case {
        const char* name;
        std::optional<ReportArrival> shown;
        ReportArrival next;
        ReportPlacement placement;
    };
    // The cases fix an order of precedence. The same presentation id keeps the place, even when
    // the arrival still carries a place to return to, as in the last case. Otherwise a remembered
    // place wins, even if the address is the one already shown. Only then does an equal address
    // keep the place, and all else opens at the top.
    const Case cases[] = {
        {"the first page", std::nullopt, arrival(first, "https://a.example/"), {Kind::top, {}}},
        {"another address", arrival(first, "https://a.example/"), arrival(second, "https://b.example/"),
         {Kind::top, {}}},
        {"a followed link", arrival(first, "https://a.example/"), arrival(second, "https://a.example/next"),
         {Kind::top, {}}},
        {"a local file", arrival(first, "https://a.example/"), arrival(second, "file:///tmp/a.html"), {Kind::top, {}}},
        {"a reload, or the same address again", arrival(first, "https://a.example/"),
         arrival(second, "https://a.example/"), {Kind::keep, {}}},
        {"the rendered capture replacing the page", arrival(first, "https://a.example/"),
         arrival(first, "https://a.example/"), {Kind::keep, {}}},
        {"a capture whose script moved to another address", arrival(first, "https://a.example/"),
         arrival(first, "https://a.example/moved"), {Kind::keep, {}}},
        {"Back to a page left far down", arrival(first, "https://b.example/"),
         arrival(second, "https://a.example/", farDown), {Kind::returnTo, farDown}},
        {"Forward to a page left at its links", arrival(first, "https://a.example/"),
         arrival(second, "https://b.example/", links), {Kind::returnTo, links}},
        {"Back to an earlier visit of the page shown", arrival(first, "https://a.example/"),
         arrival(second, "https://a.example/", farDown), {Kind::returnTo, farDown}},
        {"Back to an entry never left", arrival(first, "https://b.example/"), arrival(second, "https://a.example/"),
         {Kind::top, {}}},
        {"the first report shown of an entry returned to", std::nullopt,
         arrival(second, "https://a.example/", farDown), {Kind::returnTo, farDown}},
        {"the capture after Back keeps where the reader went since", arrival(second, "https://a.example/", farDown),
         arrival(second, "https://a.example/", farDown), {Kind::keep, {}}},
    };
    for (const auto& testCase : cases) {
        const auto placement = ReportReadingPosition::placementFor(testCase.shown, testCase.next);
        // The kind is compared first by itself, so a failure tells a wrong decision from a right
        // one that carries the wrong place.
        EXPECT_EQ(placement.kind, testCase.placement.kind) << testCase.name;
        EXPECT_EQ(placement, testCase.placement) << testCase.name;
    }
}

TEST(ReportDisclosures, RemembersWhatIsOpenUntilCleared) {
    ReportDisclosures disclosures;
    const auto card = ReportDisclosures::key("What to improve", "missing-description");
    EXPECT_FALSE(disclosures.isOpen(card));
    disclosures.setOpen(card, true);
    // A second key is opened so that closing the card can be seen to leave other entries alone.
    disclosures.setOpen(ReportDisclosures::key("Access", "developer-details"), true);
    EXPECT_TRUE(disclosures.isOpen(card));
    disclosures.setOpen(card, false);
    EXPECT_FALSE(disclosures.isOpen(card));
    // Asks with the joined text instead of key(), which pins the format: section, a slash, then
    // the item.
    EXPECT_TRUE(disclosures.isOpen("Access/developer-details"));
    disclosures.clear();
    EXPECT_FALSE(disclosures.isOpen("Access/developer-details"));
}

}  // namespace ReportReadingPositionTests
}  // namespace quiverleaf
