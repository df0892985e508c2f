/*
 * Checks the card content that WebsiteImageCardContent::make builds for an image: description,
 * labels, source lines, thumbnail, detail rows, viewer request and reading direction. HTML
 * literals go through AnalysedPage, and the tests pick images from its snapshot by source text or
 * position. They then vary make's other arguments (origin, optional render cache, optional
 * document, source details flag) to show which output depends on which.
 */
#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace WebsiteImageCardContentTests {

using testing::AnalysedPage;
using Origin = quiverbed::ResponseProvenance::Origin;

// Compares with the source as the page wrote it, so a relative path is looked up unresolved. With
// no match the test is marked failed but goes on, and the static empty image keeps the returned
// reference valid.
const ImageOccurrence& imageWithSource(const AnalysedPage& page, std::string_view original) {
    for (const auto& image : page.snapshot.images) {
        if (image.source && image.source->original == original) return image;
    }
    ADD_FAILURE() << "no image with source " << original;
    static const ImageOccurrence none;
    return none;
}

// The index counts inline SVGs alone, from 0 in snapshot order, because the && leaves seen
// untouched for other images. For index 1, the first SVG compares 0 with 1 and raises seen; the
// second compares 1 with 1 and is returned.
const ImageOccurrence& inlineSVG(const AnalysedPage& page, std::size_t index) {
    std::size_t seen = 0;
    for (const auto& image : page.snapshot.images) {
        if (image.inlineSVG && seen++ == index) return image;
    }
    ADD_FAILURE() << "no inline SVG " << index;
    static const ImageOccurrence none;
    return none;
}

class WebsiteImageCardContentTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture, and so a new page, for each test. The order of the svg
    // elements matters, as inlineSVG finds them by position, and the bare img must stay the only
    // image with neither source nor markup. The uppercase TRUE checks that aria-hidden is matched
    // whatever its case.
    AnalysedPage page{R"HTML(<html><body>
        <img src="https://cdn.example/cat.png" alt="A cat" title="Cat" srcset="/cat-2x.png 2x, /cat-big.png">
        <img src="javascript:void(0)">
        <img src="https://cdn.example/empty.png" alt="">
        <img>
        <img src="/described.png" alt="Described" aria-describedby="d"><p id="d">Said elsewhere</p>
        <svg aria-label="Logo"><circle r="1"/></svg>
        <svg><circle r="1"/></svg>
        <svg aria-hidden="TRUE"><circle r="1"/></svg>
      </body></html>)HTML"};
};

TEST_F(WebsiteImageCardContentTest, DescriptionLabelAndSourceLines) {
    struct Row {
        const char* name;
        const ImageOccurrence& image;
        std::string description;
        std::string altLabel;
        bool canOpen;
        std::vector<std::string> sourceLines;
    };
    // Each row refers to an image owned by the fixture's page, which outlives the vector. A
    // candidate without a descriptor, such as /cat-big.png, ends at its address. An empty alt and
    // a missing one give different descriptions, and a javascript: source is still listed although
    // it can't be opened.
    const std::vector<Row> rows = {
        {"URL image with candidates", imageWithSource(page, "https://cdn.example/cat.png"), "A cat",
         "Alternative text", true,
         {"https://cdn.example/cat.png", "Responsive source: /cat-2x.png · 2x", "Responsive source: /cat-big.png"}},
        {"unusable source shown as written", imageWithSource(page, "javascript:void(0)"), "Missing alt attribute",
         "Alternative text", false, {"javascript:void(0)"}},
        {"empty alt", imageWithSource(page, "https://cdn.example/empty.png"), "Empty alt · may be decorative",
         "Alternative text", true, {"https://cdn.example/empty.png"}},
        {"labelled inline SVG", inlineSVG(page, 0), "Logo", "Accessible label", true,
         {"Inline SVG · recovered DOM markup"}},
        {"unlabelled inline SVG", inlineSVG(page, 1), "Missing accessible label", "Accessible label", true,
         {"Inline SVG · recovered DOM markup"}},
        {"hidden inline SVG", inlineSVG(page, 2), "Hidden from accessibility · may be decorative",
         "Accessible label", true, {"Inline SVG · recovered DOM markup"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto content = WebsiteImageCardContent::make(row.image, Origin::http, nullptr, &page.document, true);
        EXPECT_EQ(content.descriptionText, row.description);
        EXPECT_EQ(content.altLabel, row.altLabel);
        EXPECT_EQ(content.canOpen, row.canOpen);
        EXPECT_EQ(content.buttonAccessibilityLabel, "Open image: " + row.description);
        EXPECT_EQ(content.sourceLines, row.sourceLines);
        // An address is said after its label; the card shows it without one.
        auto spoken = row.sourceLines;
        // Only the first line gets the label, since responsive lines already carry their own and
        // an inline SVG has no address. Calling front() needs a non-empty list, which every row
        // supplies.
        if (!row.image.inlineSVG) spoken.front() = "Address: " + spoken.front();
        EXPECT_EQ(content.spokenSourceLines, spoken);
        EXPECT_EQ(content.viewerRequest.alt, row.description);
        EXPECT_EQ(content.viewerRequest.inlineSVG, row.image.inlineSVG);
        EXPECT_TRUE(WebsiteImageCardContent::make(row.image, Origin::http, nullptr, &page.document, false)
                        .sourceLines.empty())
            << "source details only where asked";
    }
}

TEST_F(WebsiteImageCardContentTest, ImageWithoutAnySourceSaysSo) {
    std::vector<const ImageOccurrence*> bare;
    for (const auto& image : page.snapshot.images) {
        if (!image.source && !image.inlineSVG) bare.push_back(&image);
    }
    // Stops the test on any other count, since bare[0] is read next. The javascript: image isn't
    // collected, as its source is unusable but present.
    ASSERT_EQ(bare.size(), 1u);
    const auto content = WebsiteImageCardContent::make(*bare[0], Origin::http, nullptr, nullptr, true);
    EXPECT_FALSE(content.canOpen);
    EXPECT_EQ(content.sourceLines, std::vector<std::string>{"No usable image URL"});
    EXPECT_EQ(content.spokenSourceLines, content.sourceLines) << "no address to label";
}

TEST_F(WebsiteImageCardContentTest, LocalFileThumbnailMakesNoRequestButTheViewerGetsTheURL) {
    const auto& image = imageWithSource(page, "https://cdn.example/cat.png");
    const auto local = WebsiteImageCardContent::make(image, Origin::localFixture, nullptr, &page.document, false);
    EXPECT_FALSE(local.thumbnailURL);
    EXPECT_TRUE(local.canOpen);
    EXPECT_EQ(local.viewerRequest.url, "https://cdn.example/cat.png");
    // Only the origin differs from the call above, so the thumbnail address must depend on it.
    const auto fetched = WebsiteImageCardContent::make(image, Origin::http, nullptr, &page.document, false);
    EXPECT_EQ(fetched.thumbnailURL, "https://cdn.example/cat.png");
    EXPECT_EQ(fetched.rows, (std::vector<DetailRow>{{"Title", "Cat"}}));
    EXPECT_EQ(fetched.viewerRequest.title, "Cat");
}

TEST_F(WebsiteImageCardContentTest, RenderCacheEntryIsPreferredToMetadataBuiltOnTheSpot) {
    const auto& image = imageWithSource(page, "/described.png");
    // Without the document nothing names the description, so only the cache can supply it.
    const auto onTheSpot = WebsiteImageCardContent::make(image, Origin::http, nullptr, nullptr, false);
    EXPECT_FALSE(onTheSpot.metadata.description);
    // Built with the page's document, so its entry can hold the text that aria-describedby points
    // to. The next call passes no document, which leaves the cache as the only place to find it.
    const ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto cached = WebsiteImageCardContent::make(image, Origin::http, &cache, nullptr, false);
    EXPECT_EQ(cached.metadata.description, "Said elsewhere");
    EXPECT_EQ(cached.rows, (std::vector<DetailRow>{{"Description", "Said elsewhere"}}));

    // A cache made from a page without images has no entry for this one, so make has to fall back
    // to the document.
    const ReaderRenderCache otherPage(AnalysedPage("<p>no images</p>").sharedSnapshot(), std::nullopt);
    const auto missingEntry = WebsiteImageCardContent::make(image, Origin::http, &otherPage, &page.document, false);
    EXPECT_EQ(missingEntry.metadata.description, "Said elsewhere") << "built from the document instead";
}

// The card reads in the image's direction: the page's, or its alternative text's.
TEST(WebsiteImageCardContentDirection, TheCardReadsInTheImagesDirection) {
    const AnalysedPage page(R"(<div dir=rtl><img src=/a.png alt="Photo"></div><img src=/b.png alt="Photo">
<img src=/c.png alt="صورة">)");
    ASSERT_EQ(page.snapshot.images.size(), 3u);
    // The first image takes rtl from its div although its alt is Latin text. The second has no dir
    // around it and a Latin alt, so it reads left to right. The third has no dir either, but its
    // Arabic alt turns it.
    const TextDirection expected[] = {TextDirection::rightToLeft, TextDirection::leftToRight,
                                      TextDirection::rightToLeft};
    for (std::size_t index = 0; index < 3; ++index) {
        const auto& image = page.snapshot.images[index];
        EXPECT_EQ(WebsiteImageCardContent::make(image, Origin::http, nullptr, &page.document, false).direction,
                  expected[index])
            << index;
    }
}

}  // namespace WebsiteImageCardContentTests
}  // namespace quiverleaf
