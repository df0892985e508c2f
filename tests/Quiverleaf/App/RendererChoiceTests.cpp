#include "Quiverleaf/App/RendererChoice.h"

#include <gtest/gtest.h>

namespace {

using quiverleaf::RendererChoice::Choice;
using quiverleaf::RendererChoice::choose;
using quiverleaf::RendererChoice::Facts;

TEST(RendererChoice, OpenGLOnTheProcessorIsLeftForTheProcessorsOwnDrawingAndTheUsersChoiceWins) {
    struct Case {
        const char* name;
        Facts facts;
        Choice choice;
    };
    const Case cases[] = {
        {"a graphics device: GTK's own choice", {std::nullopt, false, true, std::nullopt}, {std::nullopt, std::nullopt, false}},
        {"no graphics device", {std::nullopt, false, false, std::nullopt}, {"cairo", "gl-disable", true}},
        {"software asked for", {std::nullopt, true, true, std::nullopt}, {"cairo", "gl-disable", true}},
        {"the user's renderer", {"gl", false, false, std::nullopt}, {"gl", std::nullopt, true}},
        {"the user's renderer beside software", {"ngl", true, true, std::nullopt}, {"ngl", std::nullopt, true}},
        {"the user's renderer on a graphics device", {"cairo", false, true, std::nullopt}, {"cairo", std::nullopt, false}},
        {"an empty variable is no choice", {"", false, false, std::nullopt}, {"cairo", "gl-disable", true}},
        {"the user's debugging flags", {std::nullopt, false, false, "misc"}, {"cairo", std::nullopt, true}},
        {"the user's empty debugging flags", {std::nullopt, false, false, ""}, {"cairo", std::nullopt, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(choose(c.facts), c.choice) << c.name;
}

}  // namespace
