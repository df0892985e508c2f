#include "Quiverleaf/ImageHelper/ImageDecoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <libheif/heif.h>

#include "Quiverleaf/ImageHelper/OpenedLibrary.h"
#include "Quiverleaf/ImageHelper/PixbufOwnership.h"
#include "Quiverleaf/ImageHelper/SVGDrawing.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"

namespace quiverleaf {

namespace {

using ImageResourceBounds::kLargestPixelBound;
using ImageResourceBounds::kSVGType;

constexpr std::string_view kHEIFFormat = "heif/avif";  // one loader reads both
constexpr std::array<std::string_view, 8> kAllowedRasterFormats = {"png", "jpeg", "gif", "webp", "bmp", "ico", "tiff",
                                                                   kHEIFFormat};
// The loaders a raster server loads before it forks, those of the web's common formats. TIFF's and HEIF's bring a
// dozen codec libraries that every image's process would copy; the process of an image in one of them loads it.
constexpr std::array<std::string_view, 6> kPreloadedRasterFormats = {"png", "jpeg", "gif", "webp", "bmp", "ico"};
// The major brands of an ISO media file that holds a HEIF or AVIF still image or sequence.
constexpr std::array<std::string_view, 10> kHEIFBrands = {"heic", "heix", "heim", "heis", "hevc",
                                                          "hevx", "mif1", "msf1", "avif", "avis"};
constexpr std::string_view kPNGSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t kWriteChunk = 64 * 1024;

// How each allowed format begins. The loader is chosen from these bytes, so no other loader (SVG, XPM, TGA,
// ...) ever sees the data.
struct Signature {
    std::string_view format;
    std::string_view bytes;
};
constexpr std::array<Signature, 8> kSignatures = {{
    {"png", kPNGSignature},
    {"jpeg", std::string_view("\xff\xd8\xff", 3)},
    {"gif", "GIF87a"},
    {"gif", "GIF89a"},
    {"bmp", "BM"},
    {"ico", std::string_view("\0\0\1\0", 4)},
    {"tiff", std::string_view("II*\0", 4)},
    {"tiff", std::string_view("MM\0*", 4)},
}};

std::string_view sniffedFormat(std::string_view bytes) {
    // A RIFF container whose form type is WEBP.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp" &&
        std::find(kHEIFBrands.begin(), kHEIFBrands.end(), bytes.substr(8, 4)) != kHEIFBrands.end()) {
        return kHEIFFormat;
    }
    for (const auto& signature : kSignatures) {
        if (bytes.starts_with(signature.bytes)) return signature.format;
    }
    return {};
}

using RasterHeader::scaledSize;

bool sourceSizeAllowed(std::int64_t width, std::int64_t height) { return RasterHeader::sizeAllowed(width, height); }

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
        allowed = name && ImageDecoding::isAllowedRasterFormat(name);
        g_free(name);
    }
    if (!allowed || !sourceSizeAllowed(width, height)) {
        load->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // Loaders that can (JPEG) decode straight at this size; the others decode in full and are scaled after.
    if (std::max(width, height) > load->bound) {
        auto [scaledWidth, scaledHeight] = scaledSize(width, height, load->bound);
        gdk_pixbuf_loader_set_size(loader, scaledWidth, scaledHeight);
    }
}

struct RasterSize {
    std::string_view format;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

void onSizeProbed(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* size = static_cast<RasterSize*>(data);
    size->width = width;
    size->height = height;
    gdk_pixbuf_loader_set_size(loader, 0, 0);  // known: nothing more is decoded
}

// The format and declared size of raster bytes, read the way the decode reads them; nothing is decoded.
RasterSize probedSize(std::string_view bytes) {
    RasterSize size{sniffedFormat(bytes)};
    if (size.format.empty()) throw ImageResourceError::unsupportedImage();
    if (size.format == "ico") {
        if (auto png = RasterHeader::pngEntryOfIcon(bytes)) return probedSize(*png);
    }
    if (size.format == kHEIFFormat) {
        auto declared = ImageDecoding::declaredHEIFSize(bytes);
        if (!declared) throw ImageResourceError::unsupportedImage();
        size.width = declared->first;
        size.height = declared->second;
        return size;
    }
    GObjectPointer<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(std::string(size.format).c_str(), nullptr));
    if (!loader) throw ImageResourceError::unsupportedImage();
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizeProbed), &size);
    const auto* data = reinterpret_cast<const guchar*>(bytes.data());
    bool written = true;
    for (std::size_t at = 0; at < bytes.size() && written && size.width == 0; at += kWriteChunk) {
        written = gdk_pixbuf_loader_write(loader.get(), data + at, std::min(kWriteChunk, bytes.size() - at), nullptr);
    }
    gdk_pixbuf_loader_close(loader.get(), nullptr);  // some loaders tell the size only here
    if (size.width == 0) throw ImageResourceError::unsupportedImage();
    return size;
}

Bitmap decodeRaster(std::string_view bytes, int bound) {
    auto format = sniffedFormat(bytes);
    if (format.empty()) throw ImageResourceError::unsupportedImage();
    // The icon loader reads only bitmap entries; a PNG entry is a PNG file of its own, checked as one.
    if (format == "ico") {
        if (auto png = RasterHeader::pngEntryOfIcon(bytes)) return decodeRaster(*png, bound);
    }
    // The HEIF loader decodes the whole picture before it tells the size, so the size is read here first.
    if (format == kHEIFFormat) {
        auto size = ImageDecoding::declaredHEIFSize(bytes);
        if (!size || !sourceSizeAllowed(size->first, size->second)) throw ImageResourceError::unsupportedImage();
    }
    const auto* data = reinterpret_cast<const guchar*>(bytes.data());
    GObjectPointer<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(std::string(format).c_str(), nullptr));
    if (!loader) throw ImageResourceError::unsupportedImage();
    RasterLoad load{bound};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &load);

    GError* error = nullptr;
    bool written = true;
    for (std::size_t at = 0; at < bytes.size() && written && !load.refused; at += kWriteChunk) {
        auto length = std::min(kWriteChunk, bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader.get(), data + at, length, &error);
    }
    bool closed = gdk_pixbuf_loader_close(loader.get(), error ? nullptr : &error);
    const bool outOfMemory = error && g_error_matches(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY);
    g_clear_error(&error);
    // The helper's memory limit ends a picture too large for it: too costly, not a format it cannot read.
    if (outOfMemory) throw ImageResourceError::tooCostly();
    if (load.refused || !written || !closed) throw ImageResourceError::unsupportedImage();
    GdkPixbuf* first = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the first frame of an animation
    if (!first) throw ImageResourceError::unsupportedImage();
    Bitmap oriented = adopt(gdk_pixbuf_apply_embedded_orientation(first));
    if (!oriented) throw ImageResourceError::unsupportedImage();

    const int width = gdk_pixbuf_get_width(oriented.get());
    const int height = gdk_pixbuf_get_height(oriented.get());
    if (std::max(width, height) <= bound) return oriented;
    // A loader that could not scale while decoding is scaled here, so the bound always holds.
    auto [scaledWidth, scaledHeight] = scaledSize(width, height, bound);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(oriented.get(), scaledWidth, scaledHeight, GDK_INTERP_BILINEAR);
    if (!scaled) throw ImageResourceError::tooCostly();
    return adopt(scaled);
}

}  // namespace

namespace image_decoding {

// libheif and its codecs are opened by the process of a HEIF or AVIF image, never by the server: every image's
// process would copy and tear down a dozen codec libraries that most images never need.
constexpr const char* kHEIFLibrary = "libheif.so.1";
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the library's name follows its major version");

struct HEIFLibrary {
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImage = nullptr;
    decltype(&heif_image_handle_release) release = nullptr;
    decltype(&heif_image_handle_get_width) width = nullptr;
    decltype(&heif_image_handle_get_height) height = nullptr;
    decltype(&heif_image_handle_get_ispe_width) codedWidth = nullptr;
    decltype(&heif_image_handle_get_ispe_height) codedHeight = nullptr;
};

// Null when it cannot be opened; it stays open once it is.
const HEIFLibrary* heifLibrary() {
    static const auto library = OpenedLibrary::open<HEIFLibrary>(kHEIFLibrary, [](auto& found, auto bind) {
        bind(found.contextAlloc, "heif_context_alloc");
        bind(found.contextFree, "heif_context_free");
        bind(found.readFromMemory, "heif_context_read_from_memory_without_copy");
        bind(found.primaryImage, "heif_context_get_primary_image_handle");
        bind(found.release, "heif_image_handle_release");
        bind(found.width, "heif_image_handle_get_width");
        bind(found.height, "heif_image_handle_get_height");
        bind(found.codedWidth, "heif_image_handle_get_ispe_width");
        bind(found.codedHeight, "heif_image_handle_get_ispe_height");
    });
    return library ? &*library : nullptr;
}

}  // namespace image_decoding

std::optional<std::pair<std::int64_t, std::int64_t>> ImageDecoding::declaredHEIFSize(std::string_view bytes) {
    const auto* heif = image_decoding::heifLibrary();
    if (!heif) return std::nullopt;
    std::unique_ptr<heif_context, decltype(heif->contextFree)> context(heif->contextAlloc(), heif->contextFree);
    if (!context) return std::nullopt;
    // Reads the boxes only: the size comes from the file's image properties, no picture is decoded.
    if (heif->readFromMemory(context.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* primary = nullptr;
    if (heif->primaryImage(context.get(), &primary).code != heif_error_Ok || !primary) return std::nullopt;
    std::unique_ptr<heif_image_handle, decltype(heif->release)> handle(primary, heif->release);
    // The coded size is what the decoder allocates, before any crop or rotation makes it smaller.
    const std::int64_t width = std::max(heif->width(primary), heif->codedWidth(primary));
    const std::int64_t height = std::max(heif->height(primary), heif->codedHeight(primary));
    return std::pair(width, height);
}

std::int64_t ImageDecoding::preparationBytesInProcess(const Bytes& data, std::string_view mimeType,
                                                             int maxPixelSize) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    const std::int64_t bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    if (mimeType == kSVGType) return ImageResourceBounds::svgPreparationBytes(static_cast<int>(bound));
    auto size = probedSize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!sourceSizeAllowed(size.width, size.height)) throw ImageResourceError::unsupportedImage();
    return RasterHeader::preparationBytes(size.format, size.width, size.height, static_cast<int>(bound));
}

bool ImageDecoding::isAllowedRasterFormat(std::string_view formatName) {
    return std::find(kAllowedRasterFormats.begin(), kAllowedRasterFormats.end(), formatName) !=
           kAllowedRasterFormats.end();
}

void ImageDecoding::warmUp(ImageHelperProtocol::ServerKind kind) {
    if (kind != ImageHelperProtocol::ServerKind::svg) {
        for (const auto format : kPreloadedRasterFormats) {
            GObjectPointer<GdkPixbufLoader> loader(
                gdk_pixbuf_loader_new_with_type(std::string(format).c_str(), nullptr));
            if (loader) gdk_pixbuf_loader_close(loader.get(), nullptr);
        }
        // A picture of our own in the commonest formats, decoded as an image is: the types, tables and code pages
        // a decoding sets up the first time are set up here once, not copied and written by every image's process.
        GObjectPointer<GdkPixbuf> own(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4));
        if (!own) return;
        gdk_pixbuf_fill(own.get(), 0x446688ff);
        for (const char* format : {"png", "jpeg"}) {
            gchar* saved = nullptr;
            gsize length = 0;
            if (!gdk_pixbuf_save_to_buffer(own.get(), &saved, &length, format, nullptr, nullptr)) continue;
            try {
                prepareInProcess(Bytes(saved, saved + length), format, 16);
            } catch (const ImageResourceError&) {
            }
            g_free(saved);
        }
        return;
    }
    SVGDrawing::warmUp();
}

Bitmap ImageDecoding::prepareInProcess(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(data.size()));
    const int bound = std::clamp(maxPixelSize, 1, kLargestPixelBound);
    if (mimeType == kSVGType) return SVGDrawing::draw(data, bound);
    return decodeRaster(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), bound);
}

}  // namespace quiverleaf
