/*
 * Runs choose over a table of Facts and compares each result with a whole expected Choice, its
 * variables and its flag together.
 */
#include "Quiverleaf/App/RendererChoice.h"

#include <gtest/gtest.h>

namespace {

using quiverleaf::RendererChoice::Choice;
using quiverleaf::RendererChoice::choose;
using quiverleaf::RendererChoice::Facts;

TEST(RendererChoice, OpenGLOnTheProcessorIsLeftForTheProcessorsOwnDrawingAndTheUsersChoiceWins) {
    // What is set when the processor draws and the user has set none of the three.
    const std::map<std::string, std::string> processor{
        {"GSK_RENDERER", "cairo"}, {"GDK_DEBUG", "gl-disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
    struct Case {
        const char* name;
        Facts facts;
        Choice choice;
    };
    // A variable the user has set is left out of the expected ones. GSK_RENDERER=gl drops
    // GDK_DEBUG as well, leaving only WebKit's variable, while GDK_DEBUG=misc drops only itself.
    const Case cases[] = {
        {"a graphics device: GTK's and WebKit's own choice", {{}, false, true}, {{}, false}},
        {"a graphics device and the user's renderer", {{{"GSK_RENDERER", "cairo"}}, false, true}, {{}, false}},
        {"no graphics device", {{}, false, false}, {processor, true}},
        {"software asked for", {{}, true, true}, {processor, true}},
        {"the user's renderer", {{{"GSK_RENDERER", "gl"}}, false, false},
         {{{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, true}},
        {"the user's renderer beside software", {{{"GSK_RENDERER", "ngl"}}, true, true},
         {{{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, true}},
        {"an empty variable is no choice", {{{"GSK_RENDERER", ""}, {"GDK_DEBUG", ""}}, false, false}, {processor, true}},
        {"the user's debugging flags", {{{"GDK_DEBUG", "misc"}}, false, false},
         {{{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, true}},
        {"the user's WebKit setting", {{{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, false, false},
         {{{"GSK_RENDERER", "cairo"}, {"GDK_DEBUG", "gl-disable"}}, true}},
    };
    // EXPECT rather than ASSERT, so that a failing row does not hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(choose(c.facts), c.choice) << c.name;
}

}  // namespace
