#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "Quiverleaf/Support/WidgetWaits.h"

namespace quiverleaf::testing {

// Draws the widget as it was last painted, after a frame when a change since then is not painted yet, and saves it
// as NAME.png in the build folder's screenshots directory. Returns the file written; throws std::runtime_error when
// the widget cannot be drawn or the file written.
std::filesystem::path saveScreenshot(Gtk::Widget& widget, std::string_view name);

// The widget as it was last painted, drawn as saveScreenshot draws it: RGBA bytes, row by row, four per pixel.
struct DrawnPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};
DrawnPixels drawPixels(Gtk::Widget& widget);

// The first texture the paintable or the widget draws, as a texture node, at the size given or its own; the icons a
// theme loads are textures, one per icon looked up. Alive as long as what holds the paintable.
GdkTexture* firstTextureDrawn(GdkPaintable* paintable, int width, int height);
GdkTexture* firstTextureDrawn(Gtk::Widget& widget);

// How many different RGBA colours a PNG file holds (0 when it cannot be read). A blank capture has one.
std::size_t distinctColourCount(const std::filesystem::path& png);

} // namespace quiverleaf::testing
