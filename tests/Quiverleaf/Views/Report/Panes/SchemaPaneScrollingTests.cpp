// The Schema pane of a page with hundreds of entities in the report, turned with a mouse wheel through the X
// server: every frame is drawn, and what the reader looks at moves by exactly the scroll, also while cards above
// the view are built and turn out taller or shorter than their estimates.
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Report/ReportScrollDistance.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/LogWatch.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"

namespace quiverleaf::testing {
namespace SchemaPaneScrollingTests {

using namespace std::chrono_literals;
constexpr const char* kPage = "https://example.com/shop";
constexpr int kBlocks = 49;
// 27 blocks of 14 products and 22 of 13: 664 entities.
int productsIn(int block) { return block < 27 ? 14 : 13; }

// Blocks of products whose descriptions run from one word to several wrapped lines, so that no estimate fits.
std::string shopPage() {
    std::string html = "<!doctype html><title>Shop</title>";
    int product = 0;
    for (int block = 0; block < kBlocks; ++block) {
        std::string graph;
        for (int entity = 0; entity < productsIn(block); ++entity, ++product) {
            std::string description = "Sturdy";
            for (int word = 0; word < (product * 7) % 60; ++word) description += " and well made, number " +
                                                                                std::to_string(word);
            if (entity > 0) graph += ",";
            graph += R"({"@type": "Product", "name": "Product )" + std::to_string(product) + R"(", "description": ")" +
                     description + "\"";
            const char* extras[] = {"sku", "color", "material"};
            for (int extra = 0; extra < product % 4; ++extra)
                graph += std::string(", \"") + extras[extra] + R"(": "value )" + std::to_string(extra) + "\"";
            graph += "}";
        }
        html += "<script type=\"application/ld+json\">"
                R"({"@context": "https://schema.org", "@graph": [)" + graph + "]}</script>";
    }
    return html + "<main><p>Shop</p></main>";
}

class SchemaPaneScrollingTest : public ReportInAWindow {
protected:
    SchemaPaneScrollingTest() : ReportInAWindow(kPage, shopPage(), 1000, 800) {}

    SchemaPane* pane() {
        const auto panes = descendants<SchemaPane>(report->list());
        return panes.empty() ? nullptr : panes.front();
    }
    // The topmost entity card whose top is in view, and where it is drawn in the list.
    std::optional<std::pair<Gtk::Widget*, double>> topCard() {
        auto* shown = pane();
        if (!shown) return std::nullopt;
        std::optional<std::pair<Gtk::Widget*, double>> best;
        for (const auto& [entity, card] : shown->entityCards().builtCards()) {
            if (const auto y = drawnAt(*card);
                y && *y >= 0 && *y < report->list().visibleRect().height - 200 && (!best || *y < best->second))
                best = std::pair{card, *y};
        }
        return best;
    }
    std::optional<double> drawnAt(Gtk::Widget& card) {
        graphene_rect_t bounds;
        if (!card.get_parent() || !gtk_widget_compute_bounds(card.gobj(), report->list().gobj(), &bounds))
            return std::nullopt;
        return bounds.origin.y;
    }
    // Turns the wheel one notch at the middle of the list and checks every frame until it settles.
    void turnOneNotch(int direction) {
        auto& list = report->list();
        const auto reference = topCard();
        if (!reference) {
            auto* shown = pane();
            std::string seen = shown ? "pane" : "no pane";
            if (shown)
                for (const auto& [entity, card] : shown->entityCards().builtCards())
                    seen += " " + std::to_string(entity) + "@" + std::to_string(drawnAt(*card).value_or(-1));
            saveScreenshot(window, "schema-pane-no-card-in-view");
            FAIL() << "no card in view: " << seen;
        }
        auto* card = reference->first;
        const double before = reference->second;
        const double scrollBefore = list.visibleRect().y;
        const double distance = reportScrollDistance(direction, ScrollDeltaUnit::wheelNotches,
                                                     list.visibleRect().height);
        // Where the card may be drawn: where it was, and where the scroll takes it. The list draws its rows at
        // whole pixels.
        const double after =
            before - static_cast<double>(std::lround(scrollBefore + distance) - std::lround(scrollBefore));
        int frames = 0;
        std::optional<double> wrongly;
        std::function<void()> onFrame = [&] {
            ++frames;
            const auto y = drawnAt(*card);
            if (!y || (std::abs(*y - before) > 0.5 && std::abs(*y - after) > 0.5)) wrongly = y.value_or(-1e9);
        };
        const auto painted = g_signal_connect_swapped(
            window.get_frame_clock()->gobj(), "after-paint",
            G_CALLBACK(+[](std::function<void()>* frame) { (*frame)(); }), &onFrame);
        const LogWatch unallocatedSnapshots("without a current allocation");
        // Against the end the list stays where it is.
        const bool atTheEnd = direction < 0 ? scrollBefore <= 0
                                            : scrollBefore + list.visibleRect().height >= list.contentHeight() - 1;
        turnWheelAt(window.gobj(), 500, 400, direction);
        if (!atTheEnd) {
            EXPECT_TRUE(runMainLoopUntil([&] { return std::abs(list.visibleRect().y - scrollBefore) > 0.5 && frames > 0; }))
                << "the wheel did not scroll";
        }
        // Cards built by the scroll settle in the frames that follow.
        EXPECT_TRUE(waitUntilSettled(window));
        g_signal_handler_disconnect(window.get_frame_clock()->gobj(), painted);
        const bool clamped = list.visibleRect().y <= 0 ||
                             list.visibleRect().y + list.visibleRect().height >= list.contentHeight() - 1;
        EXPECT_EQ(unallocatedSnapshots.count(), 0u) << "a frame drawn without its layout";
        EXPECT_GT(frames, 0);
        if (clamped) return;
        EXPECT_FALSE(wrongly) << "a frame showed the card at " << *wrongly << ", not at " << before << " or "
                              << after;
        const auto now = drawnAt(*card);
        ASSERT_TRUE(now);
        EXPECT_NEAR(*now, after, 0.5) << "the content moved by " << before - *now << " for a scroll of " << distance;
    }

};

TEST_F(SchemaPaneScrollingTest, TheWheelMovesTheContentByExactlyTheScrollAndEveryFrameIsDrawn) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "the wheel cannot be turned: " << why;
    ASSERT_EQ(harness.model->schemaPresentation()->entities.size(), 664u);
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    const std::string schemaRow(rawValue(ReaderPane::schema));
    harness.model->requestReportNavigation(schemaRow, ReaderPane::schema);
    ASSERT_TRUE(runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); }));
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(pane());

    for (int notch = 0; notch < 15; ++notch) {
        SCOPED_TRACE("down, notch " + std::to_string(notch));
        turnOneNotch(1);
        if (HasFatalFailure()) return;
    }
    // Far into the pane, where the cards above were never built, then back up through them.
    auto& list = report->list();
    const auto rows = report->rowIDs();
    const auto row = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), schemaRow) - rows.begin());
    list.scrollToY(list.rectOfRow(row).y + list.rectOfRow(row).height / 2);
    ASSERT_TRUE(waitUntilSettled(window));
    for (int notch = 0; notch < 40; ++notch) {
        SCOPED_TRACE("up, notch " + std::to_string(notch));
        turnOneNotch(-1);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(distinctColourCount(saveScreenshot(window, "schema-pane-scrolled-up")), 2u);
}

}  // namespace SchemaPaneScrollingTests
}  // namespace quiverleaf::testing
