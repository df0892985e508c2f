#include "Quiverleaf/Model/Report/Panes/LinkGroupContent.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace LinkGroupContentTests {

using quiverbed::LinkOccurrence;
using quiverbed::ResolvedReference;
using Classification = LinkOccurrence::Classification;
using Kind = ResolvedReference::Kind;

LinkOccurrence link(std::string id, std::string text, std::optional<ResolvedReference> destination,
                    Classification classification = Classification::sameOrigin) {
    LinkOccurrence value;
    value.id = std::move(id);
    value.text = std::move(text);
    value.destination = std::move(destination);
    value.classification = classification;
    return value;
}

ResolvedReference reference(std::string original, std::optional<std::string> url, Kind kind) {
    return {std::move(original), std::move(url), kind};
}

TEST(LinkGroupContent, InspectDestinationOnlyForAPageWithoutCredentials) {
    struct Case {
        const char* name;
        std::optional<ResolvedReference> destination;
        std::optional<std::string> inspectable;
    };
    const std::vector<Case> cases = {
        {"page of the site", reference("/about", "https://example.com/about", Kind::documentNavigation),
         "https://example.com/about"},
        {"no href", std::nullopt, std::nullopt},
        {"e-mail", reference("mailto:a@example.com", "mailto:a@example.com", Kind::nonHTTPAction), std::nullopt},
        {"telephone", reference("tel:+1", "tel:+1", Kind::nonHTTPAction), std::nullopt},
        {"script", reference("javascript:go()", std::nullopt, Kind::scriptAction), std::nullopt},
        {"resource", reference("/file.pdf", "https://example.com/file.pdf", Kind::resource), std::nullopt},
        {"invalid", reference("http://", std::nullopt, Kind::invalid), std::nullopt},
        {"navigation without a URL", reference("x", std::nullopt, Kind::documentNavigation), std::nullopt},
        {"user name", reference("u", "https://user@example.com/", Kind::documentNavigation), std::nullopt},
        {"user and password", reference("u", "https://user:secret@example.com/", Kind::documentNavigation),
         std::nullopt},
    };
    for (const auto& entry : cases) {
        const auto occurrence = link("n1", "Label", entry.destination);
        EXPECT_EQ(LinkGroupContent::make({&occurrence}, nullptr).inspectableDestination, entry.inspectable)
            << entry.name;
    }
}

TEST(LinkGroupContent, BadgesFollowTheFirstOccurrence) {
    auto first = link("n1", "Docs", reference("https://other.org/", "https://other.org/", Kind::documentNavigation),
                      Classification::external);
    first.relationTokens = {"nofollow", "noopener"};
    first.isExplicitDownload = true;
    auto second = link("n2", "Docs again", first.destination, Classification::sameOrigin);
    const auto content = LinkGroupContent::make({&first, &second}, nullptr);
    EXPECT_EQ(content.badges, (std::vector<std::string>{"External link", "nofollow", "noopener", "Download"}));
    EXPECT_EQ(content.markdownLabel, "[Docs](https://other.org/)");
    EXPECT_EQ(content.firstLinkID, "n1");

    const auto plain = link("n3", "Home", reference("/", "https://example.com/", Kind::documentNavigation));
    EXPECT_EQ(LinkGroupContent::make({&plain}, nullptr).badges, (std::vector<std::string>{"Internal link"}));
}

TEST(LinkGroupContent, OccurrencesAreListedOnlyForTwoOrMore) {
    const auto destination = reference("/a", "https://example.com/a", Kind::documentNavigation);
    auto one = link("n1", "One", destination);
    auto two = link("n2", "Two", destination);
    two.relationTokens = {"nofollow"};
    auto three = link("n3", "Three", destination);

    const auto single = LinkGroupContent::make({&one}, nullptr);
    EXPECT_FALSE(single.occurrenceCount);
    EXPECT_TRUE(single.occurrences.empty());

    const auto content = LinkGroupContent::make({&one, &two, &three}, nullptr);
    EXPECT_EQ(content.occurrenceCount, 3);
    EXPECT_EQ(content.occurrences,
              (std::vector<LinkOccurrenceLine>{
                  {"n1", "[One](https://example.com/a)", "Internal link", "One", "https://example.com/a"},
                  {"n2", "[Two](https://example.com/a)", "Internal link · rel: nofollow", "Two",
                   "https://example.com/a"},
                  {"n3", "[Three](https://example.com/a)", "Internal link", "Three", "https://example.com/a"},
              }));
}

// A link reads in its own direction: in right-to-left text its label keeps the destination, an address, in one
// left-to-right piece.
TEST(LinkGroupContent, ALinkReadsInItsOwnDirection) {
    const auto destination = reference("/a/", "https://example.com/a/", Kind::documentNavigation);
    const auto arabic = link("n1", "عن الموقع", destination);
    const auto english = link("n2", "About", destination);
    const auto content = LinkGroupContent::make({&arabic, &english}, nullptr);
    EXPECT_EQ(content.direction, TextDirection::rightToLeft);
    EXPECT_EQ(content.markdownLabel, "[عن الموقع](\u2066https://example.com/a/\u2069)");
    EXPECT_EQ(content.spokenDestination, "https://example.com/a/");
    ASSERT_EQ(content.occurrences.size(), 2u);
    EXPECT_EQ(content.occurrences[0].direction, TextDirection::rightToLeft);
    EXPECT_EQ(content.occurrences[0].markdownLabel, content.markdownLabel);
    EXPECT_EQ(content.occurrences[1].direction, TextDirection::leftToRight);
    EXPECT_EQ(content.occurrences[1].markdownLabel, "[About](https://example.com/a/)");
}

}  // namespace LinkGroupContentTests
}  // namespace quiverleaf
