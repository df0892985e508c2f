// GTK 4.8 draws with OpenGL wherever it finds it, also when the only OpenGL is the processor's software rasteriser:
// its renderer then compiles its shaders on the main thread before the first window shows (one to two seconds of
// processor time with a fresh home) and redraws the whole window on the processor every frame. Later GTK releases
// keep such OpenGL for nothing; this makes the same choice on 4.8, through GTK's own variables, and has WebKit draw
// its pages in plain memory too.
#pragma once

#include <optional>
#include <string>

namespace quiverleaf::RendererChoice {

struct Facts {
    std::optional<std::string> requested;  // GSK_RENDERER as the user set it
    bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE asks the drivers for the software rasteriser
    bool renderNode = false;  // a graphics device to render on (/dev/dri/renderD*)
    std::optional<std::string> gdkDebug;  // GDK_DEBUG as the user set it
};

struct Choice {
    // The renderer to ask GTK for, or none to leave GTK its own choice.
    std::optional<std::string> renderer;
    // GDK_DEBUG to set, or none to leave it: with the processor's renderer, GDK need not set up OpenGL at all
    // when it opens the display (loading the rasteriser and its compiler is a tenth of a second and more).
    std::optional<std::string> gdkDebug;
    // Whether web pages are drawn on the processor and handed over in plain memory.
    bool pagesOnProcessor = false;

    bool operator==(const Choice&) const = default;
};

Choice choose(const Facts& facts);

Facts ofThisSystem();

// Sets GTK's variables for the choice; before GTK starts, while the process has one thread.
Choice apply();

} // namespace quiverleaf::RendererChoice
