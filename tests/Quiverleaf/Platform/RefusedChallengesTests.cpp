// Which cancelled loads a refused credentials challenge ended, in the orders WebKit reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quiverleaf/Platform/RefusedChallenges.h"

namespace quiverleaf::testing {
namespace {

constexpr const char* kSite = "http://127.0.0.1:8080";
constexpr const char* kOther = "https://cdn.example";

struct Event {
    enum Kind { refused, committed, failed } kind;
    std::string origin;
};

TEST(RefusedChallenges, ACancelledLoadIsAFailureOnlyWhenItsOriginsChallengeWasRefused) {
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<bool> failures;  // one per failed event: whether the challenge ended it
    } cases[] = {
        {"the challenge before the cancelled load", {{Event::refused, kSite}, {Event::failed, kSite}}, {true}},
        // A machine under load can report the refusal before the load it belongs to has started; nothing
        // between the two may drop it.
        {"the refusal of a page that had just finished",
         {{Event::committed, kSite}, {Event::refused, kSite}, {Event::failed, kSite}},
         {true}},
        {"a load replaced by the next", {{Event::failed, kSite}}, {false}},
        {"another origin's challenge", {{Event::refused, kOther}, {Event::failed, kSite}}, {false}},
        {"a refusal counts once", {{Event::refused, kSite}, {Event::failed, kSite}, {Event::failed, kSite}},
         {true, false}},
        {"a page's resource refused after its document came",
         {{Event::refused, kSite}, {Event::committed, kSite}, {Event::failed, kSite}},
         {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedChallenges challenges;
        std::vector<bool> failures;
        for (const auto& event : c.events) {
            switch (event.kind) {
                case Event::refused: challenges.refused(event.origin); break;
                case Event::committed: challenges.committed(); break;
                case Event::failed: failures.push_back(challenges.endedLoadAt(event.origin)); break;
            }
        }
        EXPECT_EQ(failures, c.failures);
    }
}

} // namespace
} // namespace quiverleaf::testing
