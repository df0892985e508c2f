// GTK 4.8 draws with OpenGL wherever it finds it, also when the only OpenGL is the processor's software rasteriser:
// its renderer then compiles its shaders on the main thread before the first window shows (one to two seconds of
// processor time with a fresh home) and redraws the whole window on the processor every frame. Later GTK releases
// keep such OpenGL for nothing; this makes the same choice on 4.8, through GTK's own variables, and has WebKit draw
// its pages on the processor and hand them over in plain memory, without loading the rasteriser either.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quiverleaf::RendererChoice {

struct Facts {
    // The variables chosen here as the user set them; a variable the user set to something is never changed.
    std::map<std::string, std::string> userVariables;
    bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE asks the drivers for the software rasteriser
    bool renderNode = false;  // a graphics device to render on (/dev/dri/renderD*)
};

struct Choice {
    // The variables to set before GTK starts.
    std::map<std::string, std::string> variables;
    // Whether web pages are drawn on the processor.
    bool pagesOnProcessor = false;

    bool operator==(const Choice&) const = default;
};

Choice choose(const Facts& facts);

Facts ofThisSystem();

// Sets the variables chosen; before GTK starts, while the process has one thread.
Choice apply();

} // namespace quiverleaf::RendererChoice
