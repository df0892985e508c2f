/*
 * Pins how runs of text that hold links become the parts a reader sees: the words, brackets around
 * a link, its address and its kind. Small builders make the input links and runs and the expected
 * parts, and the table compares whole part lists, so order, styles and link ids all count. The
 * tests after it call the label, annotation and destination functions directly on hand-made links,
 * to fix which text is used when a field is missing or empty.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"

namespace quiverleaf {
namespace ReaderLinkPresentationTests {

using namespace quiverbed;
using Style = InlineRun::Style;
using Classification = LinkOccurrence::Classification;

// Without a url the destination stays unset, which differs from one that is set but unresolved;
// DestinationTexts needs both. With a url, the same text serves as the written and the resolved
// address.
LinkOccurrence link(std::string id, std::optional<std::string> url, Classification classification = Classification::sameOrigin) {
    LinkOccurrence result;
    result.id = std::move(id);
    result.classification = classification;
    if (url) result.destination = ResolvedReference{*url, *url, ResolvedReference::Kind::documentNavigation};
    return result;
}

InlineRun run(std::string text, std::vector<Style> styles = {}) {
    return InlineRun{std::move(text), std::move(styles), EvidenceReference::document(), {}};
}
InlineRun linked(std::string text, std::string id, std::vector<Style> more = {}) {
    // The link style goes in front of the others, since the expected style lists are compared in
    // order: linked text with Strong gives Link, then Strong.
    more.insert(more.begin(), Style{Style::Link{std::move(id)}});
    return run(std::move(text), std::move(more));
}

ReaderLinkPart plain(std::string text) { return {std::move(text), {}, false, std::nullopt}; }
ReaderLinkPart inLink(std::string text, std::string id, std::vector<Style> styles = {}) {
    return {std::move(text), std::move(styles), false, std::move(id)};
}
// The id is optional because the address carries it, while a kind label in a part of its own does
// not.
ReaderLinkPart note(std::string text, std::optional<std::string> id) { return {std::move(text), {}, true, std::move(id)}; }

const Style kA1{Style::Link{"a1"}};
const Style kA2{Style::Link{"a2"}};

struct PartsCase {
    const char* name;
    std::vector<InlineRun> runs;
    bool combined;
    std::vector<ReaderLinkPart> expected;
};

class LinkParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(LinkParts, Parts) {
    const auto& c = GetParam();
    // Only a1 and a2 are known here; a case that uses another id, such as a9, tests a link that
    // can't be found.
    const std::vector<LinkOccurrence> links = {link("a1", "https://example.com/one"),
                                               link("a2", "https://other.example/", Classification::external)};
    EXPECT_EQ(ReaderLinkPresentation::parts(c.runs, links, c.combined), c.expected);
}

// In spacesMoveOutOfTheBrackets the two a1 runs share one pair of brackets; the space before Read
// comes out ahead of the opening bracket and the one after more goes behind the kind label.
// Touching links get a space part between them, as A and B do. A link of three spaces gives them
// all up and keeps brackets around an empty part. With combined set, the notes wait until the text
// has ended, then follow on a line each, address and kind in one part.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkParts,
    ::testing::Values(
        PartsCase{"unknownLinkKeepsItsStyles",
                  {linked("x", "a9", {Style{Style::Strong{}}})},
                  false,
                  {{"x", {Style{Style::Link{"a9"}}, Style{Style::Strong{}}}, false, std::nullopt}}},
        PartsCase{"spacesMoveOutOfTheBrackets",
                  {linked(" Read", "a1"), linked("more ", "a1", {Style{Style::Strong{}}})},
                  false,
                  {plain(" "), inLink("[", "a1"), inLink("Read", "a1", {kA1}),
                   inLink("more", "a1", {kA1, Style{Style::Strong{}}}), inLink("]", "a1"),
                   note("(https://example.com/one)", "a1"), note(" \u00b7 Internal link", std::nullopt), plain(" ")}},
        PartsCase{"adjacentLinksGetASpace",
                  {linked("A", "a1"), linked("B", "a2")},
                  false,
                  {inLink("[", "a1"), inLink("A", "a1", {kA1}), inLink("]", "a1"),
                   note("(https://example.com/one)", "a1"), note(" \u00b7 Internal link", std::nullopt), plain(" "),
                   inLink("[", "a2"), inLink("B", "a2", {kA2}), inLink("]", "a2"),
                   note("(https://other.example/)", "a2"), note(" \u00b7 External link", std::nullopt)}},
        PartsCase{"linkOfSpacesOnly",
                  {linked("   ", "a1")},
                  false,
                  {plain("   "), inLink("[", "a1"), inLink("", "a1", {kA1}), inLink("]", "a1"),
                   note("(https://example.com/one)", "a1"), note(" \u00b7 Internal link", std::nullopt)}},
        PartsCase{"combinedAnnotationsFollowTheText",
                  {run("Intro "), linked("Docs", "a1"), run(" and "), linked("API", "a2")},
                  true,
                  {plain("Intro "), inLink("[", "a1"), inLink("Docs", "a1", {kA1}), inLink("]", "a1"), plain(" and "),
                   inLink("[", "a2"), inLink("API", "a2", {kA2}), inLink("]", "a2"), plain("\n"),
                   note("(https://example.com/one) \u00b7 Internal link", "a1"), plain("\n"),
                   note("(https://other.example/) \u00b7 External link", "a2")}},
        PartsCase{"noRuns", {}, false, {}},
        PartsCase{"noLinks",
                  {run("a", {Style{Style::Emphasis{}}}), run("b")},
                  false,
                  {{"a", {Style{Style::Emphasis{}}}, false, std::nullopt}, plain("b")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderLinkPresentation, EmptyMapLeavesEveryRunPlain) {
    // With no links to look up, a1 is unknown, so its run keeps the Link style but gets neither
    // brackets nor notes.
    const std::vector<InlineRun> runs = {linked("x", "a1")};
    EXPECT_EQ(ReaderLinkPresentation::parts(runs, ReaderLinkPresentation::LinksByID{}, false),
              (std::vector<ReaderLinkPart>{{"x", {kA1}, false, std::nullopt}}));
}

TEST(ReaderLinkPresentation, KindLabels) {
    // The loop checks only the kinds listed here, so a new classification needs its own row.
    const std::vector<std::pair<Classification, std::string>> labels = {
        {Classification::sameOrigin, "Internal link"},       {Classification::relatedSubdomain, "Related subdomain"},
        {Classification::external, "External link"},         {Classification::samePageFragment, "On this page"},
        {Classification::mail, "Email"},                     {Classification::telephone, "Telephone"},
        {Classification::otherAction, "Other action"},       {Classification::invalid, "Invalid destination"},
        {Classification::scriptAction, "Script action \u00b7 not executed"},
    };
    for (const auto& [classification, label] : labels) {
        EXPECT_EQ(ReaderLinkPresentation::kindLabel(classification), label);
    }
}

TEST(ReaderLinkPresentation, Annotations) {
    auto everything = link("a", "https://other.example/", Classification::external);
    everything.relationTokens = {"nofollow", "noopener"};
    everything.isExplicitDownload = true;
    auto download = link("b", "https://example.com/f.pdf");
    download.isExplicitDownload = true;
    EXPECT_EQ(ReaderLinkPresentation::annotation(everything),
              "External link \u00b7 rel: nofollow noopener \u00b7 Download");
    EXPECT_EQ(ReaderLinkPresentation::annotation(download), "Internal link \u00b7 Download");
    EXPECT_EQ(ReaderLinkPresentation::annotation(link("c", std::nullopt)), "Internal link");
}

TEST(ReaderLinkPresentation, DestinationTexts) {
    auto unresolved = link("b", std::nullopt, Classification::invalid);
    // The written text is kept although nothing was resolved from it, and it is what gets shown.
    // Once it is empty too, the result is the same as for a link without a destination.
    unresolved.destination = ResolvedReference{"http://", std::nullopt, ResolvedReference::Kind::invalid};
    auto emptyHref = unresolved;
    emptyHref.destination->original = "";
    EXPECT_EQ(ReaderLinkPresentation::destinationText(link("a", "https://example.com/x")), "https://example.com/x");
    EXPECT_EQ(ReaderLinkPresentation::destinationText(unresolved), "http://");
    EXPECT_EQ(ReaderLinkPresentation::destinationText(emptyHref), "No href attribute");
    EXPECT_EQ(ReaderLinkPresentation::destinationText(link("c", std::nullopt)), "No href attribute");
}

TEST(ReaderLinkPresentation, AnchorAndMarkdownLabels) {
    auto text = link("a", "https://example.com/x");
    // Runs of white space, the no-break space among them, shrink to one space and the ends are
    // trimmed.
    text.text = "  Read\n\tthe\u00a0 docs ";
    auto image = link("b", std::nullopt);
    // White space alone counts as no text, so the label comes from the image descriptions, where
    // the empty one is passed over.
    image.text = " \n ";
    image.imageAltDescriptions = {"", "Logo"};
    auto titled = link("c", std::nullopt);
    // Names are matched in their exact case, so the upper-case one is ignored; the empty
    // aria-label then gives way to the title.
    titled.attributes = {{"ARIA-LABEL", "ignored"}, {"aria-label", ""}, {"title", "Home page"}};
    const auto nothing = link("d", std::nullopt);
    EXPECT_EQ(ReaderLinkPresentation::anchorLabel(text), "Read the docs");
    EXPECT_EQ(ReaderLinkPresentation::anchorLabel(image), "Image alt: Logo");
    EXPECT_EQ(ReaderLinkPresentation::anchorLabel(titled), "Markup label: Home page");
    EXPECT_EQ(ReaderLinkPresentation::anchorLabel(nothing), "No extracted anchor label");
    EXPECT_EQ(ReaderLinkPresentation::markdownLabel(text), "[Read the docs](https://example.com/x)");
    // Both halves use the same fallback words as the single functions, so a link without text or
    // address still gives a label and a target.
    EXPECT_EQ(ReaderLinkPresentation::markdownLabel(image), "[Image alt: Logo](No href attribute)");
}

}  // namespace ReaderLinkPresentationTests
}  // namespace quiverleaf
