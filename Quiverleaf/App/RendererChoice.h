// GTK 4.8 draws with OpenGL wherever it finds it, also when the only OpenGL is the processor's software rasteriser:
// its renderer then compiles its shaders on the main thread before the first window shows (one to two seconds of
// processor time with a fresh home) and redraws the whole window on the processor every frame. Later GTK releases
// keep such OpenGL for nothing; this makes the same choice on 4.8, through GTK's own renderer variable.
#pragma once

#include <optional>
#include <string>

namespace quiverleaf::RendererChoice {

struct Facts {
    std::optional<std::string> requested;  // GSK_RENDERER as the user set it
    bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE asks the drivers for the software rasteriser
    bool renderNode = false;  // a graphics device to render on (/dev/dri/renderD*)
};

// The renderer to ask GTK for, or none to leave GTK its own choice.
std::optional<std::string> rendererFor(const Facts& facts);

Facts ofThisSystem();

// Asks GTK for the renderer chosen; before GTK starts, while the process has one thread.
void apply();

} // namespace quiverleaf::RendererChoice
