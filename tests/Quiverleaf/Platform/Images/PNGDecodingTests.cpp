/*
 * Checks that the libpng decoding gives the same pictures, errors and byte measurements as
 * gdk-pixbuf's loader. The files are made in memory with libpng or are icons found on the system,
 * and some are then cut or altered at offsets found by walking their chunks. For a comparison a
 * file runs through both decodings, whose outcomes take one plain form, rows without padding or an
 * error, and are compared field by field. Pictures above the bound are instead held to sizes and
 * colours worked out by hand.
 */
#include "Quiverleaf/ImageHelper/PNGDecoding.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"
#include "Quiverleaf/Support/PNGChunkChecksum.h"

namespace quiverleaf {
namespace PNGDecodingTests {

using Case = ImageResourceError::Case;

// What a PNG file holds besides its pixels, written by libpng.
struct FileShape {
    // The test tables fill these fields by position, so a new field belongs at the end, with a
    // default. Put elsewhere, it would shift the values of the rows that go on to name a size, a
    // gamma or an orientation.
    const char* name;
    int colourType;
    // Bits per sample, or per palette index.
    int depth;
    // With 13 pixels, a row of single samples of 1, 2 or 4 bits ends inside a byte: 13, 26 and 52
    // bits take 2, 4 and 7 bytes.
    int width = 13;
    int height = 7;
    bool interlaced = false;
    bool transparentColour = false;  // tRNS: per palette entry, or one grey or RGB value
    double gamma = 0;                // gAMA when above 0
    bool colourProfile = false;      // iCCP
    bool standardColours = false;    // sRGB
    int orientation = 0;             // eXIf with this orientation when above 0
};

// libpng hands over the file in pieces, and each is added to the end of the string. The io pointer
// must be the std::string given to png_set_write_fn, which has to outlive the writing.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// The sample of channel c at (x, y): every value of the depth turns up, and no two neighbours are alike.
unsigned sampleAt(int x, int y, int c, int depth) {
    // At depth 8, top is 255 and the pixel at (1, 0) has 37, 96 and 155 in its first three
    // channels. At depth 1, channel 0 is 0 just where x and y are both even, which the thumbnail
    // test at the end counts on.
    const unsigned top = (1u << depth) - 1;
    // The largest picture made here, 10'000 pixels a side, keeps x * y * 7 below 700 million, so
    // the sum stays within int.
    return static_cast<unsigned>(x * 37 + y * 101 + c * 59 + x * y * 7) % (top + 1);
}

// An Exif block in Intel order whose only tag is the orientation.
std::string exifWithOrientation(int orientation) {
    // The lengths are spelled out because the text holds zero bytes, which would end a plain C
    // string. The orientation goes in as a single byte at offset 18, and the block comes to 26
    // bytes.
    return std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + static_cast<char>(orientation) +
           std::string("\0\0\0\0\0\0\0", 7);
}

// The header of an RGB display profile and an empty tag table: enough for libpng to keep it.
std::string rgbProfileWithoutTags() {
    std::string profile(136, '\0');
    // Replaces as many bytes as the text has, so the length and the later offsets stay as they
    // are.
    auto put = [&](std::size_t at, std::string_view text) { profile.replace(at, text.size(), text); };
    // The profile opens with its own size in four bytes, high byte first. 136 fits the last of
    // them, so the other three stay zero; a profile above 255 bytes would need more than this one.
    profile[3] = static_cast<char>(profile.size());
    put(8, std::string_view("\x02\x10", 2));
    put(12, "mntrRGB XYZ ");
    put(36, "acsp");
    // The illuminant D50, as s15.16 numbers.
    put(68, std::string_view("\0\0\xf6\xd6\0\1\0\0\0\0\xd3\x2d", 12));
    return profile;
}

// Follows the order libpng needs: header, palette and extra chunks, then the rows, then the end.
// An empty string means that libpng failed, which is by then noted as a test failure.
std::string writtenPNG(const FileShape& shape) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, where setjmp then
    // returns non-zero. The jump target has to be set before the writing calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << shape.name << ": not written";
        return {};
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, shape.width, shape.height, shape.depth, shape.colourType,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette holds at most 256 colours, so depth 16 is capped at 8 bits here. The two arrays
    // are filled for every shape but handed to libpng for palette files alone.
    const int entries = 1 << std::min(shape.depth, 8);
    std::vector<png_color> palette(static_cast<std::size_t>(entries));
    std::vector<png_byte> alphas(static_cast<std::size_t>(entries));
    for (int index = 0; index < entries; ++index) {
        // The casts keep the low byte, so entry 10 has red 530 - 512 = 18. As 53 is odd, the reds
        // of all 256 entries differ, and a wrong index shows as a wrong colour.
        palette[index] = {static_cast<png_byte>(index * 53), static_cast<png_byte>(255 - index * 31),
                          static_cast<png_byte>(index * 7 + 90)};
        // Entry 0 is fully clear, and entry 3 has alpha 291 - 256 = 35.
        alphas[index] = static_cast<png_byte>(index * 97);
    }
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), entries);
    if (shape.transparentColour) {
        // One colour the pattern holds: that of the pixel at (1, 0).
        png_color_16 colour{};
        // Grey files use the gray field and RGB files the other three, so both are filled. For
        // 8-bit RGB the colour is (37, 96, 155); for 2-bit grey the value is 37 % 4 = 1.
        colour.gray = static_cast<png_uint_16>(sampleAt(1, 0, 0, shape.depth));
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(sampleAt(1, 0, 1, shape.depth));
        colour.blue = static_cast<png_uint_16>(sampleAt(1, 0, 2, shape.depth));
        if (shape.colourType == PNG_COLOR_TYPE_PALETTE) {
            // Alphas are given for the first half of the palette. The entries after them count as
            // opaque, so one file covers both sorts.
            png_set_tRNS(png, info, alphas.data(), entries / 2, nullptr);
        } else {
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (shape.gamma > 0) png_set_gAMA(png, info, shape.gamma);
    if (shape.standardColours) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    std::string profile;
    if (shape.colourProfile) {
        profile = rgbProfileWithoutTags();
        png_set_iCCP(png, info, "made up", 0, reinterpret_cast<png_const_bytep>(profile.data()),
                     static_cast<png_uint_32>(profile.size()));
    }
    std::string exif;
    if (shape.orientation > 0) {
        exif = exifWithOrientation(shape.orientation);
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
    }
    // Writes out the chunks set so far, so the palette, transparency, gamma, profile and Exif data
    // must all be in place by now.
    png_write_info(png, info);
    // 1 for palette files, whose samples are indices, as for grey ones; 4 for RGBA.
    const int channels = png_get_channels(png, info);
    // Rounded up to whole bytes: 13 one-bit samples take (13 + 7) / 8 = 2.
    const int bytesPerRow = (shape.width * channels * shape.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(shape.height),
                                            std::vector<png_byte>(static_cast<std::size_t>(bytesPerRow)));
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned value = sampleAt(x, y, c, shape.depth);
                const int bit = (x * channels + c) * shape.depth;
                // PNG stores 16-bit samples high byte first.
                if (shape.depth == 16) {
                    rows[y][bit / 8] = static_cast<png_byte>(value >> 8);
                    rows[y][bit / 8 + 1] = static_cast<png_byte>(value);
                } else {
                    // Smaller samples are packed from the high end of the byte: at depth 2 the
                    // sample at x = 1 starts at bit 2 and moves left by 8 - 2 - 2 = 4. The OR
                    // relies on the rows starting as zeros. At depth 8 the shift is 0.
                    rows[y][bit / 8] |= static_cast<png_byte>(value << (8 - shape.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // Given all the rows at once, libpng makes the Adam7 passes itself when the file is
    // interlaced.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// What a decoding gave: the picture's size, channels and rows without padding, or its error.
struct Result {
    // On an error the sizes stay 0 and the rows empty, so two failures of the same kind compare
    // equal.
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> rows;
    std::optional<Case> error;
};

// Takes width times channels bytes of each row and skips what the stride adds, since padding may
// differ without the pictures differing. The copy also lets the result outlive the picture.
Result tightRows(const DecodedPicture& picture) {
    Result result;
    result.width = picture.width;
    result.height = picture.height;
    result.channels = picture.channels;
    const std::size_t row = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    for (int y = 0; y < picture.height; ++y) {
        const auto* start = picture.pixels + static_cast<std::size_t>(y) * picture.stride;
        result.rows.insert(result.rows.end(), start, start + row);
    }
    return result;
}

// Turns an ImageResourceError into a value, so that refusals can be compared like pictures. Any
// other exception passes through and fails the test.
template <class Decode>
Result resultOf(Decode decode) {
    try {
        return decode();
    } catch (const ImageResourceError& error) {
        Result failed;
        failed.error = error.errorCase();
        return failed;
    }
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The longest side, in pixels, that both decodings are asked for.
constexpr int kBound = 512;

// The DecodedPicture here borrows the bitmap's pixels, so tightRows has to copy them before the
// bitmap is released at the end of the lambda.
Result throughLoader(const std::string& file) {
    return resultOf([&] {
        const Bitmap bitmap = ImageDecoding::prepareInProcess(bytesOf(file), "image/png", kBound);
        DecodedPicture picture;
        picture.width = gdk_pixbuf_get_width(bitmap.get());
        picture.height = gdk_pixbuf_get_height(bitmap.get());
        picture.channels = gdk_pixbuf_get_n_channels(bitmap.get());
        picture.stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(bitmap.get()));
        picture.pixels = gdk_pixbuf_read_pixels(bitmap.get());
        return tightRows(picture);
    });
}

Result throughLibpng(const std::string& file) {
    return resultOf([&] { return tightRows(PNGDecoding::decode(file, kBound)); });
}

// An empty optional stands for a refusal, so the measurements also agree when both sides refuse.
// Which error it was is left to the comparison of the results.
std::optional<std::int64_t> loaderMeasure(const std::string& file) {
    try {
        return ImageDecoding::preparationBytesInProcess(bytesOf(file), "image/png", kBound);
    } catch (const ImageResourceError&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> libpngMeasure(const std::string& file) {
    try {
        return PNGDecoding::preparationBytes(file, kBound);
    } catch (const ImageResourceError&) {
        return std::nullopt;
    }
}

enum class Pixels { compared, leftUnset };

// The same outcome, size, channels and measurement; the same pixels unless the file is cut short, where those the
// loader never decoded are whatever its allocation held.
void expectAlike(const std::string& file, const std::string& name, Pixels pixels = Pixels::compared) {
    const Result loader = throughLoader(file);
    const Result libpng = throughLibpng(file);
    EXPECT_EQ(libpng.error, loader.error) << name;
    EXPECT_EQ(libpng.width, loader.width) << name;
    EXPECT_EQ(libpng.height, loader.height) << name;
    EXPECT_EQ(libpng.channels, loader.channels) << name;
    if (pixels == Pixels::compared) {
        // Compared with == inside EXPECT_TRUE, so a mismatch prints one line instead of the bytes
        // of both pictures.
        EXPECT_TRUE(libpng.rows == loader.rows) << name << ": the pixels differ";
    }
    EXPECT_EQ(libpngMeasure(file), loaderMeasure(file)) << name;
}

// Every kind of PNG file decodes to the very pixels gdk-pixbuf's loader gives, with the same channels and size.
TEST(PNGDecodingTest, DecodesEveryKindOfFileAsTheLoaderDoes) {
    // The small interlaced sizes leave Adam7 passes empty: 1 x 1 has pixels in the first pass
    // alone, and a width of 3 has none in the second, which starts at column 4.
    const std::vector<FileShape> shapes = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16},
        {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette with transparent entries", PNG_COLOR_TYPE_PALETTE, 8, 13, 7, false, true},
        {"grey with a transparent value", PNG_COLOR_TYPE_GRAY, 8, 13, 7, false, true},
        {"grey 2-bit with a transparent value", PNG_COLOR_TYPE_GRAY, 2, 13, 7, false, true},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, 13, 7, false, true},
        {"RGB 16-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 16, 13, 7, false, true},
        {"interlaced RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, 13, 7, true},
        {"interlaced palette 4-bit, transparent", PNG_COLOR_TYPE_PALETTE, 4, 13, 7, true, true},
        {"interlaced grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, 13, 7, true},
        {"interlaced, 1 x 1", PNG_COLOR_TYPE_RGB, 8, 1, 1, true},
        {"interlaced, 3 x 37", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, 37, true},
        {"one long row", PNG_COLOR_TYPE_RGB_ALPHA, 8, 512, 1},
        {"gamma 0.45455", PNG_COLOR_TYPE_RGB, 8, 13, 7, false, false, 0.45455},
        {"gamma 1.0 with alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, 13, 7, false, false, 1.0},
        {"colour profile", PNG_COLOR_TYPE_RGB, 8, 13, 7, false, false, 0, true},
        {"standard colours", PNG_COLOR_TYPE_RGB_ALPHA, 8, 13, 7, false, false, 0, false, true},
        {"Exif orientation", PNG_COLOR_TYPE_RGB, 8, 13, 7, false, false, 0, false, false, 6},
    };
    for (const auto& shape : shapes) {
        const std::string file = writtenPNG(shape);
        ASSERT_FALSE(file.empty()) << shape.name;
        // Without this, a file that both decodings refuse would pass as alike.
        ASSERT_FALSE(throughLibpng(file).error) << shape.name;
        expectAlike(file, shape.name);
    }
}

// The icons the system ships, made by many programs: decoded alike too.
TEST(PNGDecodingTest, TheSystemsIconsDecodeAsWithTheLoader) {
    int compared = 0;
    std::error_code error;
    // The error code keeps a missing or unreadable directory from throwing: the loop then ends,
    // and the test is skipped if nothing was compared.
    for (auto entry = std::filesystem::recursive_directory_iterator(
             "/usr/share/icons", std::filesystem::directory_options::skip_permission_denied, error);
         !error && entry != std::filesystem::recursive_directory_iterator() && compared < 200; entry.increment(error)) {
        // An error set by is_regular_file does not end the loop, as increment writes the code anew
        // before the condition reads it.
        if (entry->path().extension() != ".png" || !entry->is_regular_file(error)) continue;
        std::ifstream stream(entry->path(), std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(stream)), {});
        // Those the application sends the libpng decoding: at most the bound.
        const auto declared = RasterHeader::declaredSize(file);
        if (!declared || std::max(declared->width, declared->height) > kBound) continue;
        expectAlike(file, entry->path().string());
        // Counts files compared rather than visited, so the limit of 200 is not used up by those
        // passed over.
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no PNG icons on this system";
}

// Where the chunks of a file lie, to cut or break one.
struct Chunk {
    std::size_t at;  // its length field
    std::size_t dataLength;
    std::string type;
};

// Starts after the 8-byte signature and steps by 12 bytes, for length, type and checksum, plus the
// data. With 13 bytes of data in the IHDR chunk at 8, the next chunk is at 33. A tail too short
// for those 12 bytes ends the walk.
std::vector<Chunk> chunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::size_t length = 0;
        // The length is stored high byte first. The cast to unsigned char keeps bytes above 127
        // from being extended with ones.
        for (int index = 0; index < 4; ++index) length = (length << 8) | static_cast<unsigned char>(file[at + index]);
        chunks.push_back({at, length, file.substr(at + 4, 4)});
        at += 12 + length;
    }
    return chunks;
}

// Gives the first chunk of the type, as a reference into the vector, which must outlive it. If
// there is none, the failure is noted and the first chunk stands in, so the vector must not be
// empty.
const Chunk& chunkOfType(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const auto& chunk : chunks) {
        if (chunk.type == type) return chunk;
    }
    ADD_FAILURE() << "no " << type;
    return chunks.front();
}

// Files cut short or broken end as the loader ends them: refused, or kept with what was decoded before the cut.
TEST(PNGDecodingTest, BrokenFilesEndAsWithTheLoader) {
    for (const bool interlaced : {false, true}) {
        FileShape shape{"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 48, interlaced};
        const std::string file = writtenPNG(shape);
        const auto chunks = chunksOf(file);
        const Chunk& header = chunkOfType(chunks, "IHDR");
        const Chunk& data = chunkOfType(chunks, "IDAT");
        const Chunk& end = chunkOfType(chunks, "IEND");
        auto flipped = [&](std::size_t at) {
            std::string broken = file;
            // XOR with a value other than zero changes the byte whatever it held.
            broken[at] = static_cast<char>(broken[at] ^ 0x5a);
            return broken;
        };
        struct Row {
            const char* name;
            std::string bytes;
            Pixels pixels = Pixels::compared;
        };
        // Data starts 8 bytes into a chunk and its checksum right after the data; the end chunk
        // has no data, so its checksum is at 8. Cuts made after pixel data has begun leave the
        // pixels out of the comparison, while flipped bytes and trailing data keep them in.
        const std::vector<Row> rows = {
            {"the signature only", file.substr(0, 8)},
            {"cut in the header", file.substr(0, header.at + 10)},
            {"cut before the pixels", file.substr(0, data.at)},
            {"cut in the pixels' chunk header", file.substr(0, data.at + 6)},
            {"cut early in the pixels", file.substr(0, data.at + 8 + data.dataLength / 4), Pixels::leftUnset},
            {"cut late in the pixels", file.substr(0, data.at + 8 + data.dataLength * 3 / 4), Pixels::leftUnset},
            {"cut before the end chunk", file.substr(0, end.at), Pixels::leftUnset},
            {"no end chunk's checksum", file.substr(0, file.size() - 4), Pixels::leftUnset},
            {"header checksum wrong", flipped(header.at + 8 + header.dataLength)},
            {"zero width", [&] {
                 std::string broken = file;
                 // The width is the first four bytes of the header's data.
                 for (int index = 0; index < 4; ++index) broken[header.at + 8 + index] = 0;
                 return broken;
             }()},
            {"pixels' checksum wrong", flipped(data.at + 8 + data.dataLength)},
            {"compressed stream broken", flipped(data.at + 8 + 1)},
            {"compressed data broken", flipped(data.at + 8 + data.dataLength / 2)},
            {"end chunk's checksum wrong", flipped(end.at + 8)},
            {"bytes after the end", file + "after the end"},
            {"a second file after the end", file + file},
        };
        for (const auto& row : rows) {
            expectAlike(row.bytes, std::string(row.name) + (interlaced ? ", interlaced" : ""), row.pixels);
        }
    }
}

// A header claiming more than an image may have is refused before anything is allocated, by either decoding.
TEST(PNGDecodingTest, RefusesSizesNotAllowedAndPicturesAboveTheBound) {
    FileShape shape{"RGB", PNG_COLOR_TYPE_RGB, 8, 40, 30};
    const std::string file = writtenPNG(shape);
    const auto chunks = chunksOf(file);
    const Chunk& header = chunkOfType(chunks, "IHDR");
    // 20'000 pixels a side make 400 million, four times the 10'000 x 10'000 picture that the last
    // test expects to be decoded.
    for (const std::uint32_t width : {40'000u, 20'000u}) {
        std::string claimed = file;
        auto putBigEndian = [&](std::size_t at, std::uint32_t value) {
            // High byte first: 20'000, which is 0x4e20, becomes 00 00 4e 20.
            for (int index = 0; index < 4; ++index) claimed[at + index] = static_cast<char>(value >> (24 - 8 * index));
        };
        // Width and height must be in place before the checksum is taken, as it covers the chunk's
        // type and data, 4 + 13 bytes, but not its length field.
        putBigEndian(header.at + 8, width);
        putBigEndian(header.at + 12, width);
        // The checksum made right again, so that only the size is at fault.
        putBigEndian(header.at + 8 + header.dataLength,
                     testing::pngChunkChecksum(claimed.substr(header.at + 4, 4 + header.dataLength)));
        expectAlike(claimed, "claims " + std::to_string(width) + " pixels a side");
        // The comparison above shows that both decodings end alike; this pins down which error it
        // is.
        EXPECT_EQ(throughLibpng(claimed).error, Case::unsupportedImage) << width;
    }
    // A picture larger than the bound is never handed over larger: reduced, or, interlaced, refused.
    const Result reduced = resultOf([&] { return tightRows(PNGDecoding::decode(file, 39)); });
    EXPECT_FALSE(reduced.error);
    // The longer side takes the bound and the other follows: 30 * 39 / 40 = 29.25, which gives 29.
    EXPECT_EQ(std::make_pair(reduced.width, reduced.height), std::make_pair(39, 29));
    EXPECT_FALSE(resultOf([&] { return tightRows(PNGDecoding::decode(file, 40)); }).error);
    shape.interlaced = true;
    const std::string interlaced = writtenPNG(shape);
    // Adam7 spreads a picture's rows over several passes, so they do not come complete from top to
    // bottom. The same file is accepted at 40, where nothing needs reducing.
    EXPECT_EQ(resultOf([&] { return tightRows(PNGDecoding::decode(interlaced, 39)); }).error, Case::unsupportedImage);
    EXPECT_FALSE(resultOf([&] { return tightRows(PNGDecoding::decode(interlaced, 40)); }).error);
}

// A file of `width` x `height` pixels, written a row at a time: blocks of 4 x 4 pixels, each of the colour
// `colourOf(blockX, blockY)` gives, RGBA.
template <class Colour>
std::string blocksPNG(int width, int height, Colour colourOf) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "not written";
        return {};
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The callback gets the block's column and row, then the pixel's place within the
            // block, 0 to 3 each way.
            const std::array<png_byte, 4> colour = colourOf(x / 4, y / 4, x % 4, y % 4);
            std::copy(colour.begin(), colour.end(), row.begin() + x * 4);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A file larger than the bound is reduced as its rows come: each pixel the mean of the 4 x 4 it stands for,
// weighted by alpha, so that a clear half lends its pixel no colour but halves its alpha.
TEST(PNGDecodingTest, APictureLargerThanTheBoundIsReducedToItAsItsRowsAreRead) {
    using Colour = std::array<png_byte, 4>;
    struct Row {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        Colour (*colourOf)(int blockX, int blockY, int x, int y);
        // The reduced pixel of block (1, 2).
        Colour expected;
    };
    const Row rows[] = {
        {"blocks of one colour",
         [](int bx, int by, int, int) { return Colour{png_byte(bx * 40), png_byte(by * 30), 200, 255}; },
         {40, 60, 200, 255}},
        {"half clear",
         [](int, int, int x, int) { return x < 2 ? Colour{250, 20, 10, 255} : Colour{0, 0, 255, 0}; },
         {250, 20, 10, 128}},
        {"two colours in stripes",
         [](int, int, int, int y) { return y % 2 ? Colour{0, 0, 0, 255} : Colour{200, 100, 50, 255}; },
         {100, 50, 25, 255}},
    };
    for (const auto& row : rows) {
        const std::string file = blocksPNG(64, 48, row.colourOf);
        // At a bound of 512 the 64 x 48 picture needs no reducing, so this shows that the file
        // itself can be decoded.
        const Result reduced = throughLibpng(file);
        ASSERT_FALSE(reduced.error) << row.name;
        // 64 x 48 becomes 16 x 12, exactly one pixel for each block. In the half clear case alpha
        // is 255 / 2 = 127.5, expected as 128, and the blue of the clear pixels must not show.
        const Result small = resultOf([&] { return tightRows(PNGDecoding::decode(file, 16)); });
        ASSERT_FALSE(small.error) << row.name;
        ASSERT_EQ(std::make_tuple(small.width, small.height, small.channels), std::make_tuple(16, 12, 4)) << row.name;
        // Row 2, column 1 of a picture 16 pixels wide with 4 channels: byte 132.
        const auto* pixel = small.rows.data() + (2 * 16 + 1) * 4;
        EXPECT_EQ((Colour{pixel[0], pixel[1], pixel[2], pixel[3]}), row.expected) << row.name;
    }
}

// The largest picture an image may declare, 100 megapixels, reduced to a thumbnail as its rows are read: the
// application sends it to this decoding, whatever its size.
TEST(PNGDecodingTest, TheLargestPictureIsReducedWithinTheMemoryOfItsThumbnail) {
    // White but where both coordinates are even: three pixels in four.
    const FileShape shape{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 10'000, 10'000};
    const std::string file = writtenPNG(shape);
    ASSERT_FALSE(file.empty());
    const auto declared = RasterHeader::declaredSize(file);
    ASSERT_TRUE(declared);
    EXPECT_TRUE(declared->readRowByRow);
    const Result thumbnail = throughLibpng(file);
    ASSERT_FALSE(thumbnail.error);
    EXPECT_EQ(std::make_tuple(thumbnail.width, thumbnail.height, thumbnail.channels), std::make_tuple(kBound, kBound, 3));
    // Three white pixels in four average 255 * 3 / 4 = 191. A thumbnail pixel spans about 19.5
    // source pixels a side, so the share varies: 19 x 19 with 10 even columns and rows has 100
    // black of 361 and averages 184; with 9 it has 81 and averages 198.
    const auto [darkest, lightest] = std::minmax_element(thumbnail.rows.begin(), thumbnail.rows.end());
    EXPECT_GE(*darkest, 180);
    EXPECT_LE(*lightest, 200);
}

}  // namespace PNGDecodingTests
}  // namespace quiverleaf
