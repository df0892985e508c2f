#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"
#include "Quiverleaf/Model/Images/PassiveSVGValues.h"

#include <clocale>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace PassiveSVGValidatorTests {

using Case = ImageResourceError::Case;
using Validator = PassiveSVGValidator;

// The outcome of one preparation: the output, or the case it failed with.
struct Outcome {
    std::optional<Validator::Prepared> prepared;
    std::optional<Case> failure;
};

Outcome prepare(std::string_view svg, int bound = 512) {
    try {
        return {Validator::prepare(svg, bound), std::nullopt};
    } catch (const ImageResourceError& error) {
        return {std::nullopt, error.errorCase()};
    }
}

std::string svg(const std::string& inner, const std::string& rootAttributes = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + rootAttributes + ">" + inner + "</svg>";
}

std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

std::string nested(int depth) { return repeated("<g>", depth) + repeated("</g>", depth); }

struct Row {
    const char* name;
    std::string document;
    std::optional<Case> failure;  // nothing: accepted
};

void expectRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        auto outcome = prepare(row.document);
        EXPECT_EQ(outcome.failure, row.failure) << row.name;
    }
}

TEST(PassiveSVGValidatorTest, InputGateAndDocumentType) {
    std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>";
    std::string tail = "</desc></svg>";
    std::string exact = head + std::string(Validator::kMaximumInputBytes - head.size() - tail.size(), 'a') + tail;
    expectRows({
        {"exactly 512 KiB", exact, std::nullopt},
        {"one byte more", head + "a" + exact.substr(head.size()), Case::unsafeSVG},
        {"not UTF-8", svg("<desc>\xff</desc>"), Case::unsafeSVG},
        {"entity declaration", svg("<!-- <!entity x 'y'> -->"), Case::unsafeSVG},
        {"plain doctype", "<!DOCTYPE svg>" + svg(""), std::nullopt},
        {"public doctype",
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" +
             svg(""),
         std::nullopt},
        {"system doctype, any case", "<!doctype SVG system 'x.dtd' >" + svg(""), std::nullopt},
        {"quoted brackets do not count", "<!DOCTYPE svg SYSTEM \"[>]\">" + svg(""), std::nullopt},
        {"internal subset", "<!DOCTYPE svg [ ]>" + svg(""), Case::unsafeSVG},
        {"unterminated", "<!DOCTYPE svg " + svg(""), Case::unsafeSVG},
        {"unterminated quote", "<!DOCTYPE svg SYSTEM \"x>" + svg(""), Case::unsafeSVG},
        {"html doctype", "<!DOCTYPE html>" + svg(""), Case::unsafeSVG},
        {"no blank before the name", "<!DOCTYPEsvg>" + svg(""), Case::unsafeSVG},
        {"public without system literal", "<!DOCTYPE svg PUBLIC \"x\">" + svg(""), Case::unsafeSVG},
        {"two doctypes", "<!DOCTYPE svg><!DOCTYPE svg>" + svg(""), Case::unsafeSVG},
        {"processing instruction", "<?xml-stylesheet href=\"a.css\"?>" + svg(""), Case::unsafeSVG},
        {"xml declaration is not an instruction", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + svg(""),
         std::nullopt},
        {"undeclared entity", svg("<desc>&ext;</desc>"), Case::unsafeSVG},
        {"not well-formed", "<svg><g></svg>", Case::unsafeSVG},
        {"root is not svg", "<g xmlns=\"http://www.w3.org/2000/svg\"/>", Case::unsafeSVG},
        {"empty document", "", Case::unsafeSVG},
    });
}

TEST(PassiveSVGValidatorTest, ElementsAndNamespaces) {
    expectRows({
        {"capital names", "<SVG><LINEARGRADIENT id=\"g\"/></SVG>", std::nullopt},
        {"no namespace", "<svg><rect/></svg>", std::nullopt},
        {"prefixed svg namespace", "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:rect/></s:svg>", std::nullopt},
        {"script", svg("<script>alert(1)</script>"), Case::unsafeSVG},
        {"image", svg("<image href=\"#a\"/>"), Case::unsafeSVG},
        {"foreignObject", svg("<foreignObject><div xmlns=\"http://www.w3.org/1999/xhtml\"/></foreignObject>"),
         Case::unsafeSVG},
        {"a", svg("<a><rect/></a>"), Case::unsafeSVG},
        {"style element", svg("<style>rect{fill:red}</style>"), Case::unsafeSVG},
        {"filter", svg("<filter id=\"f\"/>"), Case::unsafeSVG},
        {"foreign namespace", svg("<x:rect xmlns:x=\"urn:other\"/>"), Case::unsafeSVG},
        {"html namespace root", "<svg xmlns=\"http://www.w3.org/1999/xhtml\"/>", Case::unsafeSVG},
        {"second root", "<svg/><svg/>", Case::unsafeSVG},
    });
    auto outcome = prepare("<SVG><LINEARGRADIENT id=\"g\"/></SVG>");
    ASSERT_TRUE(outcome.prepared);
    EXPECT_NE(outcome.prepared->data.find("<linearGradient id=\"g\"></linearGradient>"), std::string::npos);
    EXPECT_TRUE(outcome.prepared->data.starts_with("<svg "));
}

TEST(PassiveSVGValidatorTest, NestingElementAndUseBudgets) {
    auto elements = [](int count) { return svg(repeated("<rect/>", count - 1)); };
    auto uses = [](int count) { return svg("<rect id=\"r\"/>" + repeated("<use href=\"#r\"/>", count)); };
    expectRows({
        {"64 levels", svg(nested(63)), std::nullopt},
        {"65 levels", svg(nested(64)), Case::unsafeSVG},
        {"10,000 elements", elements(10'000), std::nullopt},
        {"10,001 elements", elements(10'001), Case::unsafeSVG},
        {"256 uses", uses(256), std::nullopt},
        {"257 uses", uses(257), Case::unsafeSVG},
    });
}

TEST(PassiveSVGValidatorTest, AttributesAndValues) {
    expectRows({
        {"onload", svg("", " onload=\"x()\""), Case::unsafeSVG},
        {"ONCLICK on a child", svg("<rect ONCLICK=\"x()\"/>"), Case::unsafeSVG},
        {"xml:base", svg("<g xml:base=\"#x\"/>"), Case::unsafeSVG},
        {"base", svg("<g base=\"x\"/>"), Case::unsafeSVG},
        {"class is dropped", svg("<rect class=\"big\"/>"), std::nullopt},
        {"class with @ is unsafe", svg("<rect class=\"a@b\"/>"), Case::unsafeSVG},
        {"local gradient fill", svg("<linearGradient id=\"g\"/><rect fill=\"url(#g)\"/>"), std::nullopt},
        {"URL( '#g' )", svg("<linearGradient id=\"g\"/><rect fill=\"URL( '#g' )\"/>"), std::nullopt},
        {"missing target", svg("<rect fill=\"url(#missing)\"/>"), Case::unsafeSVG},
        {"file reference", svg("<rect fill=\"url(file:x)\"/>"), Case::unsafeSVG},
        {"external reference", svg("<rect fill=\"url(https://example.com/#g)\"/>"), Case::unsafeSVG},
        {"data reference", svg("<rect mask=\"url(data:x)\"/>"), Case::unsafeSVG},
        {"javascript", svg("<rect role=\"JavaScript:x\"/>"), Case::unsafeSVG},
        {"css expression", svg("<rect fill=\"expression(x)\"/>"), Case::unsafeSVG},
        {"url inside a word", svg("<rect aria-label=\"Curly\"/>"), Case::unsafeSVG},
        {"url at an id's end", svg("<rect id=\"hurl\"/>"), Case::unsafeSVG},
        {"href on rect", svg("<rect id=\"a\"/><rect href=\"#a\"/>"), Case::unsafeSVG},
        {"use of a local id", svg("<rect id=\"a\"/><use href=\"#a\"/>"), std::nullopt},
        {"xlink:href use", svg("<rect id=\"a\"/><use xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#a\"/>"),
         std::nullopt},
        {"external use", svg("<use href=\"sprite.svg#a\"/>"), Case::unsafeSVG},
        {"blank in fragment", svg("<rect id=\"a\"/><use href=\"# a\"/>"), Case::unsafeSVG},
        {"bare hash", svg("<use href=\"#\"/>"), Case::unsafeSVG},
        {"parenthesis in fragment", svg("<rect id=\"a\"/><use href=\"#a(b)\"/>"), Case::unsafeSVG},
        {"empty id", svg("<rect id=\"\"/>"), Case::unsafeSVG},
        {"repeated id", svg("<rect id=\"a\"/><circle id=\"a\"/>"), Case::unsafeSVG},
    });
}

TEST(PassiveSVGValidatorTest, StyleAttributes) {
    expectRows({
        {"two declarations and a final semicolon", svg("<rect style=\"fill:red;stroke:blue;\"/>"), std::nullopt},
        {"empty declaration", svg("<rect style=\"fill:red;;stroke:blue\"/>"), std::nullopt},
        {"blank after the last semicolon", svg("<rect style=\"fill:red; \"/>"), Case::unsafeSVG},
        {"no value", svg("<rect style=\"fill:\"/>"), Case::unsafeSVG},
        {"no name", svg("<rect style=\":red\"/>"), Case::unsafeSVG},
        {"unlisted property", svg("<rect style=\"behavior:x\"/>"), Case::unsafeSVG},
        {"importance marker", svg("<rect style=\"fill:red !important\"/>"), Case::unsafeSVG},
        {"comment", svg("<rect style=\"fill:/**/red\"/>"), Case::unsafeSVG},
        {"custom property", svg("<rect style=\"fill:var(--x)\"/>"), Case::unsafeSVG},
        {"blank value", svg("<rect style=\"fill: \"/>"), std::nullopt},
    });
    auto blank = prepare(svg("<rect style=\"fill: \"/>"));
    ASSERT_TRUE(blank.prepared);
    EXPECT_NE(blank.prepared->data.find("<rect fill=\"\"></rect>"), std::string::npos);

    for (const char* rect : {"<rect style=\"fill:red\" fill=\"blue\"/>", "<rect fill=\"blue\" style=\"FILL : red\"/>"}) {
        auto outcome = prepare(svg(rect));
        ASSERT_TRUE(outcome.prepared) << rect;
        EXPECT_NE(outcome.prepared->data.find("<rect fill=\"red\"></rect>"), std::string::npos) << rect;
    }
}

TEST(PassiveSVGValidatorTest, UseAndReferenceRules) {
    auto chain = [](int length) {
        std::string defs;
        for (int i = 0; i < length; ++i) {
            defs += "<linearGradient id=\"g" + std::to_string(i) + "\"" +
                    (i + 1 < length ? " href=\"#g" + std::to_string(i + 1) + "\"" : std::string()) + "/>";
        }
        return svg("<defs>" + defs + "</defs><rect fill=\"url(#g0)\"/>");
    };
    expectRows({
        {"use of its ancestor", svg("<g id=\"a\"><use href=\"#a\"/></g>"), Case::unsafeSVG},
        {"use of a use", svg("<rect id=\"r\"/><use id=\"u\" href=\"#r\"/><use href=\"#u\"/>"), Case::unsafeSVG},
        {"use of a group with a use", svg("<rect id=\"r\"/><g id=\"g\"><use href=\"#r\"/></g><use href=\"#g\"/>"),
         Case::unsafeSVG},
        {"use without href", svg("<use/>"), Case::unsafeSVG},
        {"gradient naming itself", svg("<linearGradient id=\"g\" href=\"#g\"/>"), Case::unsafeSVG},
        {"gradients naming each other",
         svg("<linearGradient id=\"a\" href=\"#b\"/><linearGradient id=\"b\" href=\"#a\"/>"), Case::unsafeSVG},
        {"chain of 10", chain(10), std::nullopt},
        {"chain of 200", chain(200), Case::unsafeSVG},
        {"use expansion over budget",
         svg("<g id=\"big\">" + repeated("<rect/>", 999) + "</g>" + repeated("<use href=\"#big\"/>", 9)),
         Case::unsafeSVG},
        {"use expansion within budget",
         svg("<g id=\"big\">" + repeated("<rect/>", 999) + "</g>" + repeated("<use href=\"#big\"/>", 8)),
         std::nullopt},
    });

    // 100 rectangles filled from one gradient of 3 stops add 4 each to the reference total.
    std::string gradient = "<linearGradient id=\"g\">" + repeated("<stop/>", 3) + "</linearGradient>";
    auto references = [&](int rectangles, int filler) {
        return svg(gradient + repeated("<rect fill=\"url(#g)\"/>", rectangles) + repeated("<g/>", filler));
    };
    // Elements: the root, the gradient and its stops, the rectangles and the filler groups.
    const int filler = 10'000 - (1 + 4 + 100) - 400;
    EXPECT_FALSE(prepare(references(100, filler)).failure);
    EXPECT_EQ(prepare(references(100, filler + 1)).failure, Case::unsafeSVG);
}

TEST(PassiveSVGValidatorTest, OpacityMasksAndClipsAreNotCountedAsLayers) {
    // What they cost to draw is bounded by the image helper, so passive documents that use them many times
    // pass, as logos with dozens of half-transparent shapes do.
    auto chainedMasks = [](int length) {
        std::string defs = "<mask id=\"m0\"><rect width=\"4096\" height=\"4096\" fill=\"white\"/></mask>";
        for (int i = 1; i < length; ++i) {
            defs += "<mask id=\"m" + std::to_string(i) + "\"><g mask=\"url(#m" + std::to_string(i - 1) +
                    ")\"><rect width=\"4096\" height=\"4096\" fill=\"white\"/></g></mask>";
        }
        return svg("<defs>" + defs + "</defs><rect width=\"4096\" height=\"4096\" mask=\"url(#m" +
                   std::to_string(length - 1) + ")\"/>");
    };
    auto nestedOpacity = [](int levels) {
        return svg(repeated("<g opacity=\"0.99\">", levels) + "<rect width=\"4096\" height=\"4096\"/>" +
                   repeated("</g>", levels));
    };
    const std::string mask = "<mask id=\"m\"><rect width=\"9\" height=\"9\" fill=\"white\"/></mask>";
    const std::string clip = "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect/></clipPath>";
    expectRows({
        {"83 half-transparent shapes", svg(repeated("<path d=\"M0 0h9v9z\" fill-opacity=\".4\" opacity=\".7\"/>", 83)),
         std::nullopt},
        {"60 chained masks", chainedMasks(60), std::nullopt},
        {"60 nested half-transparent groups", nestedOpacity(60), std::nullopt},
        {"a mask used 50 times", svg(mask + repeated("<rect mask=\"url(#m)\"/>", 50)), std::nullopt},
        {"clips in the bounding box", svg(clip + repeated("<rect clip-path=\"url(#c)\"/>", 50)), std::nullopt},
        // The other rules still hold for the same shapes.
        {"a half-transparent shape with a handler", svg("<rect opacity=\".5\" onclick=\"x()\"/>"), Case::unsafeSVG},
        {"a mask of an external document", svg("<rect mask=\"url(other.svg#m)\"/>"), Case::unsafeSVG},
    });
}

TEST(PassiveSVGValidatorTest, ClipPathOnATransformedGroupMovesIntoAnInnerGroup) {
    auto outcome = prepare(svg("<clipPath id=\"c\"><rect/></clipPath>"
                               "<g transform=\"rotate(5)\" clip-path=\"url(#c)\"><circle/>x</g>",
                               " width=\"10\" height=\"10\""));
    ASSERT_TRUE(outcome.prepared);
    EXPECT_NE(outcome.prepared->data.find(
                  "<g transform=\"rotate(5)\"><g clip-path=\"url(#c)\"><circle></circle>x</g></g>"),
              std::string::npos)
        << outcome.prepared->data;
    // The inserted group pushes its contents one level deeper, and that depth counts.
    auto deep = [](int levels) {
        return svg("<clipPath id=\"c\"/>" + repeated("<g>", levels - 1) +
                   "<g transform=\"scale(2)\" clip-path=\"url(#c)\"><rect/></g>" + repeated("</g>", levels - 1));
    };
    EXPECT_FALSE(prepare(deep(61)).failure);
    EXPECT_EQ(prepare(deep(62)).failure, Case::unsafeSVG);
}

TEST(PassiveSVGValidatorTest, Sizing) {
    struct SizeRow {
        const char* name;
        std::string document;
        int bound;
        std::optional<std::pair<int, int>> pixels;
        std::optional<Case> failure;
    };
    const std::string sprite =
        "<defs><symbol id=\"i\" viewBox=\"0 0 24 24\"><path d=\"M0 0h24\"/></symbol></defs>";
    const SizeRow rows[] = {
        {"default size", svg(""), 512, std::pair(512, 256), std::nullopt},
        {"small icon grows to the bound", svg("", " width=\"16\" height=\"16\""), 512, std::pair(512, 512), std::nullopt},
        {"thin image", svg("", " width=\"1000\" height=\"3\""), 512, std::pair(512, 2), std::nullopt},
        {"percent width takes the viewBox", svg("", " width=\"50%\" viewBox=\"0 0 20 10\""), 40, std::pair(40, 20),
         std::nullopt},
        {"px suffix", svg("", " width=\"10px\" height=\"20\""), 40, std::pair(20, 40), std::nullopt},
        {"blank before px falls back", svg("", " width=\"10 px\" height=\"150\""), 300, std::pair(300, 150),
         std::nullopt},
        {"em falls back", svg("", " width=\"1em\" viewBox=\"0 0 30 10\""), 300, std::pair(300, 100), std::nullopt},
        {"hexadecimal", svg("", " width=\"0x10\" height=\"8\""), 16, std::pair(16, 8), std::nullopt},
        {"zero viewBox width", svg("", " viewBox=\"0 0 0 10\""), 512, std::nullopt, Case::unsupportedImage},
        {"three viewBox numbers", svg("", " viewBox=\"0 0 10\""), 512, std::nullopt, Case::unsupportedImage},
        {"area limit", svg("", " width=\"32768\" height=\"3051\""), 512, std::pair(512, 48), std::nullopt},
        {"over the area limit", svg("", " width=\"32768\" height=\"3052\""), 512, std::nullopt, Case::unsupportedImage},
        {"over the side limit", svg("", " width=\"32769\" height=\"1\""), 512, std::nullopt, Case::unsupportedImage},
        {"negative width", svg("", " width=\"-5\""), 512, std::nullopt, Case::unsupportedImage},
        {"infinite width", svg("", " width=\"inf\""), 512, std::nullopt, Case::unsupportedImage},
        {"bound below one", svg("", " width=\"10\" height=\"10\""), 0, std::pair(1, 1), std::nullopt},
        {"bound above 4096", svg("", " width=\"10\" height=\"5\""), 10'000, std::pair(4096, 2048), std::nullopt},
        {"sprite takes the symbol's viewBox", svg(sprite + "<use href=\"#i\"/>"), 48, std::pair(48, 48),
         std::nullopt},
        {"x on the use stops the inference", svg(sprite + "<use x=\"1\" href=\"#i\"/>"), 512, std::pair(512, 256),
         std::nullopt},
        {"a rect beside stops the inference", svg(sprite + "<use href=\"#i\"/><rect/>"), 512, std::pair(512, 256),
         std::nullopt},
        {"two uses stop the inference", svg(sprite + "<use href=\"#i\"/><use href=\"#i\"/>"), 512,
         std::pair(512, 256), std::nullopt},
        {"a use inside the symbol is unsafe",
         svg("<defs><symbol id=\"i\" viewBox=\"0 0 24 24\"><use href=\"#p\"/></symbol><path id=\"p\"/></defs>"
             "<use href=\"#i\"/>"),
         512, std::nullopt, Case::unsafeSVG},
    };
    for (const auto& row : rows) {
        auto outcome = prepare(row.document, row.bound);
        EXPECT_EQ(outcome.failure, row.failure) << row.name;
        if (row.pixels && outcome.prepared) {
            EXPECT_EQ(std::pair(outcome.prepared->width, outcome.prepared->height), *row.pixels) << row.name;
        }
    }
}

TEST(PassiveSVGValidatorTest, OutputIsSelfContainedAndOrdered) {
    auto outcome = prepare("<!-- note --><svg xmlns=\"http://www.w3.org/2000/svg\"><title>a &lt; &amp; &quot; '</title>"
                           "<![CDATA[<x>]]><rect/></svg>");
    ASSERT_TRUE(outcome.prepared);
    EXPECT_EQ(outcome.prepared->data,
              "<svg height=\"256\" viewBox=\"0 0 300.0 150.0\" width=\"512\" xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><title>a &lt; &amp; &quot; '</title>&lt;x&gt;"
              "<rect></rect></svg>");
}

TEST(PassiveSVGValidatorTest, NumbersIgnoreTheUserLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    EXPECT_EQ(passive_svg::parseLength("1.5"), 1.5);
    EXPECT_EQ(passive_svg::parseLength("1,5"), std::nullopt);
    auto outcome = prepare(svg("", " width=\"2.5\" height=\"1.25\""), 4);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(outcome.prepared);
    EXPECT_NE(outcome.prepared->data.find("viewBox=\"0 0 2.5 1.25\""), std::string::npos);
}

TEST(PassiveSVGValidatorTest, LengthsAndNumberLists) {
    struct LengthRow {
        std::optional<std::string_view> text;
        std::optional<double> expected;
    };
    const LengthRow lengths[] = {
        {std::nullopt, std::nullopt}, {"10", 10},      {" 10px ", 10},        {"+2.5e1", 25},
        {"-.5", -0.5},                {"0x1p4", 16},   {"10 px", std::nullopt}, {"1em", std::nullopt},
        {"50%", std::nullopt},        {"", std::nullopt}, {"--1", std::nullopt}, {"0x-1", std::nullopt},
        {"1e", std::nullopt},
    };
    for (const auto& row : lengths) {
        EXPECT_EQ(passive_svg::parseLength(row.text), row.expected) << row.text.value_or("(absent)");
    }
    EXPECT_EQ(passive_svg::parseNumberList("0, 0 ,24\n24"), (std::vector<double>{0, 0, 24, 24}));
    EXPECT_EQ(passive_svg::parseNumberList("0 0 a 1"), std::vector<double>{});
}

}  // namespace PassiveSVGValidatorTests
}  // namespace quiverleaf
