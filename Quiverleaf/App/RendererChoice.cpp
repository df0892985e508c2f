#include "Quiverleaf/App/RendererChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quiverleaf::RendererChoice {

namespace {

constexpr const char* kSoftwareVariable = "LIBGL_ALWAYS_SOFTWARE";
// GTK's renderer: the one that draws with the processor, damaged regions only.
constexpr const char* kRendererVariable = "GSK_RENDERER";
constexpr const char* kProcessorRenderer = "cairo";
// GDK's switch that keeps it from loading and setting up OpenGL when it opens the display.
constexpr const char* kGdkDebugVariable = "GDK_DEBUG";
constexpr const char* kWithoutOpenGL = "gl-disable";
// WebKit otherwise sets up OpenGL in this process to receive its pages' frames as DMA-BUFs, loading the
// rasteriser and its compiler in one main-loop step of a quarter of a second.
constexpr const char* kWebKitDmaBufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

constexpr const char* kChosenVariables[] = {kRendererVariable, kGdkDebugVariable, kWebKitDmaBufVariable};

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
    if (!choice.pagesOnProcessor) return choice;
    // A variable the user set to something is theirs; an empty one is no choice.
    const auto userChose = [&](const char* name) {
        const auto found = facts.userVariables.find(name);
        return found != facts.userVariables.end() && !found->second.empty();
    };
    if (!userChose(kRendererVariable)) {
        choice.variables[kRendererVariable] = kProcessorRenderer;
        // GDK's OpenGL serves only GTK's renderer: one the user asked for may want it.
        if (!userChose(kGdkDebugVariable)) choice.variables[kGdkDebugVariable] = kWithoutOpenGL;
    }
    if (!userChose(kWebKitDmaBufVariable)) choice.variables[kWebKitDmaBufVariable] = "1";
    return choice;
}

Facts ofThisSystem() {
    Facts facts;
    for (const char* name : kChosenVariables) {
        if (const char* value = std::getenv(name)) facts.userVariables[name] = value;
    }
    facts.softwareForced = isTrue(std::getenv(kSoftwareVariable));
    facts.renderNode = hasRenderNode();
    return facts;
}

Choice apply() {
    const auto choice = choose(ofThisSystem());
    for (const auto& [name, value] : choice.variables) setenv(name.c_str(), value.c_str(), 1);
    return choice;
}

} // namespace quiverleaf::RendererChoice
