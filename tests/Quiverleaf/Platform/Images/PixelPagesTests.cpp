// Where the pictures the image helper answers with are received: huge pages shared by several pictures, each
// picture's bytes its own, and the pixels those the image's process drew.
#include "Quiverleaf/Platform/Images/PixelPages.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/Platform/Images/HugePageMapping.h"
#include "Quiverleaf/Platform/Images/ImageHelperTestSupport.h"

namespace quiverleaf {
namespace PixelPagesTests {

using namespace ImageHelperTests;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The huge page an address lies on.
std::uintptr_t hugePageOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) / HugePageMapping::kHugePage;
}

// Whether the system would back the mapping holding `address` with huge pages; nothing when it lends none.
std::optional<bool> hugePagesAllowedAt(const void* address) {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string setting((std::istreambuf_iterator<char>(enabled)), {});
    if (setting.empty() || setting.find("[never]") != std::string::npos) return std::nullopt;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            inside = at >= start && at < end;
        } else if (inside && line.starts_with("THPeligible:")) {
            return line.find('1') != std::string::npos;
        }
    }
    return false;
}

TEST(PixelPagesTest, PicturesShareHugePagesAndKeepTheirOwnBytes) {
    PixelPages pages;
    struct Step {
        const char* name;
        bool take;  // else give
        std::size_t length;
        std::size_t sharedPages;  // after the step
    };
    // Named pictures: a step that gives one back names the one taken under that name.
    const Step steps[] = {
        {"thumbnail A", true, kMiB, 1},
        {"thumbnail B", true, kMiB, 1},
        {"odd rows", true, 300 * 1024 + 1, 2},
        {"thumbnail A", false, kMiB, 2},
        {"just over a part", true, PixelPages::kPart + 1, 2},
        {"three quarters", true, 768 * 1024, 2},
        {"thumbnail B", false, kMiB, 2},
        {"large picture", true, 5 * kMiB, 2},
        {"odd rows", false, 300 * 1024 + 1, 2},
        {"three quarters", false, 768 * 1024, 2},
        // Both pages empty: one is kept for the next picture.
        {"just over a part", false, PixelPages::kPart + 1, 1},
        {"large picture", false, 5 * kMiB, 1},
        {"thumbnail C", true, kMiB, 1},
        {"thumbnail C", false, kMiB, 1},
    };
    std::map<std::string, std::pair<std::byte*, std::size_t>> held;
    unsigned char fill = 0;
    std::map<std::string, unsigned char> fills;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.take) {
            auto* taken = static_cast<std::byte*>(pages.take(step.length));
            ASSERT_NE(taken, nullptr);
            std::memset(taken, ++fill, step.length);
            held[step.name] = {taken, step.length};
            fills[step.name] = fill;
        } else {
            const auto [pixels, length] = held.at(step.name);
            pages.give(pixels, length);
            held.erase(step.name);
        }
        EXPECT_EQ(pages.sharedPages(), step.sharedPages);
        // No picture wrote over another's bytes.
        for (const auto& [name, picture] : held) {
            const auto [pixels, length] = picture;
            EXPECT_EQ(static_cast<unsigned char>(pixels[0]), fills[name]) << name;
            EXPECT_EQ(static_cast<unsigned char>(pixels[length - 1]), fills[name]) << name;
        }
    }
    // Two thumbnails held at once lie on one huge page.
    auto* first = pages.take(kMiB);
    auto* second = pages.take(kMiB);
    EXPECT_EQ(hugePageOf(first), hugePageOf(second));
    pages.give(first, kMiB);
    pages.give(second, kMiB);
}

// Drawn by an image's process and in this process, the pictures are the same, row for row.
TEST(PixelPagesTest, PicturesReceivedAreThoseDrawnAndLargeOnesLieOnHugePages) {
    struct Row {
        const char* name;
        Bytes data;
        const char* type;
        bool large;  // over a quarter MiB
    };
    const Row rows[] = {
        {"SVG thumbnail at the bound", bytesOf(testing::kSampleSVG), "image/svg+xml", true},
        {"PNG photo without alpha, rows of odd length", bytesOf(testing::samplePicture("png", 397, 300)), "image/png",
         true},
        {"small PNG", bytesOf(testing::samplePicture("png", 60, 40)), "image/png", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto drawn = draw(row.data, row.type, 512);
        ASSERT_TRUE(drawn.bitmap) << describe(drawn);
        const Bitmap here = ImageDecoding::prepareInProcess(row.data, row.type, 512);
        GdkPixbuf* received = drawn.bitmap.get();
        const int width = gdk_pixbuf_get_width(received);
        const int height = gdk_pixbuf_get_height(received);
        const int channels = gdk_pixbuf_get_n_channels(received);
        ASSERT_EQ(width, gdk_pixbuf_get_width(here.get()));
        ASSERT_EQ(height, gdk_pixbuf_get_height(here.get()));
        ASSERT_EQ(channels, gdk_pixbuf_get_n_channels(here.get()));
        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        EXPECT_EQ(rowBytes * static_cast<std::size_t>(height) >= 256 * 1024, row.large);
        for (int y = 0; y < height; ++y) {
            const auto* got = gdk_pixbuf_read_pixels(received) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(received);
            const auto* expected = gdk_pixbuf_read_pixels(here.get()) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(here.get());
            ASSERT_EQ(std::memcmp(got, expected, rowBytes), 0) << "row " << y;
        }
        if (!row.large) continue;
        EXPECT_NE(hugePagesAllowedAt(gdk_pixbuf_read_pixels(received)), std::optional<bool>(false));
    }
}

}  // namespace PixelPagesTests
}  // namespace quiverleaf
