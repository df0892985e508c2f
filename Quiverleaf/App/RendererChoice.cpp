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

std::optional<std::string> rendererFor(const Facts& facts) {
    if (facts.requested && !facts.requested->empty()) return facts.requested;
    if (facts.softwareForced || !facts.renderNode) return kProcessorRenderer;
    return std::nullopt;
}

Facts ofThisSystem() {
    Facts facts;
    if (const char* requested = std::getenv(kRendererVariable)) facts.requested = requested;
    facts.softwareForced = isTrue(std::getenv(kSoftwareVariable));
    facts.renderNode = hasRenderNode();
    return facts;
}

void apply() {
    const auto facts = ofThisSystem();
    const auto renderer = rendererFor(facts);
    if (renderer && renderer != facts.requested) setenv(kRendererVariable, renderer->c_str(), 1);
}

} // namespace quiverleaf::RendererChoice
