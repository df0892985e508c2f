#include "Quiverleaf/ImageHelper/SVGDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include <sys/mman.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "Quiverleaf/ImageHelper/OpenedLibrary.h"
#include "Quiverleaf/ImageHelper/PixbufOwnership.h"
#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"
#include "Quiverleaf/Platform/Images/HugePageMapping.h"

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
    decltype(&cairo_image_surface_create_for_data) surfaceForData = nullptr;
    decltype(&cairo_surface_status) surfaceStatus = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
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
        bind(found.surfaceForData, "cairo_image_surface_create_for_data");
        bind(found.surfaceStatus, "cairo_surface_status");
        bind(found.surfaceDestroy, "cairo_surface_destroy");
        bind(found.surfaceFlush, "cairo_surface_flush");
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

// The pixels drawn into, mapped with all their pages at once: one call rather than a fault for each page of a fresh
// process, which on a virtual machine costs more than the drawing of a small picture. Zero pages are transparent.
struct Pixels {
    guchar* data = nullptr;
    std::size_t length = 0;  // mapped
};

// A picture of at least half a huge page is mapped as whole huge pages. The process ends with its picture, so the
// rest of the huge page is never kept.
constexpr std::size_t kSmallestOnHugePages = HugePageMapping::kHugePage / 2;

Pixels mapPixels(int width, int height) {
    std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    void* mapped = nullptr;
    if (length >= kSmallestOnHugePages) {
        length = HugePageMapping::rounded(length);
        mapped = HugePageMapping::map(length);
    } else {
        mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped == MAP_FAILED) mapped = nullptr;
    }
    if (!mapped) throw ImageResourceError::tooCostly();
    return {static_cast<guchar*>(mapped), length};
}

// Cairo's premultiplied native-endian ARGB to non-premultiplied RGBA, in place, each pixel read before its bytes
// are written; the bitmap then owns the pixels. Most pixels of an icon are clear or opaque, and need no division.
Bitmap bitmapInPlace(Pixels pixels, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto* in = reinterpret_cast<std::uint32_t*>(pixels.data);
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t pixel = in[at];
        const unsigned alpha = pixel >> 24;
        guchar* out = pixels.data + at * 4;
        auto channel = [&](int shift) -> guchar {
            const unsigned value = (pixel >> shift) & 0xFF;
            if (alpha == 0xFF) return static_cast<guchar>(value);
            return alpha == 0 ? 0 : static_cast<guchar>(std::min(255u, (value * 255 + alpha / 2) / alpha));
        };
        out[0] = channel(16);
        out[1] = channel(8);
        out[2] = channel(0);
        out[3] = static_cast<guchar>(alpha);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        pixels.data, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
        [](guchar* data, gpointer length) { munmap(data, GPOINTER_TO_SIZE(length)); }, GSIZE_TO_POINTER(pixels.length));
    if (!pixbuf) {
        munmap(pixels.data, pixels.length);
        throw ImageResourceError::tooCostly();
    }
    return adopt(pixbuf);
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

    Pixels pixels = mapPixels(pixelWidth, pixelHeight);
    struct Unmapped {
        Pixels* pixels;
        ~Unmapped() {
            if (pixels) munmap(pixels->data, pixels->length);
        }
    } unmapped{&pixels};
    {
        std::unique_ptr<cairo_surface_t, decltype(svg->surfaceDestroy)> surface(
            svg->surfaceForData(pixels.data, CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4),
            svg->surfaceDestroy);
        if (svg->surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::tooCostly();
        std::unique_ptr<cairo_t, decltype(svg->destroy)> context(svg->create(surface.get()), svg->destroy);
        if (svg->status(context.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::unsupportedImage();
        RsvgRectangle viewport{0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
        if (!svg->renderDocument(handle.get(), context.get(), &viewport, nullptr)) {
            throw ImageResourceError::unsupportedImage();
        }
        context.reset();
        svg->surfaceFlush(surface.get());
    }
    unmapped.pixels = nullptr;
    return bitmapInPlace(pixels, pixelWidth, pixelHeight);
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
