#include "Quiverleaf/Views/MainWindow/LaterSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "Quiverleaf/Support/MainLoopWait.h"

namespace quiverleaf::testing {
namespace {

// Steps that each write their name to a shared log.
struct LoggedSteps {
    std::vector<std::string> log;
    OnceStep first{[this] { log.push_back("first"); }};
    OnceStep second{[this] { log.push_back("second"); }};
    OnceStep third{[this] { log.push_back("third"); }};
};

// A widget never shown has no frame clock: its steps start at once.
TEST(LaterSteps, RunOneStepPerTurnInOrderAndThoseRunSoonerOnce) {
    LoggedSteps steps;
    LaterSteps later;
    later.add(steps.first);
    later.add(steps.second);
    later.add(steps.third);
    Gtk::Box unshown;
    later.startAfterFirstFrame(unshown);
    later.whenDone([&] { steps.log.push_back("done"); });
    // Something needed the second part before its turn: it is built then, and only then.
    steps.second.run();
    steps.second.run();
    EXPECT_TRUE(later.pending());

    const auto stepsRun = [&] { return std::count_if(steps.log.begin(), steps.log.end(), [](auto& entry) { return entry != "done"; }); };
    auto run = stepsRun();
    while (steps.log.empty() || steps.log.back() != "done") {
        ASSERT_TRUE(g_main_context_iteration(nullptr, TRUE));
        // Never two steps in one turn: each must stay short enough for input to come between.
        EXPECT_LE(stepsRun() - run, 1) << steps.log.back();
        run = stepsRun();
    }
    EXPECT_EQ(steps.log, (std::vector<std::string>{"second", "first", "third", "done"}));
    EXPECT_FALSE(later.pending());
    // Asked for after the steps are done, it runs at once.
    later.whenDone([&] { steps.log.push_back("done again"); });
    EXPECT_EQ(steps.log.back(), "done again");
}

TEST(LaterSteps, StepsThatAskForThemselvesRunOnce) {
    int runs = 0;
    OnceStep* self = nullptr;
    OnceStep step{[&] {
        ++runs;
        self->run();
    }};
    self = &step;
    step.run();
    step.run();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(step.done());
}

TEST(LaterSteps, GoneBeforeItsTurnRunsNothing) {
    LoggedSteps steps;
    {
        LaterSteps later;
        later.add(steps.first);
        Gtk::Box unshown;
        later.startAfterFirstFrame(unshown);
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(steps.log.empty());
    EXPECT_FALSE(steps.first.done());
}

} // namespace
} // namespace quiverleaf::testing
