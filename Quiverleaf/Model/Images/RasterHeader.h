// What the first bytes of a raster image say of it, read without decoding anything: its format and declared
// size, and what drawing it within a bound allocates for its pixels. The application reads this itself for the
// common formats, so that no image's process is asked, and no image's process can claim more than its bytes
// declare; the helper reads the same for the formats it probes through their loaders.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quiverleaf::RasterHeader {

struct DeclaredSize {
    std::string_view format;  // as gdk-pixbuf names its loaders: "png", "jpeg", "gif", "webp", "bmp"
    std::int64_t width = 0;
    std::int64_t height = 0;
    // A PNG file whose rows come in order (not interlaced): read a row at a time and reduced to the bound as it
    // is read, it never needs its whole picture in memory. Not an icon's PNG entry, which its loader reads.
    bool readRowByRow = false;
    // A still WebP file: its decoder scales it to the bound as it decodes, never holding its whole picture. Not an
    // animation, whose frames are composed at their full size.
    bool scaledAsDecoded = false;
    // A progressive JPEG's decoder holds every coefficient of the whole picture until its last scan, whatever
    // size it draws: 2 bytes each, 64 to a block of each component.
    std::int64_t heldCoefficientBytes = 0;
};

// The format and size the header declares, as its loader will read them; nothing for formats whose size is not
// read here (HEIF, AVIF, TIFF, icons of bitmap entries) and for a header cut short or malformed. An icon whose
// largest entry is a PNG file declares that file's size.
std::optional<DeclaredSize> declaredSize(std::string_view bytes);

// Each side above 0 and at most 32,768, and at most 100,000,000 pixels.
bool sizeAllowed(std::int64_t width, std::int64_t height);

// The side lengths a picture of that size is reduced to, so that its longer side is at most the bound.
std::pair<int, int> scaledSize(std::int64_t width, std::int64_t height, int bound);

// What drawing a picture of that format and declared size allocates for its pixels, its longer side at most the
// bound (1...4096).
// A PNG file read row by row holds far less, but its time follows its pixels: it is counted as if decoded whole.
std::int64_t preparationBytes(std::string_view format, std::int64_t width, std::int64_t height, int bound);

// As above, of what a header declares, with the coefficients its decoder holds.
std::int64_t preparationBytes(const DeclaredSize& declared, int bound);

// What such a drawing holds at most at once where its decoder never holds the whole picture (a PNG file read row
// by row, a still WebP file): the bound's picture and a few of the file's rows. Nothing where it holds all of
// its preparationBytes.
std::optional<std::int64_t> heldBytes(const DeclaredSize& declared, int bound);

// The PNG file stored as the largest entry of an icon, when that entry is one.
std::optional<std::string_view> pngEntryOfIcon(std::string_view bytes);

}  // namespace quiverleaf::RasterHeader
