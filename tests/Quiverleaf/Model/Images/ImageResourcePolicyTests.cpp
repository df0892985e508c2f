#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace ImageResourcePolicyTests {

using Case = ImageResourceError::Case;
namespace Policy = ImageResourcePolicy;

template <class Check>
std::optional<ImageResourceError> errorOf(Check check) {
    try {
        check();
    } catch (const ImageResourceError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(ImageResourcePolicyTest, URLRule) {
    struct Row {
        std::string url;
        bool passes;
    };
    const Row rows[] = {
        {"https://example.com/a.png", true},
        {"HTTP://example.com/a.png", true},
        {"HtTpS://example.com:8443/x?y#z", true},
        {"ftp://example.com/a.png", false},
        {"file:///tmp/a.png", false},
        {"data:image/png;base64,AAAA", false},
        {"http:/a.png", false},
        {"http:///a.png", false},
        {"https://user@example.com/a.png", false},
        {"https://user:secret@example.com/a.png", false},
        {"https://:secret@example.com/a.png", false},
        {"not a url at all\x01", false},
    };
    for (const auto& row : rows) {
        auto error = errorOf([&] { Policy::validate(row.url); });
        if (row.passes) {
            EXPECT_FALSE(error) << row.url;
        } else {
            ASSERT_TRUE(error) << row.url;
            EXPECT_EQ(error->errorCase(), Case::invalidURL) << row.url;
        }
    }
}

TEST(ImageResourcePolicyTest, RedirectRuleChecksTheTargetBeforeTheCount) {
    struct Row {
        std::string target;
        int followed;
        std::optional<Case> expected;
    };
    const Row rows[] = {
        {"https://example.com/b.png", 0, std::nullopt},
        {"https://example.com/b.png", 4, std::nullopt},
        {"https://example.com/b.png", 5, Case::redirectLimit},
        {"https://example.com/b.png", 9, Case::redirectLimit},
        {"ftp://example.com/b.png", 0, Case::unsafeRedirect},
        {"https://user@example.com/b.png", 2, Case::unsafeRedirect},
        {"https:///b.png", 5, Case::unsafeRedirect},
    };
    for (const auto& row : rows) {
        auto error = errorOf([&] { Policy::validateRedirect(row.target, row.followed); });
        EXPECT_EQ(error ? std::optional(error->errorCase()) : std::nullopt, row.expected)
            << row.target << " after " << row.followed;
    }
}

TEST(ImageResourcePolicyTest, SizeChecks) {
    constexpr std::int64_t limit = Policy::kMaximumBytes;
    EXPECT_EQ(limit, 8 * 1024 * 1024);
    EXPECT_FALSE(errorOf([] { Policy::validateSize(limit); }));
    EXPECT_EQ(errorOf([] { Policy::validateSize(limit + 1); }), ImageResourceError::tooLarge());

    struct Row {
        std::int64_t current;
        std::int64_t incoming;
        bool passes;
    };
    const Row rows[] = {
        {0, 0, true},
        {limit - 8, 8, true},
        {limit - 8, 9, false},
        {limit, 0, true},
        {limit + 1, 0, false},
        {0, -1, false},
        {limit, INT64_MAX, false},
        {-1, INT64_MAX, false},
    };
    for (const auto& row : rows) {
        auto error = errorOf([&] { Policy::validateAppend(row.current, row.incoming); });
        EXPECT_EQ(!error, row.passes) << row.current << " + " << row.incoming;
        if (error) {
            EXPECT_EQ(error->errorCase(), Case::tooLarge);
        }
    }
}

TEST(ImageResourcePolicyTest, ErrorsCompareByCaseAndStatusAndCarryTheirMessages) {
    EXPECT_EQ(ImageResourceError::httpStatus(404), ImageResourceError::httpStatus(404));
    EXPECT_NE(ImageResourceError::httpStatus(404), ImageResourceError::httpStatus(500));
    EXPECT_NE(ImageResourceError::httpStatus(404), ImageResourceError::invalidURL());
    EXPECT_STREQ(ImageResourceError::httpStatus(404).what(), "The image server returned HTTP 404.");

    struct Row {
        ImageResourceError error;
        std::string message;
    };
    const Row rows[] = {
        {ImageResourceError::invalidURL(), "Images require an HTTP or HTTPS URL without credentials."},
        {ImageResourceError::unsafeRedirect(), "The image redirected to an unsupported URL or a URL with credentials."},
        {ImageResourceError::redirectLimit(), "The image exceeded the five-redirect limit."},
        {ImageResourceError::tooLarge(), "The image exceeds the 8 MiB download limit."},
        {ImageResourceError::invalidResponse(), "The image server returned an invalid response."},
        {ImageResourceError::unsupportedType(), "The server did not identify this resource as an image."},
        {ImageResourceError::unsupportedImage(),
         "This image format or image dimensions cannot be previewed safely on this computer."},
        {ImageResourceError::unsafeSVG(),
         "This SVG uses unsupported active or external content and cannot be previewed."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.error.message(), row.message);
}

TEST(ImageResourcePolicyTest, FileNames) {
    const std::string hundredAs(100, 'a');
    const std::string accented = "e\xCC\x81";  // e + combining acute: one user-perceived character
    std::string hundredAccented;
    for (int i = 0; i < 101; ++i) hundredAccented += accented;
    std::string expectedAccented;
    for (int i = 0; i < 100; ++i) expectedAccented += accented;

    struct Row {
        std::string url;
        std::string mimeType;
        std::string expected;
    };
    const Row rows[] = {
        {"https://example.com/photos/cat.jpeg", "image/jpeg", "cat.jpg"},
        {"https://example.com/", "image/png", "image.png"},
        {"https://example.com", "image/png", "image.png"},
        {"https://example.com/photo.large.jpeg", "image/png", "photo.large.png"},
        {"https://example.com/...%20..", "image/gif", "image.gif"},
        {"https://example.com/favicon", "image/vnd.microsoft.icon", "favicon.ico"},
        {"https://example.com/favicon.ico", "image/x-icon", "favicon.ico"},
        {"https://example.com/icon.svg", "image/svg+xml", "icon.svg"},
        {"https://example.com/picture.jxl", "image/jxl", "picture.image"},
        {"https://example.com/picture.jpg", "IMAGE/JPEG", "picture.image"},
        {"https://example.com/picture.jpg", "image/jpeg; q=1", "picture.image"},
        {"https://example.com/my%20photo.png?size=2#frag", "image/png", "my photo.png"},
        {"https://example.com/a%2Fb%3Ac%3Fd.png", "image/png", "abcd.png"},
        {"https://example.com/tab%09name%E2%80%8B.png", "image/png", "tabname.png"},
        {"https://example.com/dir/trailing/", "image/png", "trailing.png"},
        {"https://example.com/.hidden", "image/png", "hidden.png"},
        {"https://example.com/" + hundredAs + "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.png", "image/png",
         hundredAs + ".png"},
        {"https://example.com/" + hundredAccented + ".png", "image/png", expectedAccented + ".png"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Policy::filename(row.url, row.mimeType), row.expected) << row.url << " " << row.mimeType;
    }
}

TEST(ImageResourcePolicyTest, NameCutAtOneHundredCharactersMayEndInAFullStop) {
    std::string name(99, 'x');
    name += ". tail";
    EXPECT_EQ(Policy::filename("https://example.com/" + name + ".png", "image/png"), std::string(99, 'x') + "..png");
}

}  // namespace ImageResourcePolicyTests
}  // namespace quiverleaf
