#include "Quiverleaf/Model/Images/RasterHeader.h"

#include <algorithm>
#include <cmath>

#include "Quiverleaf/Model/Images/ImageResourceBounds.h"

namespace quiverleaf {

// Named, not anonymous: a unity build puts the other files of the library beside it.
namespace raster_header {

constexpr std::string_view kPNGSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::int64_t kBytesPerPixel = 4;
constexpr std::int64_t kMaximumSide = ImageResourceBounds::kMaximumSourceSide;
constexpr std::int64_t kMaximumArea = ImageResourceBounds::kMaximumSourceArea;
constexpr int kLargestBound = ImageResourceBounds::kLargestPixelBound;

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

enum class PNGSource { file, iconEntry };

std::optional<RasterHeader::DeclaredSize> pngSize(std::string_view bytes, PNGSource source) {
    // The first chunk is the header: its length, its type, then width, height, depth, colour type, compression,
    // filter and interlacing.
    constexpr std::size_t kInterlacing = 28;
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    RasterHeader::DeclaredSize size{"png", bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
    size.readRowByRow = source == PNGSource::file && bytes.size() > kInterlacing && bytes[kInterlacing] == 0;
    return size;
}

// What the decoder of a progressive frame holds: each component's blocks, its share of the picture by its
// sampling factors, rounded up to whole groups of them as the decoder keeps them. Nothing when the frame's
// components cannot be read.
std::optional<std::int64_t> heldCoefficientBytes(std::string_view frame, std::int64_t width, std::int64_t height) {
    constexpr std::size_t kComponents = 7;
    constexpr std::int64_t kBlockBytes = 64 * 2;
    if (frame.size() <= kComponents) return std::nullopt;
    const std::size_t count = static_cast<unsigned char>(frame[kComponents]);
    if (count == 0 || frame.size() < kComponents + 1 + 3 * count) return std::nullopt;
    auto factors = [&](std::size_t component) {
        const auto both = static_cast<unsigned char>(frame[kComponents + 1 + 3 * component + 1]);
        return std::pair<std::int64_t, std::int64_t>(both >> 4, both & 0x0F);
    };
    std::int64_t largestH = 1;
    std::int64_t largestV = 1;
    for (std::size_t component = 0; component < count; ++component) {
        const auto [h, v] = factors(component);
        if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
        largestH = std::max(largestH, h);
        largestV = std::max(largestV, v);
    }
    auto blocks = [](std::int64_t side, std::int64_t factor, std::int64_t largest) {
        const std::int64_t count = (side * factor + largest * 8 - 1) / (largest * 8);
        return (count + factor - 1) / factor * factor;
    };
    std::int64_t bytes = 0;
    for (std::size_t component = 0; component < count; ++component) {
        const auto [h, v] = factors(component);
        bytes += blocks(width, h, largestH) * blocks(height, v, largestV) * kBlockBytes;
    }
    return bytes;
}

// The size of the first frame header, as the decoder reads it: markers are walked by their lengths up to it.
std::optional<RasterHeader::DeclaredSize> jpegSize(std::string_view bytes) {
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        if (marker == 0xFF) {  // fill byte
            --at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
        if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size()) return std::nullopt;
        const std::size_t length = bigEndian(bytes, at, 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 7 > bytes.size()) return std::nullopt;
            RasterHeader::DeclaredSize size{"jpeg", bigEndian(bytes, at + 5, 2), bigEndian(bytes, at + 3, 2)};
            // SOF2, SOF6, SOF10 and SOF14 are the progressive frames.
            if ((marker & 0x03) != 0x02) return size;
            const auto coefficients = heldCoefficientBytes(bytes.substr(at, length), size.width, size.height);
            if (!coefficients) return std::nullopt;
            size.heldCoefficientBytes = *coefficients;
            return size;
        }
        if (length < 2) return std::nullopt;
        at += length;
    }
    return std::nullopt;
}

// The canvas of a simple (lossy or lossless) or extended file.
std::optional<RasterHeader::DeclaredSize> webpSize(std::string_view bytes) {
    if (bytes.size() < 30) return std::nullopt;
    const auto chunk = bytes.substr(12, 4);
    std::optional<RasterHeader::DeclaredSize> size;
    if (chunk == "VP8 " && bytes.substr(23, 3) == "\x9d\x01\x2a") {
        size = RasterHeader::DeclaredSize{"webp", littleEndian(bytes, 26, 2) & 0x3FFF,
                                          littleEndian(bytes, 28, 2) & 0x3FFF};
    } else if (chunk == "VP8L" && static_cast<unsigned char>(bytes[20]) == 0x2F) {
        const std::uint32_t bits = littleEndian(bytes, 21, 4);
        size = RasterHeader::DeclaredSize{"webp", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    } else if (chunk == "VP8X") {
        size = RasterHeader::DeclaredSize{"webp", std::int64_t{littleEndian(bytes, 24, 3)} + 1,
                                          std::int64_t{littleEndian(bytes, 27, 3)} + 1};
    }
    // The extended header's flags say whether it is an animation.
    constexpr unsigned char kAnimation = 0x02;
    if (size) size->scaledAsDecoded = chunk != "VP8X" || (static_cast<unsigned char>(bytes[20]) & kAnimation) == 0;
    return size;
}

std::optional<RasterHeader::DeclaredSize> bmpSize(std::string_view bytes) {
    if (bytes.size() < 26) return std::nullopt;
    const std::uint32_t header = littleEndian(bytes, 14, 4);
    if (header == 12) return RasterHeader::DeclaredSize{"bmp", littleEndian(bytes, 18, 2), littleEndian(bytes, 20, 2)};
    if (header < 40) return std::nullopt;
    // Signed: a negative height is a picture stored from the top.
    const auto width = static_cast<std::int32_t>(littleEndian(bytes, 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
    return RasterHeader::DeclaredSize{"bmp", width, std::abs(std::int64_t{height})};
}

}  // namespace raster_header

using namespace raster_header;

std::optional<RasterHeader::DeclaredSize> RasterHeader::declaredSize(std::string_view bytes) {
    if (bytes.starts_with(kPNGSignature)) return pngSize(bytes, PNGSource::file);
    if (bytes.starts_with(std::string_view("\xff\xd8\xff", 3))) return jpegSize(bytes);
    if (bytes.size() >= 10 && (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))) {
        return DeclaredSize{"gif", littleEndian(bytes, 6, 2), littleEndian(bytes, 8, 2)};
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return webpSize(bytes);
    if (bytes.starts_with("BM")) return bmpSize(bytes);
    if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) {
        if (const auto png = pngEntryOfIcon(bytes)) return pngSize(*png, PNGSource::iconEntry);
    }
    return std::nullopt;
}

bool RasterHeader::sizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaximumSide && height <= kMaximumSide && width * height <= kMaximumArea;
}

std::pair<int, int> RasterHeader::scaledSize(std::int64_t width, std::int64_t height, int bound) {
    const std::int64_t longer = std::max(width, height);
    if (longer <= bound) return {static_cast<int>(width), static_cast<int>(height)};
    const double scale = static_cast<double>(bound) / static_cast<double>(longer);
    return {std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * scale))),
            std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * scale)))};
}

std::int64_t RasterHeader::preparationBytes(std::string_view format, std::int64_t width, std::int64_t height,
                                            int bound) {
    auto [scaledWidth, scaledHeight] = scaledSize(width, height, std::clamp(bound, 1, kLargestBound));
    std::int64_t decodedWidth = width;
    std::int64_t decodedHeight = height;
    if (format == "jpeg") {
        // The loader picks the coarsest of 1/2, 1/4 and 1/8 that still gives at least the size asked for.
        int denominator = 1;
        auto side = [](std::int64_t full, int by) { return (full + by - 1) / by; };
        while (denominator < 8 && side(width, 2 * denominator) >= scaledWidth &&
               side(height, 2 * denominator) >= scaledHeight) {
            denominator *= 2;
        }
        decodedWidth = side(width, denominator);
        decodedHeight = side(height, denominator);
    }
    // Beside the decoded picture, GIF keeps a composed frame, JPEG, TIFF and WebP may turn a copy by their
    // orientation, and HEIF holds its colour planes.
    const std::int64_t copies = (format == "png" || format == "bmp" || format == "ico") ? 1 : 2;
    return (copies * decodedWidth * decodedHeight + std::int64_t{scaledWidth} * scaledHeight) * kBytesPerPixel;
}

std::int64_t RasterHeader::preparationBytes(const DeclaredSize& declared, int bound) {
    return preparationBytes(declared.format, declared.width, declared.height, bound) + declared.heldCoefficientBytes;
}

std::optional<std::int64_t> RasterHeader::heldBytes(const DeclaredSize& declared, int bound) {
    if (!declared.readRowByRow && !declared.scaledAsDecoded) return std::nullopt;
    // The rows a decoder keeps around the one it reduces or scales.
    constexpr std::int64_t kRowsHeld = 16;
    const auto [scaledWidth, scaledHeight] = scaledSize(declared.width, declared.height, std::clamp(bound, 1, kLargestBound));
    // The bound's picture, and as much again for the sums or scaling of its row.
    const std::int64_t held = (2 * std::int64_t{scaledWidth} * scaledHeight + kRowsHeld * declared.width) * kBytesPerPixel;
    return std::min(held, preparationBytes(declared, bound));
}

std::optional<std::string_view> RasterHeader::pngEntryOfIcon(std::string_view bytes) {
    constexpr std::size_t kHeader = 6;
    constexpr std::size_t kEntry = 16;
    if (bytes.size() < kHeader) return std::nullopt;
    const std::size_t count = littleEndian(bytes, 4, 2);
    if (count == 0 || bytes.size() < kHeader + count * kEntry) return std::nullopt;
    // The largest entry is the one shown; a side of 0 in the directory stands for 256.
    std::size_t best = 0;
    std::uint32_t bestArea = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t at = kHeader + index * kEntry;
        auto side = [](unsigned char value) { return value == 0 ? 256u : static_cast<std::uint32_t>(value); };
        const std::uint32_t area = side(bytes[at]) * side(bytes[at + 1]);
        if (area > bestArea) {
            best = at;
            bestArea = area;
        }
    }
    const std::uint64_t length = littleEndian(bytes, best + 8, 4);
    const std::uint64_t offset = littleEndian(bytes, best + 12, 4);
    if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
    auto entry = bytes.substr(offset, length);
    if (!entry.starts_with(kPNGSignature)) return std::nullopt;
    return entry;
}

}  // namespace quiverleaf
