#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/ImageHelper/PNGDecoding.h"
#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"
#include "Quiverleaf/Model/Images/RasterHeader.h"
#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/PNGChunkChecksum.h"
#include "Quiverleaf/Support/SamplePhotos.h"

namespace quiverleaf {
namespace ImageResourceDecoderTests {

using Case = ImageResourceError::Case;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A solid-colour image saved by gdk-pixbuf in one of its writable formats.
Bytes savedImage(const char* format, int width, int height, bool alpha = false) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        ADD_FAILURE() << format << ": " << (error ? error->message : "not saved");
        if (error) g_error_free(error);
        return {};
    }
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& png, std::string_view type, std::string_view data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + std::string(data);
    png += typed;
    appendBigEndian(png, testing::pngChunkChecksum(typed));
}

std::string zlibCompressed(const std::string& data) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    std::string out;
    std::vector<char> buffer(1 << 20);
    std::size_t at = 0;
    while (true) {
        gsize read = 0;
        gsize written = 0;
        GConverterResult result = g_converter_convert(
            G_CONVERTER(compressor), data.data() + at, data.size() - at, buffer.data(), buffer.size(),
            G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
        at += read;
        out.append(buffer.data(), written);
        if (result == G_CONVERTER_FINISHED || result == G_CONVERTER_ERROR) break;
    }
    g_object_unref(compressor);
    return out;
}

// A valid one-bit grayscale PNG of zeros: tiny on disk, however large its pixels.
enum class Interlacing { none, adam7 };

Bytes blackPNG(std::uint32_t width, std::uint32_t height, Interlacing interlacing = Interlacing::none) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x01\x00\x00\x00", 4);  // bit depth 1, grayscale
    header += interlacing == Interlacing::adam7 ? '\x01' : '\x00';
    appendChunk(png, "IHDR", header);
    // Each row a filter byte and its bits; an interlaced file has the rows of its seven passes.
    auto rowsBytes = [](std::uint64_t passWidth, std::uint64_t passHeight) {
        return passWidth == 0 ? 0 : passHeight * (1 + (passWidth + 7) / 8);
    };
    std::uint64_t length = rowsBytes(width, height);
    if (interlacing == Interlacing::adam7) {
        struct Pass {
            std::uint32_t x, y, dx, dy;
        };
        constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        length = 0;
        for (const auto& pass : kPasses) {
            length += rowsBytes(width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0,
                                height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0);
        }
    }
    appendChunk(png, "IDAT", zlibCompressed(std::string(length, '\0')));
    appendChunk(png, "IEND", "");
    return Bytes(png.begin(), png.end());
}

// An icon whose entries are the given images, each stored whole: a PNG entry is a PNG file.
struct IconEntry {
    int side;  // as the directory declares it
    Bytes image;
};
Bytes icon(const std::vector<IconEntry>& entries) {
    std::string out("\0\0\1\0", 4);
    auto appendLittle = [&](std::uint32_t value, int length) {
        for (int i = 0; i < length; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    appendLittle(static_cast<std::uint32_t>(entries.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const auto& entry : entries) {
        const auto side = static_cast<std::uint32_t>(entry.side == 256 ? 0 : entry.side);
        appendLittle(side, 1);
        appendLittle(side, 1);
        appendLittle(0, 2);
        appendLittle(1, 2);   // planes
        appendLittle(32, 2);  // bits per pixel
        appendLittle(static_cast<std::uint32_t>(entry.image.size()), 4);
        appendLittle(offset, 4);
        offset += static_cast<std::uint32_t>(entry.image.size());
    }
    for (const auto& entry : entries) out.append(entry.image.begin(), entry.image.end());
    return Bytes(out.begin(), out.end());
}

// A PNG of only its signature and header: enough for the size check, which must refuse it before decoding.
Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    return Bytes(png.begin(), png.end());
}

Bytes fixture(const char* name) {
    gchar* contents = nullptr;
    gsize length = 0;
    const std::string path = std::string(QUIVERLEAF_IMAGE_FIXTURES_DIR) + "/" + name;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
        ADD_FAILURE() << "missing fixture " << path;
        return {};
    }
    Bytes bytes(contents, contents + length);
    g_free(contents);
    return bytes;
}

struct Decoded {
    Bitmap bitmap;
    std::optional<Case> failure;
    int width() const { return bitmap ? gdk_pixbuf_get_width(bitmap.get()) : -1; }
    int height() const { return bitmap ? gdk_pixbuf_get_height(bitmap.get()) : -1; }
};

Decoded decode(const Bytes& data, std::string_view mimeType, int bound = 512) {
    try {
        return {ImageResourceDecoder::prepare(data, mimeType, bound), std::nullopt};
    } catch (const ImageResourceError& error) {
        return {nullptr, error.errorCase()};
    }
}

const std::string kGIF("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);

TEST(ImageResourceDecoderTest, EachAllowedFormatDecodes) {
    struct Row {
        const char* name;
        Bytes data;
        int width;
        int height;
    };
    const Row rows[] = {
        {"png", savedImage("png", 6, 4, true), 6, 4},   {"jpeg", savedImage("jpeg", 6, 4), 6, 4},
        {"bmp", savedImage("bmp", 6, 4), 6, 4},         {"ico", savedImage("ico", 16, 16, true), 16, 16},
        {"tiff", savedImage("tiff", 6, 4), 6, 4},       {"webp", savedImage("webp", 6, 4), 6, 4},
        {"gif", bytesOf(kGIF), 1, 1},
        {"avif", fixture("picture-24x16.avif"), 24, 16},
        {"heic", fixture("picture-24x16.heic"), 24, 16},
        {"ico of one PNG entry", icon({{32, savedImage("png", 32, 32, true)}}), 32, 32},
        {"ico of one bitmap entry", savedImage("ico", 32, 32, true), 32, 32},
    };
    for (const auto& row : rows) {
        auto decoded = decode(row.data, "image/whatever");
        EXPECT_FALSE(decoded.failure) << row.name;
        EXPECT_EQ(decoded.width(), row.width) << row.name;
        EXPECT_EQ(decoded.height(), row.height) << row.name;
    }
}

TEST(ImageResourceDecoderTest, BytesNotTheLabelDecideTheRasterPath) {
    EXPECT_EQ(decode(savedImage("png", 6, 4), "image/jpeg").width(), 6);
    EXPECT_EQ(decode(savedImage("png", 6, 4), "").width(), 6);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    // Labelled as anything but exactly "image/svg+xml", SVG bytes never reach an SVG renderer.
    for (const char* label : {"image/png", "image/svg+xml; charset=utf-8", " image/svg+xml", "IMAGE/SVG+XML"}) {
        EXPECT_EQ(decode(bytesOf(svg), label).failure, Case::unsupportedImage) << label;
    }
}

TEST(ImageResourceDecoderTest, UnlistedFormatsAreRefused) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"xpm", "/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #000000\", \"a\"};\n"},
        {"pnm", std::string("P6\n1 1\n255\n\x00\x00\x00", 14)},
        {"tga", std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x18\x00\x00\x00\x00",
                            21)},
        {"icns", std::string("icns\x00\x00\x00\x08", 8)},
        {"ani", std::string("RIFF\x04\x00\x00\x00" "ACON", 12)},
        {"xbm", "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n"},
        {"empty", ""},
        {"garbage", "not an image"},
    };
    for (const auto& row : rows) EXPECT_EQ(decode(bytesOf(row.bytes), "image/png").failure, Case::unsupportedImage) << row.name;
}

TEST(ImageResourceDecoderTest, SourceSizeIsCheckedBeforeDecoding) {
    // Each of these is a valid image that would decode; only its size refuses it.
    EXPECT_EQ(decode(blackPNG(32'768, 1), "image/png").width(), 512);
    EXPECT_EQ(decode(blackPNG(40'000, 1), "image/png").failure, Case::unsupportedImage);
    EXPECT_EQ(decode(blackPNG(1, 40'000), "image/png").failure, Case::unsupportedImage);
    // 400 million pixels in about 12 KB.
    auto bomb = blackPNG(32'768, 3'052);
    EXPECT_LT(bomb.size(), 64u * 1024);
    EXPECT_EQ(decode(bomb, "image/png").failure, Case::unsupportedImage);
}

TEST(ImageResourceDecoderTest, TheHelpersMemoryFollowsWhatTheImageNeeds) {
    // 64 million pixels, declared and real, in a small file, interlaced: its passes each add to every row, so its
    // whole picture is decoded.
    const auto large = blackPNG(8'000, 8'000, Interlacing::adam7);
    EXPECT_EQ(decode(large, "image/png").width(), 512);
    if (ImageHelperLimits::forBound(512).addressSpaceBytes == 0) return;  // a sanitizer build has no limit
    // Under the limit of an image that needs nothing, its allocation fails: too costly, not unsupported.
    auto underTheLeastLimit = [](const Bytes& data) -> std::variant<int, Case> {
        try {
            return gdk_pixbuf_get_width(ImageHelperProcess::prepare(data, "image/png", 512, 0).get());
        } catch (const ImageResourceError& error) {
            return error.errorCase();
        }
    };
    EXPECT_EQ(underTheLeastLimit(large), (std::variant<int, Case>(Case::tooCostly)));
    // The same picture with its rows in order is reduced as they are read: it needs no more than its thumbnail.
    const auto inOrder = blackPNG(8'000, 8'000);
    EXPECT_EQ(underTheLeastLimit(inOrder), (std::variant<int, Case>(512)));
}

// A JPEG is decoded at an eighth of its size at the least, but a progressive one holds every coefficient of its
// whole picture until its last scan: its process is granted them, so that a large one is drawn, not refused, at
// once as in the queue, whose lease is what its process is granted.
TEST(ImageResourceDecoderTest, ALargeJPEGIsDrawnAsAThumbnailWhateverItsScans) {
    auto inTheQueue = [](const Bytes& data) -> Decoded {
        testing::ManualScheduler scheduler;
        ImagePreparationQueue queue(scheduler, [](std::function<void()> job) { job(); });
        std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
        ImageResourceDecoder::image(queue, std::make_shared<const Bytes>(data), "image/jpeg", 512,
                                    [&](auto outcome) { answer = std::move(outcome); });
        scheduler.runPending();
        if (!answer) return {nullptr, std::nullopt};
        if (std::holds_alternative<Bitmap>(*answer)) return {std::get<Bitmap>(*answer), std::nullopt};
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(*answer));
        } catch (const ImageResourceError& error) {
            return {nullptr, error.errorCase()};
        } catch (...) {
        }
        return {nullptr, std::nullopt};
    };
    auto atOnce = [](const Bytes& data) { return decode(data, "image/jpeg"); };
    using Way = std::pair<const char*, std::function<Decoded(const Bytes&)>>;
    for (const bool progressive : {false, true}) {
        const auto large = testing::solidJPEG(9'000, 8'000, progressive);
        ASSERT_LE(large.size(), static_cast<std::size_t>(ImageResourcePolicy::kMaximumBytes));
        for (const auto& [way, drawn] : {Way("at once", atOnce), Way("in the queue", inTheQueue)}) {
            SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + way);
            const auto decoded = drawn(large);
            EXPECT_EQ(decoded.failure, std::nullopt);
            EXPECT_EQ(decoded.width(), 512);
        }
    }
}

// A PNG file read row by row holds little more than its thumbnail: its process is granted that, so that large
// photos are drawn side by side in the costly lanes rather than each alone in the whole budget, each still lent
// the time its pixels take.
TEST(ImageResourceDecoderTest, LargePicturesReducedAsTheyAreReadAreDrawnSideBySide) {
    const auto large = std::make_shared<const Bytes>(blackPNG(8'000, 8'000));
    testing::ManualScheduler scheduler;
    std::vector<std::function<void()>> work;
    ImagePreparationQueue queue(scheduler, [&](std::function<void()> job) { work.push_back(std::move(job)); });
    int drawn = 0;
    for (int index = 0; index < 3; ++index) {
        ImageResourceDecoder::image(queue, large, "image/png", 512, [&](ImagePreparationQueue::Outcome<Bitmap> outcome) {
            if (std::holds_alternative<Bitmap>(outcome)) ++drawn;
        });
    }
    EXPECT_EQ(work.size(), static_cast<std::size_t>(ImagePreparationQueue::kCostlyLanes));
    EXPECT_LE(queue.memoryHeld(), ImagePreparationQueue::kMemoryBudgetBytes / 2);
    while (!work.empty()) {
        auto job = std::move(work.front());
        work.erase(work.begin());
        job();
        scheduler.runPending();
    }
    EXPECT_EQ(drawn, 3);
}

TEST(ImageResourceDecoderTest, BombsOfTheContainerFormatsAreRefused) {
    struct Row {
        const char* name;
        Bytes data;
    };
    const Row rows[] = {
        // The coded picture is 24 x 16; only the declared size is that of a bomb.
        {"avif", fixture("declares-20000x20000.avif")},
        {"heic", fixture("declares-20000x20000.heic")},
        {"ico with a PNG entry too wide", icon({{256, pngHeader(40'000, 1)}})},
        {"ico with a PNG entry too large", icon({{256, pngHeader(32'768, 3'052)}})},
    };
    for (const auto& row : rows) EXPECT_EQ(decode(row.data, "image/png").failure, Case::unsupportedImage) << row.name;
    // The size is read from the file's structure, before anything is decoded.
    auto declared = [](const Bytes& data) {
        return ImageDecoding::declaredHEIFSize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    };
    using Size = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(declared(fixture("declares-20000x20000.avif")), Size(20'000, 20'000));
    EXPECT_EQ(declared(fixture("picture-24x16.avif")), Size(24, 16));
    EXPECT_EQ(declared(bytesOf("\0\0\0\x18" "ftypavif")), std::nullopt);
}

TEST(ImageResourceDecoderTest, TheLargestIconEntryIsShown) {
    auto entryOf = [](const Bytes& data) -> std::optional<std::size_t> {
        auto entry = RasterHeader::pngEntryOfIcon(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!entry) return std::nullopt;
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(entry->data()) - data.data());
    };
    const Bytes small = savedImage("png", 16, 16);
    const Bytes large = savedImage("png", 48, 48);
    const Bytes bitmap(40, 0);  // stands for a bitmap entry: anything that is not a PNG
    // Directory of two entries: the images start at 6 + 2 x 16 = 38.
    EXPECT_EQ(entryOf(icon({{16, small}, {48, large}})), 38 + small.size());
    EXPECT_EQ(entryOf(icon({{256, large}, {48, small}})), 38u);
    EXPECT_EQ(entryOf(icon({{48, bitmap}, {16, small}})), std::nullopt);
    auto truncated = icon({{16, small}});
    truncated.resize(truncated.size() - 1);
    EXPECT_EQ(entryOf(truncated), std::nullopt);
    // The entry picked decides the picture: its PNG, scaled to the bound.
    EXPECT_EQ(decode(icon({{16, small}, {48, large}}), "image/x-icon").width(), 48);
}

TEST(ImageResourceDecoderTest, PreparationBytesComeFromTheDeclaredSize) {
    auto bytes = [](const Bytes& data, std::string_view mimeType, int bound = 512) -> std::optional<std::int64_t> {
        try {
            return ImageResourceDecoder::preparationBytes(data, mimeType, bound);
        } catch (const ImageResourceError&) {
            return std::nullopt;
        }
    };
    constexpr std::int64_t kThumbnail = 512 * 256 * 4;
    // PNG counts as decoded in full, then scaled, whether it is read row by row or interlaced: its time follows
    // its pixels.
    EXPECT_EQ(bytes(savedImage("png", 1000, 500), "image/png"), 1000 * 500 * 4 + kThumbnail);
    EXPECT_EQ(bytes(blackPNG(1000, 500, Interlacing::adam7), "image/png"), 1000 * 500 * 4 + kThumbnail);
    EXPECT_EQ(bytes(savedImage("png", 300, 200), "image/png"), 2 * 300 * 200 * 4);
    // JPEG decodes at a quarter, the coarsest step still at least 512 x 256; and may be turned in a copy.
    EXPECT_EQ(bytes(savedImage("jpeg", 4000, 2000), "image/jpeg"), 2 * 1000 * 500 * 4 + kThumbnail);
    EXPECT_EQ(bytes(icon({{48, savedImage("png", 48, 48)}}), "image/x-icon"), 2 * 48 * 48 * 4);
    EXPECT_EQ(bytes(fixture("picture-24x16.avif"), "image/avif"), 3 * 24 * 16 * 4);
    // An SVG draws at the bound: the helper's surface and bitmap, and the bitmap handed over.
    EXPECT_EQ(bytes(bytesOf("<svg/>"), "image/svg+xml", 100), 3 * 100 * 100 * 4);
    // Sizes the decode refuses are refused here already, unread beyond their header.
    EXPECT_EQ(bytes(pngHeader(40'000, 1), "image/png"), std::nullopt);
    EXPECT_EQ(bytes(fixture("declares-20000x20000.heic"), "image/heic"), std::nullopt);
    EXPECT_EQ(bytes(bytesOf("not an image"), "image/png"), std::nullopt);
}

// The application reads the sizes of the common formats itself: what it reads is what the helper's loaders
// read, so a drawing is granted what it needs.
TEST(ImageResourceDecoderTest, TheSizeReadHereIsTheOneTheHelperMeasures) {
    struct Row {
        const char* name;
        Bytes data;
    };
    const Row rows[] = {
        {"png", savedImage("png", 1000, 500, true)},
        {"jpeg", savedImage("jpeg", 4000, 2000)},
        {"small jpeg", savedImage("jpeg", 300, 200)},
        {"bmp", savedImage("bmp", 300, 200)},
        {"webp", savedImage("webp", 600, 400)},
        {"gif", bytesOf(kGIF)},
        {"ico of a PNG entry", icon({{48, savedImage("png", 48, 48)}})},
    };
    for (const auto& row : rows) {
        const std::string_view bytes(reinterpret_cast<const char*>(row.data.data()), row.data.size());
        ASSERT_TRUE(RasterHeader::declaredSize(bytes)) << row.name;
        for (const int bound : {64, 512, 4096}) {
            // The PNG server reads its files itself, the raster server through their loaders.
            const bool pngServer =
                ImageHelperProcess::serverKindFor(row.data, "image/png", bound) == ImageHelperProtocol::ServerKind::png;
            EXPECT_EQ(ImageResourceDecoder::preparationBytes(row.data, "image/png", bound),
                      pngServer ? PNGDecoding::preparationBytes(bytes, bound)
                                : ImageDecoding::preparationBytesInProcess(row.data, "image/png", bound))
                << row.name << " at " << bound;
        }
    }
}

TEST(ImageResourceDecoderTest, BitmapsAreBoundedAndAtMostTheBound) {
    struct Row {
        int sourceWidth;
        int sourceHeight;
        int bound;
        int width;
        int height;
    };
    const Row rows[] = {
        {1000, 500, 512, 512, 256}, {300, 200, 512, 300, 200}, {6, 4, 0, 1, 1}, {5000, 10, 10'000, 4096, 8},
    };
    for (const auto& row : rows) {
        auto decoded = decode(savedImage("png", row.sourceWidth, row.sourceHeight), "image/png", row.bound);
        EXPECT_EQ(std::pair(decoded.width(), decoded.height()), std::pair(row.width, row.height))
            << row.sourceWidth << "x" << row.sourceHeight << " at " << row.bound;
    }
}

TEST(ImageResourceDecoderTest, EmbeddedOrientationIsApplied) {
    auto jpeg = savedImage("jpeg", 4, 2);
    ASSERT_GE(jpeg.size(), 2u);
    // An Exif segment right after the start of image: big-endian TIFF header, one entry, orientation 6
    // (rotate 90 degrees clockwise to display).
    const std::string exif("\xff\xe1\x00\x22" "Exif\x00\x00" "MM\x00\x2a\x00\x00\x00\x08"
                           "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00",
                           36);
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    auto decoded = decode(jpeg, "image/jpeg");
    ASSERT_FALSE(decoded.failure);
    EXPECT_EQ(std::pair(decoded.width(), decoded.height()), std::pair(2, 4));
}

TEST(ImageResourceDecoderTest, SVGIsValidatedThenDrawnAtTheValidatedSize) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"300\" height=\"150\" "
                            "fill=\"#ff0000\"/></svg>";
    auto decoded = decode(bytesOf(svg), "image/svg+xml");
    ASSERT_FALSE(decoded.failure);
    EXPECT_EQ(std::pair(decoded.width(), decoded.height()), std::pair(512, 256));
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(decoded.bitmap.get()));
    const guchar* pixel = gdk_pixbuf_get_pixels(decoded.bitmap.get()) + 10 * gdk_pixbuf_get_rowstride(decoded.bitmap.get()) + 40;
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));

    EXPECT_EQ(decode(bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>"), "image/svg+xml").failure,
              Case::unsafeSVG);
    EXPECT_EQ(decode(bytesOf(svg), "image/svg+xml", 0).width(), 1);
    EXPECT_EQ(decode(bytesOf(svg), "image/svg+xml", 10'000).width(), 4096);
}

TEST(ImageResourceDecoderTest, SizeLimitsOfBothPaths) {
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>";
    const std::string tail = "</desc></svg>";
    auto svgOfSize = [&](std::size_t size) { return bytesOf(head + std::string(size - head.size() - tail.size(), 'a') + tail); };
    // Above the validator's 512 KiB the document is unsafe; above the 8 MiB input limit it is too large.
    EXPECT_EQ(decode(svgOfSize(524'289), "image/svg+xml").failure, Case::unsafeSVG);
    EXPECT_EQ(decode(svgOfSize(8'388'608), "image/svg+xml").failure, Case::unsafeSVG);
    EXPECT_EQ(decode(svgOfSize(8'388'609), "image/svg+xml").failure, Case::tooLarge);
    EXPECT_EQ(decode(Bytes(9 * 1024 * 1024, 0), "image/svg+xml").failure, Case::tooLarge);
    EXPECT_EQ(decode(Bytes(9 * 1024 * 1024, 0), "image/png").failure, Case::tooLarge);
}

TEST(ImageResourceDecoderTest, ImageRunsInTheQueueAndAnswersOnTheScheduler) {
    testing::ManualScheduler scheduler;
    ImagePreparationQueue queue(scheduler, [](std::function<void()> job) { job(); });
    auto data = std::make_shared<const Bytes>(savedImage("png", 1000, 500));
    std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
    ImageResourceDecoder::image(queue, data, "image/png", 100, [&](auto outcome) { answer = std::move(outcome); });
    EXPECT_FALSE(answer);
    scheduler.runPending();
    ASSERT_TRUE(answer && std::holds_alternative<Bitmap>(*answer));
    EXPECT_EQ(gdk_pixbuf_get_width(std::get<Bitmap>(*answer).get()), 100);
}

}  // namespace ImageResourceDecoderTests
}  // namespace quiverleaf
