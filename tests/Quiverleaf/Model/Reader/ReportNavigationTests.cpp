/*
 * Follows a request to jump to a heading or a row of a report from being asked to being finished
 * or dropped. Asking either binds it to the report shown, leaves it waiting for the report of the
 * current load, or drops it. An arriving report keeps only a request that waited for that very
 * load, and decides the pane. Finishing needs the pending request and the report it is bound to,
 * and may leave a failure text for the next request to collect.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Reader/ReportNavigation.h"

namespace quiverleaf {
namespace {

// Fixed for the whole run, so a row can expect the same ids that it passes in.
const UUID kReport = UUID::random();
const UUID kLoad = UUID::random();

// Which report a request is bound to, or whether it stays pending at all, by target, report shown and load.
TEST(ReportNavigation, ARequestIsBoundToTheReportShownUnlessAHeadingWaitsForTheLoadsReport) {
    struct Case {
        const char* name;
        std::string target;
        std::optional<UUID> shownReport;
        bool loading;
        bool pending;
        std::optional<UUID> boundTo;
    };
    // A heading's target is the raw value of its pane and so fits whichever report comes next,
    // while a row such as "block-3" is bound to the report shown even during a load.
    const std::string heading(rawValue(ReaderPane::links));
    const std::vector<Case> cases = {
        {"a heading, idle", heading, kReport, false, true, kReport},
        {"a heading during a load", heading, kReport, true, true, std::nullopt},
        {"a heading during a first load", heading, std::nullopt, true, true, std::nullopt},
        {"a row during a load", "block-3", kReport, true, true, kReport},
        {"a row without a report", "block-3", std::nullopt, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportNavigation navigation;
        const auto token = navigation.focusToken();
        // Nothing has failed yet, so there is no earlier failure text to hand back.
        EXPECT_EQ(navigation.ask(c.target, ReaderPane::links, c.shownReport, c.loading, kLoad), std::nullopt);
        EXPECT_NE(navigation.focusToken(), token) << "every request renews the token";
        ASSERT_EQ(navigation.request().has_value(), c.pending);
        EXPECT_EQ(navigation.generation().has_value(), c.pending);
        // A dropped request leaves nothing more to compare, though it too has renewed the token.
        if (!c.pending) continue;
        EXPECT_EQ(*navigation.request(),
                  (ReaderReportNavigationRequest{navigation.focusToken(), c.target, ReaderPane::links, c.boundTo}));
        EXPECT_EQ(navigation.waitsForReport(), !c.boundTo);
    }
}

// What a report arriving keeps of a request, by target and by the load it was asked in.
TEST(ReportNavigation, OnlyARequestWaitingForTheArrivingLoadsReportCarriesOver) {
    struct Case {
        const char* name;
        std::string target;
        bool loading;  // the request waits for the load's report only when asked during the load
        UUID arrivingLoad;
        ReaderPane pane;
        std::optional<std::string> scrollTarget;
    };
    const std::string heading(rawValue(ReaderPane::content));
    const UUID otherLoad = UUID::random();
    const std::vector<Case> cases = {
        {"a heading asked during the load", heading, true, kLoad, ReaderPane::content, std::nullopt},
        {"a heading asked during another load", heading, true, otherLoad, ReaderPane::overview, std::nullopt},
        {"a heading already bound", heading, false, kLoad, ReaderPane::overview, std::nullopt},
        {"a row already bound", "block-3", false, kLoad, ReaderPane::overview, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportNavigation navigation;
        // The report shown is the same in all rows, so only the target and the loading flag decide
        // whether the request waits.
        navigation.ask(c.target, ReaderPane::content, kReport, c.loading, kLoad);
        // Set so that the arrival has something to clear: all four rows expect no scroll target
        // afterwards, even where the request is carried over.
        navigation.setScrollTarget("block-1");
        const auto asked = navigation.request();
        const UUID arriving = UUID::random();
        EXPECT_EQ(navigation.arrive(arriving, c.arrivingLoad), c.pane);
        EXPECT_EQ(navigation.scrollTarget(), c.scrollTarget);
        if (c.pane == ReaderPane::overview) {
            EXPECT_EQ(navigation.request(), std::nullopt);
        } else {
            // The carried request is the one asked, now bound to the arriving report, so its token
            // still matches the one handed out.
            EXPECT_EQ(navigation.request(), asked->withReportID(arriving));
        }
    }
}

// A failed jump's text lasts until the next request or report, which hand it back once.
TEST(ReportNavigation, AFailureEndsWithTheNextRequest) {
    ReportNavigation navigation;
    navigation.ask("block-3", ReaderPane::content, kReport, false, kLoad);
    // Copied by value, because finishing clears the request held by the navigation and the copy is
    // needed for the later attempts.
    const auto request = *navigation.request();
    // Being refused must leave the request pending, otherwise the next call with the right report
    // could not succeed.
    EXPECT_FALSE(navigation.finish(request, UUID::random(), "lost")) << "another report";
    EXPECT_TRUE(navigation.finish(request, kReport, "lost"));
    EXPECT_EQ(navigation.request(), std::nullopt);
    EXPECT_EQ(navigation.failure(), "lost");
    EXPECT_FALSE(navigation.finish(request, kReport, "again")) << "no longer pending";

    // Asking returns the text "lost" and clears it in the same step, so the request after this one
    // gets nothing back.
    EXPECT_EQ(navigation.ask("block-4", ReaderPane::content, kReport, false, kLoad), "lost");
    EXPECT_EQ(navigation.failure(), std::nullopt);
    EXPECT_EQ(navigation.ask("block-5", ReaderPane::content, kReport, false, kLoad), std::nullopt);
}

} // namespace
} // namespace quiverleaf
