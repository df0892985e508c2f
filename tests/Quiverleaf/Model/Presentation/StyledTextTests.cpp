#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/StyledText.h"

namespace quiverleaf {
namespace {

TEST(StyledText, EnterFollowsOnlyTheLinkTheCaretStandsIn) {
    const auto link = [](const char* url) {
        TextStyle style;
        style.colour = TextColourRole::accent;
        style.linkURL = url;
        return style;
    };
    TextStyle unlinked;  // a link without a destination: coloured, not clickable
    unlinked.colour = TextColourRole::accent;
    StyledText text;
    text.append("Read ", {});
    text.append("the guide", link("https://example.com/guide"));
    text.append(" or ", {});
    text.append("plain", unlinked);
    text.append(" then ", {});
    text.append("one", link("https://example.com/one"));
    text.append("two", link("https://example.com/two"));

    struct Case {
        std::size_t caret;
        std::optional<std::string> link;
    };
    const Case cases[] = {
        {0, std::nullopt},  // plain text, with links after it
        {4, std::nullopt},
        {5, "https://example.com/guide"},   // just before the link
        {9, "https://example.com/guide"},   // inside it
        {14, "https://example.com/guide"},  // just after it
        {15, std::nullopt},
        {18, std::nullopt},  // in the span that is only coloured
        {29, "https://example.com/one"},
        {32, "https://example.com/two"},  // between two links: the one after the caret
        {35, "https://example.com/two"},  // at the very end
        {99, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(text.linkAtCaret(c.caret), c.link) << "caret at " << c.caret;
}

}  // namespace
}  // namespace quiverleaf
