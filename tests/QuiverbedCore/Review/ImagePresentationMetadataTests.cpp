/*
 * Checks how title, description, caption and URL are worked out for the images of a page. Each
 * test feeds a small HTML string through analyze, which yields a snapshot listing the images and a
 * parsed document in which the ids named by an image can be looked up. Tests of one image go
 * through only; tests of several images call metadataByImageID on the whole list. The tables pin
 * which source wins when several are present, and the last test pins a limit on copied text that
 * the images of one call share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuiverbedCore/Review/ImagePresentationMetadata.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace ImagePresentationMetadataTests {

constexpr const char* kURL = "https://example.com/page";

struct Page {
    PageSnapshot snapshot;
    ParsedDocument document;
};

// Both halves come from the same captured source, so an image in the snapshot and the elements its
// attributes name belong to the same markup.
Page analyze(const std::string& html) {
    const auto source = SourceCapture::fromHTML(html);
    ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, kURL, kURL, Timestamp{},
                                  RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
    return Page{SnapshotAnalyzer().analyze(source, provenance), StandardHTMLParser().parse(source, kURL)};
}

// The metadata of the page's only image.
ImagePresentationMetadata only(const std::string& html, bool withDocument = true) {
    // The page is destroyed on return while callers go on reading the result, so the metadata must
    // hold its own text and not point into the snapshot or document.
    const Page page = analyze(html);
    // An ASSERT cannot be used in a function that returns a value, so the count is only expected
    // here and the empty list is caught separately: front() on an empty vector is undefined.
    EXPECT_EQ(page.snapshot.images.size(), 1u) << html;
    if (page.snapshot.images.empty()) return {};
    return ImagePresentationMetadata(page.snapshot.images.front(), withDocument ? &page.document : nullptr);
}

// An expected value of {} is nullopt, meaning that nothing was found, which differs from an empty
// string.
struct TextCase {
    const char* name;
    std::string html;
    std::optional<std::string> title;
    std::optional<std::string> description;
};

TEST(ImagePresentationMetadata, TitleAndDescription) {
    // Read together, the rows give the order for descriptions: aria-description, then the
    // description attribute, then aria-describedby, with an svg's own desc child also ahead of
    // aria-describedby. A blank value counts as absent and lets the next source speak. For "a
    // missing b" the text of a comes first although b stands earlier in the page, giving "First
    // bold" and "Second" joined by one space.
    const std::vector<TextCase> cases = {
        {"title collapsed", "<img src=a.png title=\"  Sunset\n over   the sea \">", "Sunset over the sea", {}},
        {"upper-case attribute names", R"(<img src=a.png TITLE="T" ARIA-DESCRIPTION="D">)", "T", "D"},
        {"empty aria-description gives way to description",
         R"(<img src=a.png aria-description="  " description="From description">)",
         {},
         "From description"},
        {"aria-description wins", R"(<img src=a.png aria-description="Aria" description="Other">)", {}, "Aria"},
        {"described-by joins in attribute order, unknown ids skipped",
         R"(<p id="b">Second</p><p id="a">First <b>bold</b></p><img src=a.png aria-describedby="a  missing b">)",
         {},
         "First bold Second"},
        {"an id named twice contributes twice",
         R"(<p id="a">Again</p><img src=a.png aria-describedby="a a">)",
         {},
         "Again Again"},
        {"script and style content left out",
         R"(<div id="d">Visible<script>var hidden = 1;</script><style>p{}</style> text</div><img src=a.png aria-describedby="d">)",
         {},
         "Visible text"},
        {"hidden elements still describe",
         R"(<p id="h" hidden>Hidden words</p><img src=a.png aria-describedby="h">)",
         {},
         "Hidden words"},
        {"first element with a repeated id",
         R"(<p id="x">One</p><p id="x">Two</p><img src=a.png aria-describedby="x">)",
         {},
         "One"},
        {"template content not found",
         R"(<template><p id="t">Inside</p></template><img src=a.png aria-describedby="t">)",
         {},
         {}},
        {"id matched exactly as written",
         R"(<p id=" a">Spaced</p><p id="A">Upper</p><img src=a.png aria-describedby="a">)",
         {},
         {}},
        {"description attribute beats described-by",
         R"(<p id="a">Described</p><img src=a.png description="Attr" aria-describedby="a">)",
         {},
         "Attr"},
        {"svg title and desc children",
         R"(<svg><title> Chart </title><desc>Sales by
         month</desc></svg>)",
         "Chart", "Sales by month"},
        {"svg title attribute beats the child",
         R"(<svg title="Attribute"><title>Child</title></svg>)",
         "Attribute",
         {}},
        {"empty svg title attribute uses the child", R"(<svg title=" "><title>Child</title></svg>)", "Child", {}},
        {"nested svg title not used", R"(<svg><g><title>Nested</title></g></svg>)", {}, {}},
        {"svg desc before described-by",
         R"(<p id="a">Described</p><svg aria-describedby="a"><desc>Own</desc></svg>)",
         {},
         "Own"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const auto& row : cases) {
        const auto metadata = only(row.html);
        EXPECT_EQ(metadata.title, row.title) << row.name;
        EXPECT_EQ(metadata.description, row.description) << row.name;
    }
}

TEST(ImagePresentationMetadata, WithoutADocumentOnlyAttributesCount) {
    const auto metadata =
        only(R"(<p id="a">Described</p><figure><svg title="T" aria-describedby="a"><desc>D</desc></svg>)"
             R"(<figcaption> The   caption </figcaption></figure>)",
             false);
    // The desc child and the aria-describedby target are both lost, since finding them takes the
    // document. The title attribute and the caption come through from the snapshot alone, with the
    // caption's whitespace collapsed.
    EXPECT_EQ(metadata, ImagePresentationMetadata("T", std::nullopt, "The caption", std::nullopt));
}

// A url of nullopt means the image offers no address that may be loaded.
struct URLCase {
    const char* name;
    std::string html;
    std::optional<std::string> url;
};

TEST(ImagePresentationMetadata, CaptionAndURL) {
    // A src that cannot be used is passed over for a srcset candidate, whether the img's own or
    // that of a picture source. Candidates face the same test: in the credentials row both a bare
    // user name and a user with password are refused, so no URL is left.
    const std::vector<URLCase> cases = {
        {"source", R"(<img src="/img/a.png">)", "https://example.com/img/a.png"},
        {"data source gives way to a candidate",
         R"(<img src="data:image/png;base64,AAAA" srcset="https://cdn.example.com/a.png 2x">)",
         "https://cdn.example.com/a.png"},
        {"credentials never loadable",
         R"(<img src="https://u@example.com/a.png" srcset="https://u:p@example.com/b.png 2x">)", std::nullopt},
        {"picture source candidate", R"(<picture><source srcset="/wide.webp"><img src="javascript:x"></picture>)",
         "https://example.com/wide.webp"},
        {"inline svg has none", "<svg><rect/></svg>", std::nullopt},
    };
    for (const auto& row : cases) EXPECT_EQ(only(row.html).url, row.url) << row.name;

    // Newlines and tabs collapse like spaces, and the ends are trimmed.
    EXPECT_EQ(only("<figure><img src=a.png><figcaption>\n Caption\ttext \n</figcaption></figure>").caption,
              "Caption text");
    EXPECT_EQ(only("<img src=a.png>").caption, std::nullopt);
}

TEST(ImagePresentationMetadata, ByImageID) {
    const Page page = analyze(R"(<p id="a">About A</p><img src="a.png" title="A" aria-describedby="a">)"
                              R"(<img src="b.png" title="B">)");
    // The count must hold before going on, because the images are indexed below.
    ASSERT_EQ(page.snapshot.images.size(), 2u);
    auto byID = ImagePresentationMetadata::metadataByImageID(page.snapshot.images, &page.document);
    ASSERT_EQ(byID.size(), 2u);
    EXPECT_EQ(byID.at(page.snapshot.images[0].id),
              ImagePresentationMetadata("A", "About A", std::nullopt, "https://example.com/a.png"));
    EXPECT_EQ(byID.at(page.snapshot.images[1].id),
              ImagePresentationMetadata("B", std::nullopt, std::nullopt, "https://example.com/b.png"));

    // Two images with one id: the later one is what the id maps to.
    auto images = page.snapshot.images;
    // Giving both images the first one's id leaves a single entry, and its title shows that B
    // replaced A.
    images[1].id = images[0].id;
    byID = ImagePresentationMetadata::metadataByImageID(images, &page.document);
    ASSERT_EQ(byID.size(), 1u);
    EXPECT_EQ(byID.at(images[0].id).title, "B");
}

// One large element named many times over must not be copied without bound.
TEST(ImagePresentationMetadata, DescribedByCopiesStayWithinTheBudget) {
    // 1 << 20 is 1,048,576 bytes. Named 200 times by each of three images, it would come to about
    // 600 MiB of copies if nothing stopped it.
    const std::string large(1 << 20, 'w');
    std::string ids;
    for (int i = 0; i < 200; ++i) ids += "big ";
    std::string html = "<p id=\"big\">" + large + "</p><p id=\"small\">small</p>";
    // The small id leads each list, so every image has a short text to offer before the large
    // ones.
    for (int i = 0; i < 3; ++i) html += "<img src=a.png aria-describedby=\"small " + ids + "\">";
    const Page page = analyze(html);
    ASSERT_EQ(page.snapshot.images.size(), 3u);
    const auto byID = ImagePresentationMetadata::metadataByImageID(page.snapshot.images, &page.document);

    std::size_t total = 0;
    // The sum runs over all images because the budget covers the whole call; a limit applied to
    // each image separately could pass for one and still fail here.
    for (const auto& [id, metadata] : byID) total += metadata.description ? metadata.description->size() : 0;
    EXPECT_LE(total, ImagePresentationMetadata::kMaximumCopiedBytes);
    // What fits is still copied, in order: the first image gets its small text and as many copies as fit.
    const auto& first = byID.at(page.snapshot.images[0].id).description;
    // The optional is dereferenced next, so the test stops here if it is empty.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->starts_with("small " + large.substr(0, 10)));
    // Without a lower bound, an implementation that copied almost nothing would also satisfy the
    // limit.
    EXPECT_GT(first->size(), ImagePresentationMetadata::kMaximumCopiedBytes / 2);
    // By the third image nothing is copied any more, not even the five bytes of "small" at the
    // head of its list.
    EXPECT_FALSE(byID.at(page.snapshot.images[2].id).description);
}

}  // namespace ImagePresentationMetadataTests
}  // namespace quiverbed
