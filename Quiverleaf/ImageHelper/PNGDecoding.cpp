#include "Quiverleaf/ImageHelper/PNGDecoding.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"

namespace quiverleaf {

namespace {

enum class Outcome { reading, refused, outOfMemory, sized };

// Sums kept for each reduced pixel: three colours and alpha.
constexpr int kSums = 4;

// Where the file's row or column `index` of `count` falls among the reduced picture's `reducedCount`.
png_uint_32 reducedIndex(png_uint_32 index, png_uint_32 count, png_uint_32 reducedCount) {
    return static_cast<png_uint_32>(std::uint64_t{index} * reducedCount / count);
}

// A picture larger than the bound, reduced as its rows come: each pixel of the reduced picture is the mean of
// the file's pixels that fall in it (weighted by their alpha, so that clear pixels lend it no colour). Only the
// rows of one reduced row are summed at a time.
struct Reduction {
    png_uint_32 width = 0;   // of the reduced picture
    png_uint_32 height = 0;
    png_uint_32 row = 0;     // the reduced row being summed
    png_uint_32 rowsSummed = 0;
    std::uint64_t* sums = nullptr;     // from calloc: per reduced pixel, its channels (colour times alpha) and alpha
    png_uint_32* columns = nullptr;    // from calloc: the file's columns that fall in each reduced one
};

// All the callbacks touch, plain data: libpng leaves a callback by a long jump, which runs no destructor.
struct Reading {
    int bound = 1;
    bool sizeOnly = false;
    Outcome outcome = Outcome::reading;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int channels = 0;
    std::size_t stride = 0;
    std::uint8_t* pixels = nullptr;  // from calloc
    bool reduced = false;
    Reduction reduction;
};

Reading& readingOf(png_structp png) { return *static_cast<Reading*>(png_get_progressive_ptr(png)); }

[[noreturn]] void stopReading(png_structp png, Outcome outcome) {
    readingOf(png).outcome = outcome;
    png_longjmp(png, 1);
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// The loader's transformations, to 8-bit RGB or RGBA.
void setUpTransformations(png_structp png, png_infop info) {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_expand(png);
    }
    if (depth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Reached at the first pixel data: the size is known, the pixels are allocated.
void onHeader(png_structp png, png_infop info) {
    Reading& reading = readingOf(png);
    setUpTransformations(png, info);
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &reading.width, &reading.height, &depth, &colourType, &interlace, nullptr, nullptr);
    reading.interlaced = interlace != PNG_INTERLACE_NONE;
    reading.channels = png_get_channels(png, info);
    if (depth != 8 || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        (reading.channels != 3 && reading.channels != 4) || !RasterHeader::sizeAllowed(reading.width, reading.height)) {
        stopReading(png, Outcome::refused);
    }
    if (reading.sizeOnly) stopReading(png, Outcome::sized);
    reading.reduced = std::max(reading.width, reading.height) > static_cast<png_uint_32>(reading.bound);
    // The passes of an interlaced file each add to every row: only the whole picture could be reduced.
    if (reading.reduced && reading.interlaced) stopReading(png, Outcome::refused);
    png_uint_32 height = reading.height;
    png_uint_32 width = reading.width;
    if (reading.reduced) {
        Reduction& reduction = reading.reduction;
        auto [reducedWidth, reducedHeight] = RasterHeader::scaledSize(width, height, reading.bound);
        reduction.width = static_cast<png_uint_32>(reducedWidth);
        reduction.height = static_cast<png_uint_32>(reducedHeight);
        reduction.sums = static_cast<std::uint64_t*>(std::calloc(reduction.width, kSums * sizeof(std::uint64_t)));
        reduction.columns = static_cast<png_uint_32*>(std::calloc(reduction.width, sizeof(png_uint_32)));
        if (!reduction.sums || !reduction.columns) stopReading(png, Outcome::outOfMemory);
        for (png_uint_32 x = 0; x < reading.width; ++x) ++reduction.columns[reducedIndex(x, width, reduction.width)];
        width = reduction.width;
        height = reduction.height;
    }
    reading.stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(reading.channels);
    reading.pixels = static_cast<std::uint8_t*>(std::calloc(height, reading.stride));
    if (!reading.pixels) stopReading(png, Outcome::outOfMemory);
}

// The reduced row summed so far, written as means.
void writeReducedRow(Reading& reading) {
    Reduction& reduction = reading.reduction;
    if (reduction.rowsSummed == 0) return;
    const int channels = reading.channels;
    const bool alpha = channels == 4;
    std::uint8_t* out = reading.pixels + static_cast<std::size_t>(reduction.row) * reading.stride;
    for (png_uint_32 x = 0; x < reduction.width; ++x) {
        std::uint64_t* sums = reduction.sums + static_cast<std::size_t>(x) * kSums;
        const std::uint64_t count = std::uint64_t{reduction.columns[x]} * reduction.rowsSummed;
        // Each colour sum is of colour times alpha (255 without alpha), so its weight is the alpha's sum.
        const std::uint64_t weight = alpha ? sums[3] : count * 255;
        for (int c = 0; c < 3; ++c) {
            out[x * channels + c] = weight == 0 ? 0 : static_cast<std::uint8_t>((sums[c] + weight / 2) / weight);
        }
        if (alpha) out[x * channels + 3] = static_cast<std::uint8_t>((sums[3] + count / 2) / count);
        std::fill(sums, sums + kSums, 0);
    }
    reduction.rowsSummed = 0;
}

// A row of the file added to the reduced row it falls in, the one before written once it is whole.
void reduceRow(Reading& reading, png_const_bytep row, png_uint_32 number) {
    Reduction& reduction = reading.reduction;
    const png_uint_32 target = reducedIndex(number, reading.height, reduction.height);
    if (target != reduction.row) {
        writeReducedRow(reading);
        reduction.row = target;
    }
    const int channels = reading.channels;
    for (png_uint_32 x = 0; x < reading.width; ++x) {
        const png_const_bytep pixel = row + static_cast<std::size_t>(x) * channels;
        const std::uint64_t alpha = channels == 4 ? pixel[3] : 255;
        std::uint64_t* sums = reduction.sums + static_cast<std::size_t>(reducedIndex(x, reading.width, reduction.width)) * kSums;
        for (int c = 0; c < 3; ++c) sums[c] += pixel[c] * alpha;
        sums[3] += alpha;
    }
    ++reduction.rowsSummed;
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int) {
    Reading& reading = readingOf(png);
    if (number >= reading.height) stopReading(png, Outcome::refused);
    if (reading.reduced) return reduceRow(reading, row, number);
    // Each pass of an interlaced file adds its pixels to the row.
    png_progressive_combine_row(png, reading.pixels + number * reading.stride, row);
}

// The whole file through libpng's progressive reader, as the loader feeds it; false when libpng stopped at an
// error or a callback stopped it.
bool readProgressively(std::string_view bytes, Reading& reading) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_progressive_read_fn(png, &reading, onHeader, onRow, nullptr);
    // libpng copies what it keeps; it never writes to the bytes.
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data())), bytes.size());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The 4 × 4 picture of one colour the warm-up decodes.
constexpr std::array<unsigned char, 75> kOwnPicture = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e, 0x7e, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x70, 0x49, 0xeb, 0xf8, 0x8f, 0x8c, 0x19, 0x48, 0x17, 0x00, 0x00, 0x96, 0x08,
    0x23, 0x11, 0x21, 0xaf, 0x26, 0x9e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

std::int64_t PNGDecoding::preparationBytes(std::string_view bytes, int bound) {
    Reading reading;
    reading.sizeOnly = true;
    readProgressively(bytes, reading);
    if (reading.outcome != Outcome::sized) throw ImageResourceError::unsupportedImage();
    return RasterHeader::preparationBytes("png", reading.width, reading.height, bound);
}

DecodedPicture PNGDecoding::decode(std::string_view bytes, int bound) {
    Reading reading;
    reading.bound = bound;
    const bool read = readProgressively(bytes, reading);
    std::shared_ptr<std::uint8_t> pixels(reading.pixels, std::free);
    // A file cut short keeps the reduced rows summed before the cut.
    if (read && pixels && reading.reduced) writeReducedRow(reading);
    std::free(reading.reduction.sums);
    std::free(reading.reduction.columns);
    if (reading.outcome == Outcome::outOfMemory) throw ImageResourceError::tooCostly();
    // A file cut short keeps the rows decoded; an error after them refuses it, as the loader does.
    if (!read || !pixels) throw ImageResourceError::unsupportedImage();
    DecodedPicture picture;
    picture.width = static_cast<int>(reading.reduced ? reading.reduction.width : reading.width);
    picture.height = static_cast<int>(reading.reduced ? reading.reduction.height : reading.height);
    picture.channels = reading.channels;
    picture.stride = reading.stride;
    picture.pixels = pixels.get();
    picture.owner = std::move(pixels);
    return picture;
}

void PNGDecoding::warmUp() {
    try {
        decode(std::string_view(reinterpret_cast<const char*>(kOwnPicture.data()), kOwnPicture.size()), 16);
    } catch (const ImageResourceError&) {
    }
}

}  // namespace quiverleaf
