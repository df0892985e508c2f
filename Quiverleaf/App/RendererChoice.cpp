#include "Quiverleaf/App/RendererChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quiverleaf::RendererChoice {

namespace {

constexpr const char* kRendererVariable = "GSK_RENDERER";
constexpr const char* kSoftwareVariable = "LIBGL_ALWAYS_SOFTWARE";
constexpr const char* kGdkDebugVariable = "GDK_DEBUG";
// GDK's switch that keeps it from loading and setting up OpenGL.
constexpr const char* kWithoutOpenGL = "gl-disable";
// GTK's renderer that draws with the processor, damaged regions only.
constexpr const char* kProcessorRenderer = "cairo";

// As the OpenGL drivers read the variable.
bool isTrue(const char* value) {
    if (!value) return false;
    std::string text(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "1" || text == "true" || text == "yes";
}

bool hasRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

} // namespace

Choice choose(const Facts& facts) {
    Choice choice;
    choice.pagesOnProcessor = facts.softwareForced || !facts.renderNode;
    const bool userRenderer = facts.requested && !facts.requested->empty();
    if (userRenderer) {
        choice.renderer = facts.requested;
    } else if (choice.pagesOnProcessor) {
        choice.renderer = kProcessorRenderer;
        // Only where this choice is made: a renderer or debugging flags the user set are theirs.
        if (!facts.gdkDebug) choice.gdkDebug = kWithoutOpenGL;
    }
    return choice;
}

Facts ofThisSystem() {
    Facts facts;
    if (const char* requested = std::getenv(kRendererVariable)) facts.requested = requested;
    facts.softwareForced = isTrue(std::getenv(kSoftwareVariable));
    facts.renderNode = hasRenderNode();
    if (const char* debug = std::getenv(kGdkDebugVariable)) facts.gdkDebug = debug;
    return facts;
}

Choice apply() {
    const auto facts = ofThisSystem();
    const auto choice = choose(facts);
    if (choice.renderer && choice.renderer != facts.requested) setenv(kRendererVariable, choice.renderer->c_str(), 1);
    if (choice.gdkDebug) setenv(kGdkDebugVariable, choice.gdkDebug->c_str(), 1);
    return choice;
}

} // namespace quiverleaf::RendererChoice
