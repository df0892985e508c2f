#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"

namespace quiverleaf {

namespace {

constexpr std::string_view kSVGType = "image/svg+xml";
constexpr std::array<std::string_view, 7> kAllowedRasterFormats = {"png", "jpeg", "gif", "webp", "bmp", "ico", "tiff"};
constexpr std::size_t kWriteChunk = 64 * 1024;

// How each allowed format begins. The loader is chosen from these bytes, so no other loader (SVG, XPM, TGA,
// ...) ever sees the data.
struct Signature {
    std::string_view format;
    std::string_view bytes;
};
constexpr std::array<Signature, 8> kSignatures = {{
    {"png", std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {"jpeg", std::string_view("\xff\xd8\xff", 3)},
    {"gif", "GIF87a"},
    {"gif", "GIF89a"},
    {"bmp", "BM"},
    {"ico", std::string_view("\0\0\1\0", 4)},
    {"tiff", std::string_view("II*\0", 4)},
    {"tiff", std::string_view("MM\0*", 4)},
}};

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPointer = std::unique_ptr<T, ObjectUnref>;

Bitmap adopt(GdkPixbuf* pixbuf) { return Bitmap(pixbuf, [](GdkPixbuf* owned) { g_object_unref(owned); }); }

std::string_view sniffedFormat(std::string_view bytes) {
    // A RIFF container whose form type is WEBP.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    for (const auto& signature : kSignatures) {
        if (bytes.starts_with(signature.bytes)) return signature.format;
    }
    return {};
}

bool sourceSizeAllowed(std::int64_t width, std::int64_t height) {
    using namespace ImageResourceDecoder;
    return width > 0 && height > 0 && width <= kMaximumSourceSide && height <= kMaximumSourceSide &&
           width * height <= kMaximumSourceArea;
}

struct RasterLoad {
    int bound = 1;
    bool refused = false;
};

// The size is known here, before the loader decodes a pixel: a size of 0 × 0 tells it to stop.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* load = static_cast<RasterLoad*>(data);
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    bool allowed = false;
    if (format) {
        gchar* name = gdk_pixbuf_format_get_name(format);
        allowed = name && ImageResourceDecoder::isAllowedRasterFormat(name);
        g_free(name);
    }
    if (!allowed || !sourceSizeAllowed(width, height)) {
        load->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const int longer = std::max(width, height);
    if (longer > load->bound) {
        const double scale = static_cast<double>(load->bound) / longer;
        gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                                   std::max(1, static_cast<int>(std::lround(height * scale))));
    }
}

Bitmap decodeRaster(const Bytes& data, int bound) {
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    auto format = sniffedFormat(bytes);
    if (format.empty()) throw ImageResourceError::unsupportedImage();
    GObjectPointer<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(std::string(format).c_str(), nullptr));
    if (!loader) throw ImageResourceError::unsupportedImage();
    RasterLoad load{bound};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &load);

    bool written = true;
    for (std::size_t at = 0; at < bytes.size() && written && !load.refused; at += kWriteChunk) {
        auto length = std::min(kWriteChunk, bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader.get(), data.data() + at, length, nullptr);
    }
    bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (load.refused || !written || !closed) throw ImageResourceError::unsupportedImage();
    GdkPixbuf* first = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the first frame of an animation
    if (!first) throw ImageResourceError::unsupportedImage();
    Bitmap oriented = adopt(gdk_pixbuf_apply_embedded_orientation(first));
    if (!oriented) throw ImageResourceError::unsupportedImage();

    const int width = gdk_pixbuf_get_width(oriented.get());
    const int height = gdk_pixbuf_get_height(oriented.get());
    const int longer = std::max(width, height);
    if (longer <= bound) return oriented;
    // A loader that could not scale while decoding is scaled here, so the bound always holds.
    const double scale = static_cast<double>(bound) / longer;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(oriented.get(), std::max(1, static_cast<int>(std::lround(width * scale))),
                                                std::max(1, static_cast<int>(std::lround(height * scale))),
                                                GDK_INTERP_BILINEAR);
    if (!scaled) throw ImageResourceError::unsupportedImage();
    return adopt(scaled);
}

// Cairo's premultiplied native-endian ARGB to a non-premultiplied RGBA bitmap.
Bitmap bitmapFromSurface(cairo_surface_t* surface, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) throw ImageResourceError::unsupportedImage();
    Bitmap bitmap = adopt(pixbuf);
    cairo_surface_flush(surface);
    const unsigned char* source = cairo_image_surface_get_data(surface);
    const int sourceStride = cairo_image_surface_get_stride(surface);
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
    auto prepared = PassiveSVGValidator::prepare(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), bound);
    GObjectPointer<RsvgHandle> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(prepared.data.data()), prepared.data.size(), nullptr));
    if (!handle) throw ImageResourceError::unsupportedImage();
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        throw ImageResourceError::unsupportedImage();
    }
    auto sideOK = [](double side) {
        return std::isfinite(side) && side > 0 && side <= ImageResourceDecoder::kMaximumSourceSide;
    };
    if (!sideOK(width) || !sideOK(height)) throw ImageResourceError::unsupportedImage();
    // The validator sized the document to the bound already, so the scale is normally 1.
    const double scale = std::min(1.0, bound / std::max(width, height));
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(height * scale)));

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::unsupportedImage();
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) throw ImageResourceError::unsupportedImage();
    RsvgRectangle viewport{0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, nullptr)) {
        throw ImageResourceError::unsupportedImage();
    }
    context.reset();
    return bitmapFromSurface(surface.get(), pixelWidth, pixelHeight);
}

}  // namespace

bool ImageResourceDecoder::isAllowedRasterFormat(std::string_view formatName) {
    return std::find(kAllowedRasterFormats.begin(), kAllowedRasterFormats.end(), formatName) !=
           kAllowedRasterFormats.end();
}

Bitmap ImageResourceDecoder::prepare(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    if (mimeType == kSVGType) return renderSVG(data, bound);
    return decodeRaster(data, bound);
}

ImagePreparationQueue::Ticket ImageResourceDecoder::image(
    ImagePreparationQueue& queue, std::shared_ptr<const Bytes> data, std::string mimeType, int maxPixelSize,
    std::function<void(ImagePreparationQueue::Outcome<Bitmap>)> done) {
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    return queue.run<Bitmap>(
        [data = std::move(data), mimeType = std::move(mimeType), bound] { return prepare(*data, mimeType, bound); },
        std::move(done));
}

}  // namespace quiverleaf
