/*
 * Passes the server's decoding calls to ImageDecoding and describes the resulting bitmap as a
 * DecodedPicture that shares its pixels.
 */
#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/ImageHelper/ProcessDecoding.h"

namespace quiverleaf {

void ProcessDecoding::warmUp(ImageHelperProtocol::ServerKind kind) { ImageDecoding::warmUp(kind); }

std::int64_t ProcessDecoding::preparationBytes(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    return ImageDecoding::preparationBytesInProcess(data, mimeType, maxPixelSize);
}

DecodedPicture ProcessDecoding::picture(const Bytes& data, std::string_view mimeType, int maxPixelSize) {
    const Bitmap bitmap = ImageDecoding::prepareInProcess(data, mimeType, maxPixelSize);
    DecodedPicture picture;
    picture.width = gdk_pixbuf_get_width(bitmap.get());
    picture.height = gdk_pixbuf_get_height(bitmap.get());
    picture.channels = gdk_pixbuf_get_n_channels(bitmap.get());
    picture.bitsPerSample = gdk_pixbuf_get_bits_per_sample(bitmap.get());
    // Rows may be padded: 5 RGB pixels fill 15 bytes, yet their stride can be 16.
    picture.stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(bitmap.get()));
    picture.pixels = gdk_pixbuf_read_pixels(bitmap.get());
    // The pixels pointer leads into the pixbuf, so the picture must hold it once the local bitmap
    // is gone.
    picture.owner = bitmap;
    return picture;
}

}  // namespace quiverleaf
