// Small pictures for the image views' tests and benchmarks, drawn with cairo and encoded by gdk-pixbuf, and a
// loopback server that hands them out the way an image host would.
#pragma once

#include <cmath>
#include <string>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include "Support/LocalHTTPServer.h"

namespace quiverleaf::testing {

// A landscape: a sky in the hue, hills and a sun; distinct enough to see that it was drawn and scaled.
inline std::string samplePicture(const char* format, int width, int height, double hue = 0.58) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.25 + hue * 0.3, 0.55, 0.95 - hue * 0.3);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.85, 0.92, 0.98);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 1.0, 0.8, 0.25);
    cairo_arc(cr, width * 0.75, height * 0.3, std::min(width, height) * 0.12, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.55, 0.3);
    cairo_move_to(cr, 0, height);
    cairo_curve_to(cr, width * 0.3, height * 0.45, width * 0.6, height * 0.9, width, height * 0.6);
    cairo_line_to(cr, width, height);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    cairo_surface_destroy(surface);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

inline constexpr const char* kSampleSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="0 0 120 80">)"
    R"(<rect width="120" height="80" rx="10" fill="#1f6feb"/><circle cx="40" cy="40" r="22" fill="#ffd33d"/>)"
    R"(<path d="M70 60 L95 20 L115 60 Z" fill="#2ea043"/></svg>)";

inline quiverbed::testing::Script imageResponse(const std::string& mimeType, const std::string& bytes) {
    return quiverbed::testing::Script::response(200, {"Content-Type: " + mimeType}, bytes);
}

}  // namespace quiverleaf::testing
