/*
 * Checks how PagePresentationMetadata picks a favicon and builds an Open Graph preview from parsed
 * HTML. Two of the tests are tables: a row holds markup and the value expected from it, metadataOf
 * parses the markup together with a page URL and builds the metadata, and the loop compares one
 * field, printing the row's name when it differs. The URL matters as much as the markup, because
 * relative addresses resolve against it and the default favicon is derived from it. The last test
 * compares an object built from two given values with one built from a page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/Review/PagePresentationMetadata.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace PagePresentationMetadataTests {

// The directory, query and fragment make resolution visible: "b.ICO" ends up under /dir/,
// "/icon.svg" starts again at the host root, and neither result carries the page's own query or
// fragment.
constexpr const char* kPageURL = "https://example.com/dir/page.html?q=1#top";

// Takes the same route for both tables: the HTML is wrapped as a capture, parsed with the URL, and
// the resulting document is handed to the constructor under test. Expected values therefore depend
// on the parser too, for example on how it places a link found in the body or in a template.
PagePresentationMetadata metadataOf(const std::string& html, const std::string& url = kPageURL) {
    return PagePresentationMetadata(StandardHTMLParser().parse(SourceCapture::fromHTML(html), url));
}

// The page URL comes last and has a default, so a row names it only when the URL itself is what is
// being tested, as in the two rows about the default favicon.
struct FaviconCase {
    const char* name;
    std::string html;
    std::optional<std::string> expected;
    std::string pageURL = kPageURL;
};

// The rows fix a ranking: an icon without the .svg extension, then an SVG icon, then a touch icon,
// then /favicon.ico at the page's scheme, host and port. Rank outweighs document order, so a PNG
// icon after an SVG icon still wins. An href that cannot be used (blank, data:, without a host,
// with credentials) is passed over and the search goes on. With no candidate left and credentials
// in the page URL there is no favicon at all.
TEST(PagePresentationMetadata, FaviconChoice) {
    const std::vector<FaviconCase> cases = {
        {"svg icon beats a touch icon",
         R"(<link rel="apple-touch-icon" href="/touch.png"><link rel="icon" href="/icon.svg">)",
         "https://example.com/icon.svg"},
        {"png icon beats an earlier svg icon",
         R"(<link rel="icon" href="/icon.svg"><link rel="icon" href="/icon.png?v=2">)",
         "https://example.com/icon.png?v=2"},
        {"extension compared without case", R"(<link rel="icon" href="a.svg"><link rel="icon" href="b.ICO">)",
         "https://example.com/dir/b.ICO"},
        {"extension-less icon beats the touch icon",
         R"(<link rel="icon" href="/favicon"><link rel="apple-touch-icon" href="/t.png">)",
         "https://example.com/favicon"},
        {"shortcut icon counts", R"(<link rel="Shortcut ICON" href="/s.gif">)", "https://example.com/s.gif"},
        {"both tokens count as icon only",
         R"(<link rel="apple-touch-icon" href="/t.png"><link rel="icon apple-touch-icon" href="/both.svg">)",
         "https://example.com/both.svg"},
        {"touch icon when no icon resolves",
         R"html(<link rel="icon" href="javascript:void(0)"><link rel="apple-touch-icon" href="/t.png">)html",
         "https://example.com/t.png"},
        {"precomposed is neither", R"(<link rel="apple-touch-icon-precomposed" href="/p.png">)",
         "https://example.com/favicon.ico"},
        {"link without href skipped", R"(<link rel="icon"><link rel="icon" href="/real.png">)",
         "https://example.com/real.png"},
        {"unusable hrefs fall back to the default",
         R"(<link rel="icon" href="data:image/png;base64,AAAA"><link rel="icon" href="  ">)"
         R"(<link rel="icon" href=""><link rel="icon" href="https://user@cdn.example.com/i.png">)"
         R"(<link rel="icon" href="https:///nohost.png">)",
         "https://example.com/favicon.ico"},
        {"icon in the body counts", R"(<body><p>x</p><link rel="icon" href="/body.png"></body>)",
         "https://example.com/body.png"},
        {"icon inside a template ignored",
         R"(<template><link rel="icon" href="/t.png"></template><link rel="icon" href="/out.svg">)",
         "https://example.com/out.svg"},
        {"resolved against the base element",
         R"(<base href="https://cdn.example.org/assets/"><link rel="icon" href="i.png">)",
         "https://cdn.example.org/assets/i.png"},
        {"sizes and type play no part",
         R"(<link rel="icon" type="image/svg+xml" sizes="any" href="/a.svg"><link rel="icon" sizes="16x16" href="/b.webp">)",
         "https://example.com/b.webp"},
        {"default keeps scheme, host and port", "<p>none</p>", "http://example.com:8080/favicon.ico",
         "http://example.com:8080/a/b?c=d#e"},
        {"default needs a URL without credentials", "<p>none</p>", std::nullopt, "https://user:pw@example.com/a"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // name tells which row failed.
    for (const auto& row : cases) {
        EXPECT_EQ(metadataOf(row.html, row.pageURL).faviconURL, row.expected) << row.name;
    }
}

// An absent expectation means that no preview exists, which differs from a preview whose fields
// are empty: a lone og:locale gives the latter, with the four required names listed as missing.
struct OpenGraphCase {
    const char* name;
    std::string html;
    std::optional<OpenGraphPreview> expected;
};

// Argument order follows the member order of the aggregate initialised below, so the two must
// change together. For the seven optional strings an empty pair of braces in a row means "no
// value", while for the last argument it means that nothing is missing.
OpenGraphPreview preview(std::optional<std::string> title, std::optional<std::string> description,
                         std::optional<std::string> siteName, std::optional<std::string> type,
                         std::optional<std::string> url, std::optional<std::string> imageURL,
                         std::optional<std::string> imageAlt, std::vector<std::string> missing) {
    return OpenGraphPreview{std::move(title), std::move(description), std::move(siteName), std::move(type),
                            std::move(url),   std::move(imageURL),    std::move(imageAlt), std::move(missing)};
}

// The first element of a property decides, even when it is blank: a blank og:title followed by
// "Two" leaves the title empty and listed as missing. The image fields come from the first image's
// group alone, where an https secure URL replaces the primary one, a plain http secure URL is
// skipped, and the first non-blank alt text is taken.
TEST(PagePresentationMetadata, OpenGraphPreview) {
    // Names are reported in this order whatever the order in the markup. Description, site name
    // and image alt may be absent without being listed, as the og:locale row shows.
    const std::vector<std::string> allMissing = {"og:title", "og:type", "og:url", "og:image"};
    const std::vector<OpenGraphCase> cases = {
        {"no property, no preview",
         R"(<meta name="og:title" content="Named"><meta property="twitter:title" content="T">)", std::nullopt},
        {"og:locale alone makes an empty preview", R"(<meta property="og:locale" content="en_GB">)",
         preview({}, {}, {}, {}, {}, {}, {}, allMissing)},
        {"complete card",
         R"(<meta property="og:title" content="Title"><meta property="og:type" content="website">)"
         R"(<meta property="og:url" content="/canonical"><meta property="og:image" content="img/card.png">)"
         R"(<meta property="og:image:alt" content="A card"><meta property="og:description" content="About">)"
         R"(<meta property="og:site_name" content="Site">)",
         preview("Title", "About", "Site", "website", "https://example.com/canonical",
                 "https://example.com/dir/img/card.png", "A card", {})},
        {"first title wins", R"(<meta property="og:title" content="One"><meta property="og:title" content="Two">)",
         preview("One", {}, {}, {}, {}, {}, {}, {"og:type", "og:url", "og:image"})},
        {"empty first title hides the second",
         R"(<meta property="og:title" content="  "><meta property="og:title" content="Two">)",
         preview({}, {}, {}, {}, {}, {}, {}, allMissing)},
        {"key collapsed and lower-cased, content collapsed",
         "<meta property=\"  OG:Title \" content=\"  Line one\n\n   line\ttwo \">",
         preview("Line one line two", {}, {}, {}, {}, {}, {}, {"og:type", "og:url", "og:image"})},
        {"property or content missing skips the element",
         R"(<meta property="og:title"><meta content="x"><meta property="og:type" content="article">)",
         preview({}, {}, {}, "article", {}, {}, {}, {"og:title", "og:url", "og:image"})},
        {"secure URL before any image ignored",
         R"(<meta property="og:image:secure_url" content="https://cdn.example.com/s.png">)"
         R"(<meta property="og:image" content="https://example.com/p.png">)",
         preview({}, {}, {}, {}, {}, "https://example.com/p.png", {}, {"og:title", "og:type", "og:url"})},
        {"plain HTTP secure URL passed over for the next secure one",
         R"(<meta property="og:image" content="https://example.com/p.png">)"
         R"(<meta property="og:image:secure_url" content="http://cdn.example.com/insecure.png">)"
         R"(<meta property="og:image:secure_url" content="https://cdn.example.com/secure.png">)",
         preview({}, {}, {}, {}, {}, "https://cdn.example.com/secure.png", {}, {"og:title", "og:type", "og:url"})},
        {"plain HTTP secure URL passed over for the primary",
         R"(<meta property="og:image" content="http://example.com/p.png">)"
         R"(<meta property="og:image:secure_url" content="http://cdn.example.com/insecure.png">)",
         preview({}, {}, {}, {}, {}, "http://example.com/p.png", {}, {"og:title", "og:type", "og:url"})},
        {"later images never reach the card",
         R"(<meta property="og:image" content=""><meta property="og:image:alt" content="First">)"
         R"(<meta property="og:image:url" content="/second.png"><meta property="og:image:alt" content="Second">)",
         preview({}, {}, {}, {}, {}, {}, "First", allMissing)},
        {"first non-empty alt of the group",
         R"(<meta property="og:image" content="/a.png"><meta property="og:image:alt" content=" ">)"
         R"(<meta property="og:image:alt" content="Real"><meta property="og:image:alt" content="Later">)",
         preview({}, {}, {}, {}, {}, "https://example.com/a.png", "Real", {"og:title", "og:type", "og:url"})},
        {"unusable og:url and og:image listed as missing",
         R"html(<meta property="og:url" content="https:///nohost"><meta property="og:image" content="javascript:alert(1)">)html",
         preview({}, {}, {}, {}, {}, {}, {}, allMissing)},
        {"credentials refused", R"(<meta property="og:url" content="https://me:pw@example.com/">)",
         preview({}, {}, {}, {}, {}, {}, {}, allMissing)},
        {"meta in a template ignored, in the body counted",
         R"(<template><meta property="og:title" content="Hidden"></template><body><meta property="og:type" content="x"></body>)",
         preview({}, {}, {}, "x", {}, {}, {}, {"og:title", "og:url", "og:image"})},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(metadataOf(row.html).openGraph, row.expected) << row.name;
    }
}

// Equality covers both values: a page at the root of the host with no icon and no Open Graph
// property must equal an object given the default favicon address and no preview. The page's
// metadata also passes through a copy or move on the way.
TEST(PagePresentationMetadata, MemberwiseConstruction) {
    PagePresentationMetadata metadata(std::string("https://example.com/favicon.ico"), std::nullopt);
    EXPECT_EQ(metadata, PagePresentationMetadata(metadataOf("<p>x</p>", "https://example.com/")));
}

}  // namespace PagePresentationMetadataTests
}  // namespace quiverbed
