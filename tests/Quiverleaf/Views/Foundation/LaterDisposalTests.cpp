// Widgets let go of leave their parent at once and are destroyed in idle steps, one a step, and never more than a
// bounded number wait.
#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "Quiverleaf/Views/Foundation/LaterDisposal.h"

namespace quiverleaf::testing {
namespace LaterDisposalTests {

// A managed label in the box that notes its own destruction.
struct Watched {
    Gtk::Label* label = nullptr;
    std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);
};

Watched addLabel(Gtk::Box& box) {
    Watched watched;
    watched.label = Gtk::make_managed<Gtk::Label>("A row that goes");
    watched.label->signal_destroy().connect([flag = watched.destroyed] { *flag = true; });
    box.append(*watched.label);
    return watched;
}

void iterateOnce() { g_main_context_iteration(nullptr, FALSE); }

TEST(LaterDisposal, AWidgetLeavesAtOnceAndIsDestroyedInALaterStepWithWhatItPointsInto) {
    Gtk::Box box;
    LaterDisposal disposal;
    const auto first = addLabel(box);
    const auto second = addLabel(box);
    auto keptAlive = std::make_shared<int>(7);
    std::weak_ptr<int> kept = keptAlive;
    disposal.take(*first.label, std::move(keptAlive));
    disposal.take(*second.label);

    EXPECT_EQ(box.get_first_child(), nullptr) << "a widget let go of is still in its parent";
    EXPECT_FALSE(*first.destroyed);
    EXPECT_FALSE(kept.expired()) << "what the widget points into went before it";
    EXPECT_EQ(disposal.pending(), 2u);

    for (int step = 0; step < 100 && !*first.destroyed; ++step) iterateOnce();
    EXPECT_TRUE(*first.destroyed);
    EXPECT_TRUE(kept.expired());
    EXPECT_FALSE(*second.destroyed) << "two widgets destroyed in one step";
    for (int step = 0; step < 100 && disposal.pending() > 0; ++step) iterateOnce();
    EXPECT_TRUE(*second.destroyed);
}

TEST(LaterDisposal, AStormOfWidgetsKeepsAtMostTheBoundWaitingOldestGoingFirst) {
    Gtk::Box box;
    LaterDisposal disposal;
    std::vector<Watched> taken;
    for (std::size_t i = 0; i < LaterDisposal::kMostPending + 5; ++i) {
        taken.push_back(addLabel(box));
        disposal.take(*taken.back().label);
        EXPECT_LE(disposal.pending(), LaterDisposal::kMostPending);
    }
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(*taken[i].destroyed, i < 5) << i;
}

// A storm of loads lets go of a few rows of each report: the widgets of the oldest reports go at once, so no more
// than a bound of reports stay alive for them.
TEST(LaterDisposal, AStormOfReportsKeepsAtMostTheBoundOfThemAlive) {
    Gtk::Box box;
    LaterDisposal disposal;
    std::vector<std::weak_ptr<int>> reports;
    for (int report = 0; report < 6; ++report) {
        auto kept = std::make_shared<int>(report);
        reports.push_back(kept);
        for (int row = 0; row < 3; ++row) disposal.take(*addLabel(box).label, kept);
    }
    for (std::size_t report = 0; report < reports.size(); ++report)
        EXPECT_EQ(reports[report].expired(), report + LaterDisposal::kMostKeptAlive < reports.size()) << report;
    EXPECT_EQ(disposal.pending(), 3 * LaterDisposal::kMostKeptAlive);
}

TEST(LaterDisposal, WhatWaitsIsDestroyedWithTheDisposal) {
    Gtk::Box box;
    Watched watched = addLabel(box);
    {
        LaterDisposal disposal;
        disposal.take(*watched.label);
        EXPECT_FALSE(*watched.destroyed);
    }
    EXPECT_TRUE(*watched.destroyed);
    iterateOnce();  // no idle step of a disposal that went is left behind
}

} // namespace LaterDisposalTests
} // namespace quiverleaf::testing
