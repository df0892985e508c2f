#include "Quiverleaf/ImageHelper/SVGDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "Quiverleaf/ImageHelper/OpenedLibrary.h"
#include "Quiverleaf/ImageHelper/PixbufOwnership.h"
#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"

namespace quiverleaf {

namespace svg_drawing {

// The SVG renderer and its drawing library are opened by a server of SVG images only: a raster server's processes
// would copy and tear down the renderer's dozens of text, font and vector libraries with every picture.
constexpr const char* kSVGLibrary = "librsvg-2.so.2";
static_assert(LIBRSVG_MAJOR_VERSION == 2, "the library's name follows its major version");

struct SVGLibrary {
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSize = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    // The drawing library's, found through the renderer, which links it.
    decltype(&cairo_image_surface_create) surfaceCreate = nullptr;
    decltype(&cairo_surface_status) surfaceStatus = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
    decltype(&cairo_image_surface_get_data) surfaceData = nullptr;
    decltype(&cairo_image_surface_get_stride) surfaceStride = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_status) status = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
};

// Null when it cannot be opened; it stays open once it is.
const SVGLibrary* svgLibrary() {
    static const auto library = OpenedLibrary::open<SVGLibrary>(kSVGLibrary, [](auto& found, auto bind) {
        bind(found.newFromData, "rsvg_handle_new_from_data");
        bind(found.intrinsicSize, "rsvg_handle_get_intrinsic_size_in_pixels");
        bind(found.renderDocument, "rsvg_handle_render_document");
        bind(found.surfaceCreate, "cairo_image_surface_create");
        bind(found.surfaceStatus, "cairo_surface_status");
        bind(found.surfaceDestroy, "cairo_surface_destroy");
        bind(found.surfaceFlush, "cairo_surface_flush");
        bind(found.surfaceData, "cairo_image_surface_get_data");
        bind(found.surfaceStride, "cairo_image_surface_get_stride");
        bind(found.create, "cairo_create");
        bind(found.status, "cairo_status");
        bind(found.destroy, "cairo_destroy");
    });
    return library ? &*library : nullptr;
}

}  // namespace svg_drawing

namespace {

using svg_drawing::SVGLibrary;
using svg_drawing::svgLibrary;

// Cairo's premultiplied native-endian ARGB to a non-premultiplied RGBA bitmap.
Bitmap bitmapFromSurface(const SVGLibrary& svg, cairo_surface_t* surface, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) throw ImageResourceError::tooCostly();
    Bitmap bitmap = adopt(pixbuf);
    svg.surfaceFlush(surface);
    const unsigned char* source = svg.surfaceData(surface);
    const int sourceStride = svg.surfaceStride(surface);
    guchar* target = gdk_pixbuf_get_pixels(pixbuf);
    const int targetStride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + static_cast<std::ptrdiff_t>(y) * sourceStride);
        guchar* out = target + static_cast<std::ptrdiff_t>(y) * targetStride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = in[x];
            const unsigned alpha = pixel >> 24;
            auto channel = [&](int shift) -> guchar {
                const unsigned value = (pixel >> shift) & 0xFF;
                return alpha == 0 ? 0 : static_cast<guchar>(std::min(255u, (value * 255 + alpha / 2) / alpha));
            };
            out[4 * x] = channel(16);
            out[4 * x + 1] = channel(8);
            out[4 * x + 2] = channel(0);
            out[4 * x + 3] = static_cast<guchar>(alpha);
        }
    }
    return bitmap;
}

Bitmap renderSVG(const Bytes& data, int bound) {
    const auto* svg = svgLibrary();
    if (!svg) throw ImageResourceError::unsupportedImage();
    auto prepared = PassiveSVGValidator::prepare(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), bound);
    GObjectPointer<RsvgHandle> handle(svg->newFromData(
        reinterpret_cast<const guint8*>(prepared.data.data()), prepared.data.size(), nullptr));
    if (!handle) throw ImageResourceError::unsupportedImage();
    double width = 0;
    double height = 0;
    if (!svg->intrinsicSize(handle.get(), &width, &height)) {
        throw ImageResourceError::unsupportedImage();
    }
    auto sideOK = [](double side) {
        return std::isfinite(side) && side > 0 && side <= ImageResourceBounds::kMaximumSourceSide;
    };
    if (!sideOK(width) || !sideOK(height)) throw ImageResourceError::unsupportedImage();
    // The validator sized the document to the bound already, so the scale is normally 1.
    const double scale = std::min(1.0, bound / std::max(width, height));
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(height * scale)));

    std::unique_ptr<cairo_surface_t, decltype(svg->surfaceDestroy)> surface(
        svg->surfaceCreate(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), svg->surfaceDestroy);
    if (svg->surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::tooCostly();
    std::unique_ptr<cairo_t, decltype(svg->destroy)> context(svg->create(surface.get()), svg->destroy);
    if (svg->status(context.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::unsupportedImage();
    RsvgRectangle viewport{0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
    if (!svg->renderDocument(handle.get(), context.get(), &viewport, nullptr)) {
        throw ImageResourceError::unsupportedImage();
    }
    context.reset();
    return bitmapFromSurface(*svg, surface.get(), pixelWidth, pixelHeight);
}

}  // namespace

Bitmap SVGDrawing::draw(const Bytes& data, int bound) { return renderSVG(data, bound); }

void SVGDrawing::warmUp() {
    svgLibrary();
    // Text, so that the renderer sets up its fonts here once rather than in every process drawing an SVG.
    constexpr std::string_view kPicture =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"8\" height=\"8\" "
        "fill=\"#468\" opacity=\".5\"/><text x=\"1\" y=\"12\" font-size=\"10\">Aa</text></svg>";
    try {
        draw(Bytes(kPicture.begin(), kPicture.end()), 16);
    } catch (const ImageResourceError&) {
    }
}

}  // namespace quiverleaf
