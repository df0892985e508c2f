#include "Quiverleaf/App/RendererChoice.h"

#include <gtest/gtest.h>

namespace {

using quiverleaf::RendererChoice::Facts;
using quiverleaf::RendererChoice::rendererFor;

TEST(RendererChoice, OpenGLOnTheProcessorIsLeftForTheProcessorsOwnRendererAndTheUsersChoiceWins) {
    struct Case {
        const char* name;
        Facts facts;
        std::optional<std::string> renderer;
    };
    const Case cases[] = {
        {"a graphics device: GTK's own choice", {std::nullopt, false, true}, std::nullopt},
        {"no graphics device", {std::nullopt, false, false}, "cairo"},
        {"software asked for", {std::nullopt, true, true}, "cairo"},
        {"the user's renderer", {"gl", false, false}, "gl"},
        {"the user's renderer beside software", {"ngl", true, true}, "ngl"},
        {"an empty variable is no choice", {"", false, false}, "cairo"},
    };
    for (const auto& c : cases) EXPECT_EQ(rendererFor(c.facts), c.renderer) << c.name;
}

}  // namespace
