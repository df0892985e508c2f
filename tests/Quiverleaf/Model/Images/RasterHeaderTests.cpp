#include "Quiverleaf/Model/Images/RasterHeader.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace RasterHeaderTests {

using Size = std::optional<std::pair<std::int64_t, std::int64_t>>;

Size sizeOf(const std::string& bytes) {
    const auto declared = RasterHeader::declaredSize(bytes);
    if (!declared) return std::nullopt;
    return std::pair(declared->width, declared->height);
}

std::string bigEndian(std::uint32_t value, int length) {
    std::string out;
    for (int shift = 8 * (length - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

std::string littleEndian(std::uint32_t value, int length) {
    std::string out;
    for (int index = 0; index < length; ++index) out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
    return out;
}

const std::string kPNG("\x89PNG\r\n\x1a\n", 8);

std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    return kPNG + bigEndian(13, 4) + "IHDR" + bigEndian(width, 4) + bigEndian(height, 4) + std::string(5, '\0');
}

// A segment of a JPEG file: its marker, its length (which counts itself) and its content.
std::string segment(unsigned char marker, const std::string& content) {
    return std::string("\xff", 1) + static_cast<char>(marker) + bigEndian(static_cast<std::uint32_t>(content.size() + 2), 2) +
           content;
}

// Three components, the first sampled at twice the others' rate each way (4:2:0), or the sampling given.
std::string frame(std::uint32_t width, std::uint32_t height, const std::string& sampling = "\x22\x11\x11") {
    std::string components;
    for (std::size_t index = 0; index < sampling.size(); ++index) {
        components += std::string(1, static_cast<char>(index + 1)) + sampling[index] + std::string(1, '\0');
    }
    return std::string(1, '\x08') + bigEndian(height, 2) + bigEndian(width, 2) +
           static_cast<char>(sampling.size()) + components;
}

std::string riff(const std::string& chunk, const std::string& content) {
    return "RIFF" + littleEndian(static_cast<std::uint32_t>(content.size() + 12), 4) + "WEBP" + chunk +
           littleEndian(static_cast<std::uint32_t>(content.size()), 4) + content;
}

std::string bmp(std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
    return "BM" + std::string(12, '\0') + littleEndian(headerSize, 4) + littleEndian(static_cast<std::uint32_t>(width), 4) +
           littleEndian(static_cast<std::uint32_t>(height), 4) + std::string(30, '\0');
}

// Each format's header, read where its decoder reads it; a header cut short or unknown tells nothing, and the
// helper then measures the image.
TEST(RasterHeaderTest, TheSizeIsReadWhereEachFormatDeclaresIt) {
    using Pair = std::pair<std::int64_t, std::int64_t>;
    const std::string soi("\xff\xd8", 2);
    struct Row {
        const char* name;
        std::string bytes;
        Size size;
    };
    const Row rows[] = {
        {"png", pngHeader(1000, 500), Pair(1000, 500)},
        {"png cut short", pngHeader(1000, 500).substr(0, 22), std::nullopt},
        {"png whose first chunk is not its header", kPNG + bigEndian(13, 4) + "IDAT" + std::string(13, '\0'),
         std::nullopt},
        {"jpeg after application segments and fill bytes",
         soi + segment(0xE0, std::string(14, 'j')) + segment(0xE1, std::string(3000, 'x')) + "\xff" +
             segment(0xC2, frame(4000, 3000)),
         Pair(4000, 3000)},
        {"jpeg without a frame before its scan", soi + segment(0xDB, std::string(65, 'q')) + segment(0xDA, "s"),
         std::nullopt},
        {"jpeg whose segment runs past its end", soi + segment(0xE1, std::string(10, 'x')).substr(0, 8), std::nullopt},
        {"gif", "GIF89a" + littleEndian(640, 2) + littleEndian(480, 2), Pair(640, 480)},
        {"lossy webp", riff("VP8 ", std::string(3, '\0') + "\x9d\x01\x2a" + littleEndian(300, 2) + littleEndian(200, 2)),
         Pair(300, 200)},
        {"lossless webp", riff("VP8L", "\x2f" + littleEndian((299u) | (199u << 14), 4) + std::string(5, '\0')),
         Pair(300, 200)},
        {"extended webp", riff("VP8X", std::string(4, '\0') + littleEndian(4999, 3) + littleEndian(2999, 3)),
         Pair(5000, 3000)},
        {"bmp stored from the bottom", bmp(40, 300, 200), Pair(300, 200)},
        {"bmp stored from the top", bmp(124, 300, -200), Pair(300, 200)},
        {"tiff, read by its loader", std::string("II*\0", 4) + std::string(40, '\0'), std::nullopt},
        {"heif, read by its library", std::string("\0\0\0\x18", 4) + "ftypheic" + std::string(20, '\0'), std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(sizeOf(row.bytes), row.size) << row.name;
}

// A progressive JPEG's decoder holds the coefficients of every block of every component, whatever size it
// draws; a baseline one decodes a few rows of blocks at a time.
TEST(RasterHeaderTest, AProgressiveJPEGIsCountedWithTheCoefficientsItsDecoderHolds) {
    const std::string soi("\xff\xd8", 2);
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> held;
    };
    const Row rows[] = {
        {"baseline", soi + segment(0xC0, frame(4000, 3000)), 0},
        // Luma 500 x 375 blocks, kept in whole pairs of rows (376); each chroma 250 x 188.
        {"progressive 4:2:0", soi + segment(0xC2, frame(4000, 3000)), (500 * 376 + 2 * 250 * 188) * 128},
        {"progressive 4:4:4", soi + segment(0xC2, frame(4000, 3000, "\x11\x11\x11")), 3 * 500 * 375 * 128},
        {"progressive grey", soi + segment(0xC2, frame(4000, 3000, "\x11")), 500 * 375 * 128},
        {"progressive with a sampling factor of 0", soi + segment(0xC2, frame(4000, 3000, "\x20\x11\x11")),
         std::nullopt},
        {"progressive cut within its components", soi + segment(0xC2, frame(4000, 3000)).substr(0, 15), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto declared = RasterHeader::declaredSize(row.bytes);
        ASSERT_EQ(declared.has_value(), row.held.has_value());
        if (!declared) continue;
        EXPECT_EQ(declared->heldCoefficientBytes, *row.held);
        EXPECT_EQ(RasterHeader::preparationBytes(*declared, 512),
                  RasterHeader::preparationBytes("jpeg", 4000, 3000, 512) + *row.held);
    }
}

// A PNG file read row by row, or a still WebP file, which its decoder scales as it decodes, holds the bound's
// picture and a few rows; the others hold all their pixels.
TEST(RasterHeaderTest, WhatADrawingHoldsAtOnceFollowsItsDecoder) {
    std::string interlaced = pngHeader(10'000, 10'000);
    interlaced.back() = '\1';
    const std::string stillVP8X = riff("VP8X", std::string(4, '\0') + littleEndian(9'999, 3) + littleEndian(9'999, 3));
    std::string animated = stillVP8X;
    animated[20] = '\x02';
    const std::int64_t reduced = (2 * 512 * 512 + 16 * 10'000) * 4;
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> held;
    };
    const Row rows[] = {
        {"png in order", pngHeader(10'000, 10'000), reduced},
        {"png in order within the bound", pngHeader(300, 200), RasterHeader::preparationBytes("png", 300, 200, 512)},
        {"interlaced png", interlaced, std::nullopt},
        {"still webp", stillVP8X, reduced},
        {"lossless webp", riff("VP8L", "\x2f" + littleEndian(9'999u | (9'999u << 14), 4) + std::string(5, '\0')),
         reduced},
        {"animated webp", animated, std::nullopt},
        {"jpeg", std::string("\xff\xd8", 2) + segment(0xC0, frame(10'000, 10'000)), std::nullopt},
        {"gif", "GIF89a" + littleEndian(10'000, 2) + littleEndian(10'000, 2), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto declared = RasterHeader::declaredSize(row.bytes);
        ASSERT_TRUE(declared);
        EXPECT_EQ(RasterHeader::heldBytes(*declared, 512), row.held);
    }
}

TEST(RasterHeaderTest, PreparationBytesFollowTheFormatsDecoding) {
    // PNG decodes in full and is scaled after; JPEG decodes at the coarsest eighth still at least the bound, and
    // may be turned in a copy; a picture within the bound is decoded and handed over as it is.
    EXPECT_EQ(RasterHeader::preparationBytes("png", 1000, 500, 512), (1000 * 500 + 512 * 256) * 4);
    EXPECT_EQ(RasterHeader::preparationBytes("jpeg", 4000, 2000, 512), (2 * 1000 * 500 + 512 * 256) * 4);
    EXPECT_EQ(RasterHeader::preparationBytes("gif", 300, 200, 512), (2 + 1) * 300 * 200 * 4);
    EXPECT_TRUE(RasterHeader::sizeAllowed(32'768, 3'051));
    EXPECT_FALSE(RasterHeader::sizeAllowed(32'768, 3'052));
    EXPECT_FALSE(RasterHeader::sizeAllowed(40'000, 1));
    EXPECT_FALSE(RasterHeader::sizeAllowed(0, 1));
}

}  // namespace RasterHeaderTests
}  // namespace quiverleaf
