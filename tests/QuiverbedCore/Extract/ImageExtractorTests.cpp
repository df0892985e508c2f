/*
 * Feeds small HTML strings through StandardHTMLParser and ImageExtractor and compares the
 * resulting ImageOccurrence values with expected ones. The helpers at the top form the path: parse
 * builds the document, imagesOf extracts its images, and imageOf narrows that to a single one.
 * Tests that need node ids, attributes or evidence keep the parsed document in a local, and look
 * the nodes up with elementsNamed. The later groups cover srcset cutting, picture and figure
 * lookup, and the bound on how much text one extraction may copy.
 */
#include "QuiverbedCore/Extract/ImageExtractor.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace ImageExtractorTests {

using std::nullopt;
using Kind = ResolvedReference::Kind;
using AlternativeText = ImageOccurrence::AlternativeText;
using Candidate = ImageOccurrence::Candidate;

// The page URL has a directory and a fragment so that the resolution cases differ: "a.jpg" lands
// under /dir/, "/a.png" at the root of the host, and an empty src gives the page URL without
// "#top".
ParsedDocument parse(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), "https://example.com/dir/page#top");
}

std::vector<ImageOccurrence> imagesOf(const std::string& html) { return ImageExtractor{}.extract(parse(html)); }

// A wrong count is a non-fatal failure, so the caller's own comparison still runs. An empty list
// yields a default ImageOccurrence, because calling front() on an empty vector is undefined.
ImageOccurrence imageOf(const std::string& html) {
    auto images = imagesOf(html);
    EXPECT_EQ(images.size(), 1u) << html;
    return images.empty() ? ImageOccurrence{} : images.front();
}

// The result points into document.nodes, in their order, so the document must outlive it and stay
// unchanged. Callers therefore pass a named local and not the temporary that parse returns.
std::vector<const ParsedNode*> elementsNamed(const ParsedDocument& document, const std::string& name) {
    std::vector<const ParsedNode*> elements;
    for (const auto& node : document.nodes) {
        if (node.isElement(name)) elements.push_back(&node);
    }
    return elements;
}

// The three states must stay apart: no alternative text at all, one that is deliberately empty,
// and a text. An alt of one space counts as a text.
AlternativeText missing() { return {AlternativeText::Missing{}}; }
AlternativeText empty() { return {AlternativeText::Empty{}}; }
AlternativeText text(std::string value) { return {AlternativeText::Text{std::move(value)}}; }

ResolvedReference resource(const std::string& original, const std::string& url) {
    return {original, url, Kind::resource};
}

TEST(ImageExtractor, RecordsEveryFieldOfAnImage) {
    auto document = parse("<img SRC=\"/a.png\" alt=\"A cat\" width=\"100px\" height=\"50\" loading=lazy class=c>");
    auto images = ImageExtractor{}.extract(document);
    ASSERT_EQ(images.size(), 1u);
    const auto& img = *elementsNamed(document, "img").front();
    // The whole struct is compared, so a change in one field shows up here. The id is the node's
    // id behind "image-", the size values stay strings as written ("100px" is not turned into a
    // number), and the uppercase SRC is found like src.
    EXPECT_EQ(images.front(), (ImageOccurrence{
                                  "image-" + std::string(img.id),
                                  resource("/a.png", "https://example.com/a.png"),
                                  nullopt,
                                  {},
                                  text("A cat"),
                                  nullopt,
                                  "100px",
                                  "50",
                                  "lazy",
                                  ownedAttributes(img.attributes),
                                  EvidenceReference::dom(std::string(img.id), img.childPath),
                              }));
    // In the JSON an absent optional leaves its key out, while an empty candidate list is still
    // written as []. The alt state becomes an object keyed by the state's name, with the text
    // under "_0".
    auto json = encodeJSON(images.front());
    EXPECT_EQ(json["alt"], JSON::parse(R"({"text": {"_0": "A cat"}})"));
    EXPECT_FALSE(json.contains("inlineSVG"));
    EXPECT_FALSE(json.contains("caption"));
    EXPECT_EQ(json["candidates"], JSON::array());
}

TEST(ImageExtractor, ResolvesTheSourceAsAResource) {
    struct Case {
        std::string element;
        std::optional<ResolvedReference> source;
    };
    // The original keeps the attribute as written, even where the URL is cleaned: " b.png" with
    // its newline resolves to /dir/b.png. An absent src gives no reference at all, whereas an
    // empty one gives the page. A script or invalid reference is still reported, but without a
    // URL; a data reference keeps its URL.
    const std::vector<Case> rows = {
        {"<img>", nullopt},
        {"<img src=\"https://cdn.example.org/x.png\">",
         resource("https://cdn.example.org/x.png", "https://cdn.example.org/x.png")},
        {"<img src=\"\">", resource("", "https://example.com/dir/page")},
        {"<img src=\" b.png\n\">", resource(" b.png\n", "https://example.com/dir/b.png")},
        {"<img src=\"javascript:x\">", ResolvedReference{"javascript:x", nullopt, Kind::scriptAction}},
        {"<img src=\"data:image/png;base64,AA\">",
         ResolvedReference{"data:image/png;base64,AA", "data:image/png;base64,AA", Kind::nonHTTPAction}},
        {"<img src=\"https:///x.png\">", ResolvedReference{"https:///x.png", nullopt, Kind::invalid}},
    };
    // All rows run in one test, so the trace adds the row's markup to a failure message.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        EXPECT_EQ(imageOf(row.element).source, row.source);
    }
}

TEST(ImageExtractor, ReadsOnlyTheAltAttributeOfAnImg) {
    struct Case {
        std::string element;
        AlternativeText alt;
    };
    // Text is taken over untouched, outer spaces included. Neither role, aria-label, title nor
    // aria-hidden has a say for an img, unlike for the inline SVG below.
    const std::vector<Case> rows = {
        {"<img src=a.png>", missing()},
        {"<img src=a.png alt>", empty()},
        {"<img src=a.png alt=\"\">", empty()},
        {"<img src=a.png alt=\" \">", text(" ")},
        {"<img src=a.png ALT=\"  A cat \">", text("  A cat ")},
        {"<img src=a.png role=presentation>", missing()},
        {"<img src=a.png aria-label=\"Cat\" title=\"Cat\">", missing()},
        {"<img src=a.png alt=\"\" aria-hidden=true>", empty()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        EXPECT_EQ(imageOf(row.element).alt, row.alt);
    }
}

TEST(ImageExtractor, LabelsInlineSVG) {
    // The labels hold the edge cases of id lookup: "a" occurs twice and the first one wins, "b"
    // has nested markup and loose spaces, and "e" is empty. "A" finds nothing, since ids are
    // matched by case.
    const std::string labels =
        "<span id=a>Alpha</span><span id=b> Beta <b>two</b> </span><span id=e></span><span id=a>Second</span>";
    struct Case {
        std::string element;
        AlternativeText alt;
    };
    // The rows fix an order of precedence. A true aria-hidden, in any case but not with spaces
    // around it, gives empty. Next aria-label decides, then aria-labelledby, then the first title
    // that is a direct child. A label attribute that is present but comes out blank does not fall
    // through: aria-label="" beside a title Chart gives missing. For aria-labelledby="a e a" the
    // empty e is left out and a counts twice, giving "Alpha Alpha".
    const std::vector<Case> rows = {
        {"<svg></svg>", missing()},
        {"<svg><title>Chart</title></svg>", text("Chart")},
        {"<svg><title>\n  Sales  by month </title></svg>", text("Sales by month")},
        {"<svg><title>  </title></svg>", missing()},
        {"<svg><g><title>Nested</title></g></svg>", missing()},
        {"<svg><desc>d</desc><title>First</title><title>Second</title></svg>", text("First")},
        {"<svg aria-hidden=\"TRUE\"><title>Chart</title></svg>", empty()},
        {"<svg aria-hidden=\"false\"><title>Chart</title></svg>", text("Chart")},
        {"<svg aria-hidden=\" true\" aria-label=L></svg>", text("L")},
        {"<svg aria-label=\"\"><title>Chart</title></svg>", missing()},
        {"<svg aria-label=\" Pie \" aria-labelledby=a><title>Chart</title></svg>", text("Pie")},
        {"<svg aria-label=\"\n      Name\n   \"></svg>", text("Name")},
        {"<svg aria-label=\" \t\n\"><title>Chart</title></svg>", missing()},
        {"<svg aria-labelledby=\"a b\"><title>Chart</title></svg>", text("Alpha Beta two")},
        {"<svg aria-labelledby=\"a e a\"></svg>", text("Alpha Alpha")},
        {"<svg aria-labelledby=\"nope\"><title>Chart</title></svg>", missing()},
        {"<svg aria-labelledby=\"e\"></svg>", missing()},
        {"<svg aria-labelledby=\"A\"></svg>", missing()},
        {"<svg role=img><title>Chart</title></svg>", text("Chart")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        // The labels contain neither img nor svg, so putting them in front still leaves exactly
        // one image for imageOf.
        EXPECT_EQ(imageOf(labels + row.element).alt, row.alt);
    }
}

TEST(ImageExtractor, ReportsOnlyOutermostSVGWithItsMarkup) {
    auto document = parse("<svg width=10 height=\"2em\" loading=lazy><svg><circle r=1></circle></svg></svg>"
                          "<p><svg></svg></p>");
    auto images = ImageExtractor{}.extract(document);
    auto svgs = elementsNamed(document, "svg");
    // The document has three svg elements but two images: svgs[1] lies inside svgs[0] and is part
    // of its markup. That is why images[1] is paired with svgs[2].
    ASSERT_EQ(svgs.size(), 3u);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].id, "image-" + std::string(svgs[0]->id));
    EXPECT_EQ(images[1].id, "image-" + std::string(svgs[2]->id));
    // Without this check the comparison below would also pass if both sides were absent.
    ASSERT_TRUE(svgs[0]->serializedSVG);
    EXPECT_EQ(images[0].inlineSVG, svgs[0]->serializedSVG);
    EXPECT_EQ(images[0].source, nullopt);
    EXPECT_TRUE(images[0].candidates.empty());
    EXPECT_EQ(images[0].width, "10");
    EXPECT_EQ(images[0].height, "2em");
    // loading is not read for an inline SVG, though the attribute is written in the markup. It
    // survives in the attributes list compared on the next line.
    EXPECT_EQ(images[0].loading, nullopt);
    EXPECT_EQ(images[0].attributes, ownedAttributes(svgs[0]->attributes));
    EXPECT_EQ(images[0].evidence, svgs[0]->evidence());
}

TEST(ImageExtractor, IgnoresTemplateContent) {
    // The template holds an img, an svg and a picture, so a walk that went into it would report
    // more than the one image after it.
    auto images = imagesOf("<template><img src=a.png><svg></svg><picture><img></picture></template><img src=b.png>");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images.front().source->original, "b.png");
    EXPECT_TRUE(imagesOf("").empty());
}

// Holds just the two fields that depend on where the srcset is cut; destinations are compared in
// full by a separate test.
struct SrcsetCandidate {
    std::string original;
    std::optional<std::string> descriptor;
};

// The value is put between double quotes, so a row must not contain one itself. Character
// references such as &#xA0; are decoded by the parser before the extractor sees the value. An
// empty result is valid here, because the img is reported even without candidates.
std::vector<SrcsetCandidate> srcsetOf(const std::string& srcset) {
    auto image = imageOf("<img srcset=\"" + srcset + "\">");
    std::vector<SrcsetCandidate> candidates;
    for (const auto& candidate : image.candidates) {
        EXPECT_EQ(candidate.destination.original, candidate.original);
        candidates.push_back({candidate.original, candidate.descriptor});
    }
    return candidates;
}

TEST(ImageExtractorSrcset, CutsCandidatesAtCommasOutsideParentheses) {
    struct Case {
        std::string srcset;
        std::vector<SrcsetCandidate> candidates;
    };
    // A URL runs to the next whitespace, so "a.jpg,b.jpg 2x" is one candidate, while commas at the
    // end of a URL close it: "a.jpg,,, b.jpg" gives two. The descriptor is the first word after
    // the URL, so "100w 2x" keeps "100w". Commas inside parentheses do not cut, hence "foo(1, 2)
    // bar" stays together and yields "foo(1,". An unclosed parenthesis takes in the rest of the
    // value, and surplus closing ones are ignored, so "1x)), b.jpg 2x" is still cut at its comma.
    const std::vector<Case> rows = {
        {"", {}},
        {" , ,, ", {}},
        {"a.jpg", {{"a.jpg", nullopt}}},
        {"a.jpg, b.jpg 2x", {{"a.jpg", nullopt}, {"b.jpg", "2x"}}},
        {"a.jpg,b.jpg 2x", {{"a.jpg,b.jpg", "2x"}}},
        {"a.jpg,,, b.jpg", {{"a.jpg", nullopt}, {"b.jpg", nullopt}}},
        {"a,b.jpg 1x", {{"a,b.jpg", "1x"}}},
        {"a.jpg ,b.jpg", {{"a.jpg", nullopt}, {"b.jpg", nullopt}}},
        {"  a.jpg 100w 2x , b.jpg 1.5x", {{"a.jpg", "100w"}, {"b.jpg", "1.5x"}}},
        {"a.jpg foo(1, 2) bar, b.jpg", {{"a.jpg", "foo(1,"}, {"b.jpg", nullopt}}},
        {"a.jpg (1, 2)x, b.jpg", {{"a.jpg", "(1,"}, {"b.jpg", nullopt}}},
        {"a.jpg 1x (, b.jpg 2x", {{"a.jpg", "1x"}}},
        {"a.jpg 1x)), b.jpg 2x", {{"a.jpg", "1x))"}, {"b.jpg", "2x"}}},
        {"a.jpg&#xA0;2x,&#x2003;b.jpg", {{"a.jpg", "2x"}, {"b.jpg", nullopt}}},
        {"a.jpg 1X, a.jpg 1X", {{"a.jpg", "1X"}, {"a.jpg", "1X"}}},
        {"a.jpg 1x,", {{"a.jpg", "1x"}}},
        {"caf\xC3\xA9.jpg 2x", {{"caf\xC3\xA9.jpg", "2x"}}},
        // Past ASCII the value is read scalar by scalar, and cut by the same rules.
        {"\xC3\xA9,b.jpg 1x", {{"\xC3\xA9,b.jpg", "1x"}}},
        {"\xC3\xA9.jpg,,, b.jpg", {{"\xC3\xA9.jpg", nullopt}, {"b.jpg", nullopt}}},
        {"\xC3\xA9.jpg foo(1, \xC3\xA9) bar, b.jpg", {{"\xC3\xA9.jpg", "foo(1,"}, {"b.jpg", nullopt}}},
        {"a.jpg 1x (, \xC3\xA9.jpg 2x", {{"a.jpg", "1x"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("srcset \"" + row.srcset + "\"");
        auto candidates = srcsetOf(row.srcset);
        // This must stop the test on a mismatch, because the loop below indexes both lists by one
        // counter.
        ASSERT_EQ(candidates.size(), row.candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_EQ(candidates[i].original, row.candidates[i].original) << i;
            EXPECT_EQ(candidates[i].descriptor, row.candidates[i].descriptor) << i;
        }
    }
}

TEST(ImageExtractorSrcset, ResolvesEachCandidateAsAResourceOfTheImg) {
    auto document = parse("<img srcset=\"a.jpg 1x, /b.jpg 2x, javascript:x\" sizes=\"50vw\">");
    auto images = ImageExtractor{}.extract(document);
    ASSERT_EQ(images.size(), 1u);
    const auto evidence = elementsNamed(document, "img").front()->evidence();
    // Candidates from an img carry no media or type, and their evidence is the img itself. A
    // script URL is not dropped: it stays in the list without a resolved URL.
    EXPECT_EQ(images.front().candidates,
              (std::vector<Candidate>{
                  {"a.jpg", resource("a.jpg", "https://example.com/dir/a.jpg"), "1x", nullopt, nullopt, evidence},
                  {"/b.jpg", resource("/b.jpg", "https://example.com/b.jpg"), "2x", nullopt, nullopt, evidence},
                  {"javascript:x", {"javascript:x", nullopt, Kind::scriptAction}, nullopt, nullopt, nullopt, evidence},
              }));
    EXPECT_EQ(images.front().source, nullopt);
    // The third candidate has neither a URL nor a descriptor, so both keys are missing from the
    // JSON.
    auto json = encodeJSON(images.front().candidates[2]);
    EXPECT_EQ(json["destination"], JSON::parse(R"({"original": "javascript:x", "kind": "scriptAction"})"));
    EXPECT_FALSE(json.contains("descriptor"));
}

TEST(ImageExtractorPicture, TakesSourceCandidatesBeforeTheImgsOwn) {
    auto document = parse(
        "<picture>"
        "<source srcset=\"a.webp 1x, b.webp 2x\" src=fallback.webp media=\"(min-width: 800px)\" type=image/webp>"
        "<img srcset=\"skipped.jpg\">"
        "<div><source src=c.jpg srcset=\"d.jpg 480w\"><source></div>"
        "<span><img id=target src=f.jpg srcset=\"e.jpg 100w\" sizes=\"100vw\"></span>"
        "</picture>");
    auto images = ImageExtractor{}.extract(document);
    ASSERT_EQ(images.size(), 2u);
    auto sources = elementsNamed(document, "source");
    auto imgs = elementsNamed(document, "img");
    ASSERT_EQ(sources.size(), 3u);
    const auto& target = images[1];
    EXPECT_EQ(target.source, resource("f.jpg", "https://example.com/dir/f.jpg"));
    // Sources are taken in document order at whatever depth below the picture, and within one
    // source the srcset comes before the src. The first source gives a.webp, b.webp and
    // fallback.webp, all with its media and type; the second gives d.jpg and c.jpg; the third has
    // no URL and adds nothing. The img's srcset adds e.jpg as the sixth. Its src, f.jpg, is the
    // image's source and not a candidate.
    EXPECT_EQ(target.candidates,
              (std::vector<Candidate>{
                  {"a.webp", resource("a.webp", "https://example.com/dir/a.webp"), "1x", "(min-width: 800px)",
                   "image/webp", sources[0]->evidence()},
                  {"b.webp", resource("b.webp", "https://example.com/dir/b.webp"), "2x", "(min-width: 800px)",
                   "image/webp", sources[0]->evidence()},
                  {"fallback.webp", resource("fallback.webp", "https://example.com/dir/fallback.webp"),
                   nullopt, "(min-width: 800px)", "image/webp", sources[0]->evidence()},
                  {"d.jpg", resource("d.jpg", "https://example.com/dir/d.jpg"), "480w", nullopt, nullopt,
                   sources[1]->evidence()},
                  {"c.jpg", resource("c.jpg", "https://example.com/dir/c.jpg"), nullopt, nullopt, nullopt,
                   sources[1]->evidence()},
                  {"e.jpg", resource("e.jpg", "https://example.com/dir/e.jpg"), "100w", nullopt, nullopt,
                   imgs[1]->evidence()},
              }));
    // The first img shares the picture's candidates, then has its own.
    ASSERT_EQ(images[0].candidates.size(), 6u);
    // This img stands before the second source in the markup and still receives c.jpg, so the
    // picture is read as a whole and not just up to the img. Five shared candidates fill indexes 0
    // to 4, which puts its own at 5.
    EXPECT_EQ(images[0].candidates[4], target.candidates[4]);
    EXPECT_EQ(images[0].candidates[5].original, "skipped.jpg");
    // A candidate without descriptor, media and type encodes with only its three fields.
    auto json = encodeJSON(target.candidates[4]);
    EXPECT_FALSE(json.contains("descriptor"));
    EXPECT_FALSE(json.contains("media"));
    EXPECT_FALSE(json.contains("type"));
}

// An img takes candidates from its closest picture and does not climb further. The inner img
// therefore lacks outer.jpg, and the img after the closing tag has just its own srcset.
TEST(ImageExtractorPicture, UsesTheNearestPictureOnly) {
    auto images = imagesOf(
        "<picture><source srcset=outer.jpg>"
        "<picture><source srcset=inner.jpg><img alt=inner></picture>"
        "<img alt=outer></picture><img alt=free srcset=own.jpg>");
    ASSERT_EQ(images.size(), 3u);
    const auto originals = [](const ImageOccurrence& image) {
        std::vector<std::string> texts;
        for (const auto& candidate : image.candidates) texts.push_back(candidate.original);
        return texts;
    };
    EXPECT_EQ(originals(images[0]), std::vector<std::string>{"inner.jpg"});
    // The outer picture's walk enters the nested picture but passes over its img.
    EXPECT_EQ(originals(images[1]), (std::vector<std::string>{"outer.jpg", "inner.jpg"}));
    EXPECT_EQ(originals(images[2]), std::vector<std::string>{"own.jpg"});
}

TEST(ImageExtractorCaption, TakesTheEnclosingFiguresFirstCaption) {
    struct Case {
        std::string markup;
        std::vector<std::optional<std::string>> captions;
    };
    // The nearest figure alone decides, and within it the first figcaption in document order,
    // which may sit deeper than a later one ("Deep" before "Second"). Captions of a nested figure
    // do not count for the outer one, and an inner figure without a caption does not borrow the
    // outer's. If the first caption is blank, there is none. Whitespace runs become one space. An
    // inline SVG gets a caption like an img does.
    const std::vector<Case> rows = {
        {"<img>", {nullopt}},
        {"<figure><img><figcaption>\n  A  quiet\n\tharbour <b>at</b> dawn </figcaption></figure>",
         {"A quiet harbour at dawn"}},
        {"<figure><figcaption> \n </figcaption><img></figure>", {nullopt}},
        {"<figure><div><figcaption>Deep</figcaption></div><div><img></div><figcaption>Second</figcaption></figure>",
         {"Deep"}},
        {"<figure><figcaption>Outer</figcaption><figure><img></figure><img></figure>", {nullopt, "Outer"}},
        {"<figure><figure><figcaption>Inner</figcaption></figure><img><figcaption>Outer</figcaption></figure>",
         {"Outer"}},
        {"<figure><figure><figcaption>Inner</figcaption><img></figure><img></figure>", {"Inner", nullopt}},
        {"<figure><svg><title>Chart</title></svg><figcaption>Sales</figcaption></figure>", {"Sales"}},
        {"<figure><template><figcaption>Hidden</figcaption></template><img></figure>", {nullopt}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markup);
        auto images = imagesOf(row.markup);
        // The counts must agree before the loop, since it uses the image index to read the
        // expected captions.
        ASSERT_EQ(images.size(), row.captions.size());
        for (std::size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].caption, row.captions[i]) << i;
    }
}

// `figures` figures, each with a caption of `captionLength` bytes shared by its two imgs, and a last img with
// one candidate: a caption costs its length plus the overhead once, and nothing else in the page is charged.
std::string figuresWithCaptions(std::size_t captionLength, std::size_t figures) {
    std::string markup;
    for (std::size_t i = 0; i < figures; ++i) {
        markup += "<figure><figcaption>" + std::string(captionLength, 'x') + "</figcaption><img><img></figure>";
    }
    // The last img stands outside all figures, so the list has 2 * figures + 1 entries. Its
    // candidate comes after all captions and shows whether anything of the budget is left.
    return markup + "<img srcset=after.jpg>";
}

// Counts images and not distinct captions: two imgs of one figure add two.
std::size_t captioned(const std::vector<ImageOccurrence>& images) {
    std::size_t count = 0;
    for (const auto& image : images) count += image.caption.has_value();
    return count;
}

TEST(ImageExtractorBudget, StopsCopyingOnceTheCopiedTextsReachTheBound) {
    constexpr std::size_t overhead = ImageExtractor::kCopiedTextOverheadBytes;
    // One caption may cost a 32nd of the bound, and the overhead is taken off to get its text
    // length. The assertion below guards against a remainder in the division: with one, 32
    // captions would end short of the bound and the expectations would no longer test the exact
    // edge.
    constexpr std::size_t exact = ImageExtractor::kMaximumCopiedBytes / 32 - overhead;
    static_assert(32 * (exact + overhead) == ImageExtractor::kMaximumCopiedBytes);

    // All 32 captions fit exactly. Each is charged once but seen on two imgs, hence 64.
    auto filled = imagesOf(figuresWithCaptions(exact, 32));
    EXPECT_EQ(captioned(filled), 64u);
    // Nothing is left for the last img's own candidate.
    EXPECT_TRUE(filled.back().candidates.empty());

    // With 33 figures there are 67 images. Index 64 is the first img of the last figure, whose
    // caption no longer fits.
    auto oneMoreCaption = imagesOf(figuresWithCaptions(exact, 33));
    EXPECT_EQ(captioned(oneMoreCaption), 64u);
    EXPECT_EQ(oneMoreCaption[64].caption, nullopt);

    // Now each caption costs one byte more, so 32 of them would exceed the bound by 32 bytes. The
    // first 31 fit and give 62 captioned imgs; the last is left out whole and not shortened.
    auto oneByteMore = imagesOf(figuresWithCaptions(exact + 1, 32));
    EXPECT_EQ(captioned(oneByteMore), 62u);
    // Every image is still reported.
    EXPECT_EQ(oneByteMore.size(), 65u);
}

TEST(ImageExtractorBudget, SaysWhenTextsWereCut) {
    // The same exact fill as in the test above: the captions use up the bound and the last img's
    // candidate is still to be copied, which makes the flag true. With captions of 1000 bytes the
    // page stays below the bound.
    constexpr std::size_t exact = ImageExtractor::kMaximumCopiedBytes / 32 - ImageExtractor::kCopiedTextOverheadBytes;
    const auto cut = [](const std::string& markup) {
        return ImageExtractor().extractWithBudget(StandardHTMLParser().parse(SourceCapture::fromHTML(markup),
                                                                             "https://example.com/"))
            .copyBudgetReached;
    };
    EXPECT_TRUE(cut(figuresWithCaptions(exact, 32)));
    EXPECT_FALSE(cut(figuresWithCaptions(1000, 32)));
}

TEST(ImageExtractor, ImagesOfOneFigureShareItsCaption) {
    auto images = imagesOf(figuresWithCaptions(1000, 1));
    ASSERT_EQ(images.size(), 3u);
    ASSERT_TRUE(images[0].caption && images[1].caption);
    // Compares addresses and not texts: both imgs must hold the same stored string. This sharing
    // is what lets a caption be charged once, however many images show it.
    EXPECT_EQ(images[0].caption->pointer(), images[1].caption->pointer());
}

TEST(ImageExtractorBudget, BoundsCandidatesSharedThroughOnePicture) {
    // Each img would receive every source's candidates; the copies stop at the bound instead of growing with the
    // square of the page.
    std::string markup = "<picture>";
    // Each source yields one candidate with a URL of 200 bytes, so without a bound the page would
    // need 2000 * 2000, or four million, candidate copies.
    for (int i = 0; i < 2000; ++i) markup += "<source srcset=\"" + std::string(200, 'a') + "\">";
    for (int i = 0; i < 2000; ++i) markup += "<img>";
    auto images = imagesOf(markup + "</picture>");
    ASSERT_EQ(images.size(), 2000u);
    std::size_t candidates = 0;
    for (const auto& image : images) candidates += image.candidates.size();
    // The first img still gets the full list, so the bound leaves room for one image's worth of
    // this page. The total below is checked only as less than the full product, which keeps the
    // test independent of the bound's exact size.
    EXPECT_EQ(images.front().candidates.size(), 2000u);
    EXPECT_LT(candidates, std::size_t{2000} * 2000);
    EXPECT_GT(candidates, std::size_t{0});
}

}  // namespace ImageExtractorTests
}  // namespace quiverbed
