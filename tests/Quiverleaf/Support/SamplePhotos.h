// Photos of camera sizes for the image helper's tests and benchmarks: AVIF and HEIC (libheif's encoders), a
// progressive JPEG, a JPEG of one colour and a smooth PNG, each within the download limit. Empty when an encoder is missing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <jpeglib.h>
#include <libheif/heif.h>

#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf::testing {

using quiverbed::Bytes;

// A photo's worth of detail: smooth gradients, and grain unless the format is lossless (a PNG with grain would
// pass the download limit).
inline std::vector<unsigned char> photoPixels(int width, int height, bool grain) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t seed = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = grain ? static_cast<int>((seed >> 16) % 24) : 0;
            unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<unsigned char>(120 + 100 * std::sin(x * 0.01) + noise / 2);
            pixel[1] = static_cast<unsigned char>(120 + 100 * std::cos(y * 0.013) + noise / 2);
            pixel[2] = static_cast<unsigned char>((x + y) % 256 / 2 + noise);
        }
    }
    return rgb;
}

inline Bytes heifPhoto(heif_compression_format format, int width, int height) {
    const auto rgb = photoPixels(width, height, true);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), format, &encoder).code != heif_error_Ok) return {};
    heif_encoder_set_lossy_quality(encoder, 50);
    if (format == heif_compression_AV1) {
        heif_encoder_set_parameter(encoder, "speed", "9");
    } else {
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");
    }
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, &rgb[static_cast<std::size_t>(y) * width * 3],
                    static_cast<std::size_t>(width) * 3);
    }
    heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr);
    heif_image_release(image);
    heif_encoder_release(encoder);
    Bytes out;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* into) {
                           auto* bytes = static_cast<Bytes*>(into);
                           bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                                         static_cast<const std::uint8_t*>(data) + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context.get(), &writer, &out);
    return out;
}

// A JPEG written row by row, each row asked of rowAt(y), its scans progressive when asked.
template <typename RowAt>
Bytes writtenJPEG(int width, int height, int quality, bool progressive, RowAt rowAt) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    if (progressive) jpeg_simple_progression(&compressor);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = rowAt(static_cast<int>(compressor.next_scanline));
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

inline Bytes progressiveJPEG(int width, int height) {
    auto rgb = photoPixels(width, height, true);
    return writtenJPEG(width, height, 85, true,
                       [&](int y) { return &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3]; });
}

// A JPEG of one colour: one row written again and again, so that a picture of any size needs no memory of its own.
inline Bytes solidJPEG(int width, int height, bool progressive, int quality = 75) {
    std::vector<unsigned char> row(3 * static_cast<std::size_t>(width), 0x60);
    return writtenJPEG(width, height, quality, progressive, [&](int) { return row.data(); });
}

inline Bytes smoothPNG(int width, int height) {
    auto rgb = photoPixels(width, height, false);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3,
                                                 nullptr, nullptr);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    Bytes out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

// The five photos the helper must draw as thumbnails, with the thumbnail's size.
struct CameraPhoto {
    const char* name;
    Bytes data;
    const char* type;
    int width;
    int height;
};

inline std::vector<CameraPhoto> cameraPhotos() {
    return {
        {"AVIF 3000 x 2000", heifPhoto(heif_compression_AV1, 3000, 2000), "image/avif", 512, 341},
        {"AVIF 4000 x 3000", heifPhoto(heif_compression_AV1, 4000, 3000), "image/avif", 512, 384},
        {"HEIC 4000 x 3000", heifPhoto(heif_compression_HEVC, 4000, 3000), "image/heic", 512, 384},
        {"PNG 6000 x 4000", smoothPNG(6000, 4000), "image/png", 512, 341},
        {"progressive JPEG 4000 x 3000", progressiveJPEG(4000, 3000), "image/jpeg", 512, 384},
    };
}

}  // namespace quiverleaf::testing
