/*
 * Turns a live GTK widget into pixels by snapshotting its paintable into a render node and letting
 * the window's own renderer make a texture of it. Both the raw-pixel and the PNG paths go through
 * drawTexture, which throws rather than return null and hands its caller a reference to release.
 * The texture search stops at the render nodes instead, so it needs no renderer and does not wait
 * for a frame.
 */
#include "Quiverleaf/Support/WidgetScreenshot.h"

#include <gtk/gtk.h>
#include <gtkmm/widgetpaintable.h>

#include <set>
#include <stdexcept>
#include <string>

#ifndef QUIVERLEAF_SCREENSHOT_DIR
// Used when the build defines no folder; being relative, it resolves against the working directory
// of the process.
#define QUIVERLEAF_SCREENSHOT_DIR "screenshots"
#endif

namespace quiverleaf::testing {

namespace {

GdkTexture* drawTexture(Gtk::Widget& widget) {
    // A widget keeps what it last painted until a change asks it to draw again; from then until the next frame
    // is painted it has nothing to give, however long that frame takes on a busy machine.
    const auto lastPainted = [&]() -> GskRenderNode* {
        GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, widget.get_width(), widget.get_height());
        g_object_unref(paintable);
        return gtk_snapshot_free_to_node(snapshot);
    };
    GtkNative* native = gtk_widget_get_native(widget.gobj());
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    if (!renderer || widget.get_width() <= 0 || widget.get_height() <= 0)
        throw std::runtime_error("the widget is not shown");
    // Tried before any waiting, so a widget that still holds its last painting is captured without
    // running the main loop. waitUntilDrawn queues a redraw itself, and the second attempt follows
    // only if that frame was painted.
    GskRenderNode* node = lastPainted();
    if (!node && waitUntilDrawn(widget)) node = lastPainted();
    if (!node) throw std::runtime_error("the widget drew nothing");
    // Fixes the texture to the widget's own rectangle: whatever the node paints outside it, such
    // as a shadow, is cut off.
    const graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(widget.get_width()), static_cast<float>(widget.get_height()));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    return texture;
}

} // namespace

DrawnPixels drawPixels(Gtk::Widget& widget) {
    GdkTexture* texture = drawTexture(widget);
    DrawnPixels drawn{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
    // Rows are packed without padding: a 10 by 3 texture has a stride of 40 and fills 120 bytes.
    const std::size_t stride = static_cast<std::size_t>(drawn.width) * 4;
    drawn.rgba.resize(stride * static_cast<std::size_t>(drawn.height));
    gdk_texture_download(texture, drawn.rgba.data(), stride);
    g_object_unref(texture);
    return drawn;
}

std::filesystem::path saveScreenshot(Gtk::Widget& widget, std::string_view name) {
    GdkTexture* texture = drawTexture(widget);

    const std::filesystem::path folder = QUIVERLEAF_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const auto file = folder / (std::string(name) + ".png");
    // The result is kept so that the texture is released before a failure throws.
    const bool saved = gdk_texture_save_to_png(texture, file.c_str());
    g_object_unref(texture);
    if (!saved) throw std::runtime_error("could not write " + file.string());
    return file;
}

std::size_t distinctColourCount(const std::filesystem::path& png) {
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_filename(png.c_str(), &error);
    if (!texture) {
        g_clear_error(&error);
        return 0;
    }
    const int width = gdk_texture_get_width(texture);
    const int height = gdk_texture_get_height(texture);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<guchar> pixels(stride * static_cast<std::size_t>(height));
    gdk_texture_download(texture, pixels.data(), stride);
    g_object_unref(texture);
    std::set<guint32> colours;
    // Packs each pixel's four bytes into one key, so 1, 2, 3, 4 becomes 0x01020304, and pixels
    // differing only in alpha count separately. The casts come before the shifts because a byte of
    // 128 or more shifted by 24 would overflow a signed int.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        colours.insert(static_cast<guint32>(pixels[i]) << 24 | static_cast<guint32>(pixels[i + 1]) << 16 |
                       static_cast<guint32>(pixels[i + 2]) << 8 | pixels[i + 3]);
    return colours.size();
}

namespace {

// Searches depth first, in drawing order, through the wrapper nodes listed here; any other type
// ends its branch with null. The texture returned is borrowed from its node, with no reference
// added.
GdkTexture* textureIn(GskRenderNode* node) {
    if (!node) return nullptr;
    switch (gsk_render_node_get_node_type(node)) {
        case GSK_TEXTURE_NODE: return gsk_texture_node_get_texture(node);
        case GSK_CONTAINER_NODE:
            for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i) {
                if (auto* texture = textureIn(gsk_container_node_get_child(node, i))) return texture;
            }
            return nullptr;
        case GSK_TRANSFORM_NODE: return textureIn(gsk_transform_node_get_child(node));
        case GSK_COLOR_MATRIX_NODE: return textureIn(gsk_color_matrix_node_get_child(node));
        case GSK_OPACITY_NODE: return textureIn(gsk_opacity_node_get_child(node));
        case GSK_CLIP_NODE: return textureIn(gsk_clip_node_get_child(node));
        default: return nullptr;
    }
}

} // namespace

GdkTexture* firstTextureDrawn(GdkPaintable* paintable, int width, int height) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    GdkTexture* texture = textureIn(node);
    // A snapshot that recorded nothing gives a null node, which must not be passed to unref.
    if (node) gsk_render_node_unref(node);
    return texture;
}

GdkTexture* firstTextureDrawn(Gtk::Widget& widget) {
    auto paintable = Gtk::WidgetPaintable::create(widget);
    return firstTextureDrawn(GDK_PAINTABLE(paintable->gobj()), widget.get_width(), widget.get_height());
}

} // namespace quiverleaf::testing
