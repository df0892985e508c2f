// A heading's words and the lines its links' addresses stand on, set as two texts: a screen reader reads a heading
// by its whole text, and would read the addresses inline.
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"
#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Content/HeadingLinkLines.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {
namespace HeadingLinkLinesTests {

using testing::AnalysedPage;

// Spans in order, next to each other, over the whole text.
bool spansCover(const StyledText& text) {
    std::size_t at = 0;
    for (const auto& span : text.spans) {
        if (span.start != at || span.end <= span.start) return false;
        at = span.end;
    }
    return at == text.text.size();
}

TEST(HeadingLinkLines, AHeadingsAddressesStandApartFromItsWords) {
    const AnalysedPage page(R"(<h2 id=one>Back <a href="/b">home</a></h2>)"
                            R"(<h2 id=two><a href="/c">Share</a> or <a href="https://other.example/d">print</a></h2>)"
                            R"(<h2 id=plain>No links here</h2>)"
                            R"(<p id=paragraph>See <a href="/e">the docs</a> now.</p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const struct {
        const char* block;
        std::optional<std::string> notes;  // none: the text stays whole
    } cases[] = {
        {"one", "(https://example.com/b) \u00b7 Internal link"},
        {"two", "(https://example.com/c) \u00b7 Internal link\n(https://other.example/d) \u00b7 External link"},
        {"plain", std::nullopt},
        // A paragraph's addresses stand inline, after each link's words.
        {"paragraph", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.block);
        const auto whole = *cache.renderedText(page.block(testCase.block), 0, 17);
        const auto lines = headingLinkLines(whole);
        EXPECT_TRUE(spansCover(lines.words));
        // The words read as they did; the addresses are no part of them.
        EXPECT_EQ(spokenWords(lines.words), spokenWords(whole));
        EXPECT_TRUE(spokenLinkNotes(lines.words).empty() || !testCase.notes);
        ASSERT_EQ(lines.notes.has_value(), testCase.notes.has_value());
        if (!lines.notes) {
            EXPECT_EQ(lines.words, whole);
            continue;
        }
        EXPECT_EQ(lines.notes->text, *testCase.notes);
        EXPECT_TRUE(spansCover(*lines.notes));
        EXPECT_EQ(lines.words.text + "\n" + lines.notes->text, whole.text);
    }
}

class HeadingLinkRowTest : public testing::ReportInAWindow {
protected:
    HeadingLinkRowTest()
        : ReportInAWindow("https://example.com/h", "<title>H</title><main><h2>Back <a href=/b>home</a></h2></main>",
                          1000, 700) {}
};

// The heading's row reads its words without the link's brackets, then its level and its link's address as the
// description; the line that shows the address is no stop of its own.
TEST_F(HeadingLinkRowTest, AHeadingReadsItsWordsAndTellsItsLinksAddressAsItsDescription) {
    ASSERT_TRUE(testing::waitUntilDrawn(window));
    auto& list = report->list();
    StyledTextLabel* heading = nullptr;
    std::vector<StyledTextLabel*> texts;
    for (std::size_t row = 0; row < list.rowCount() && !heading; ++row) {
        list.bringRowIntoView(row);
        const auto found = list.realisedRows().find(row);
        if (found == list.realisedRows().end()) continue;
        texts = testing::descendants<StyledTextLabel>(*found->second);
        for (auto* text : texts) {
            if (std::string(text->get_text()).starts_with("Back")) heading = text;
        }
    }
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(std::string(heading->get_text()).find("example.com"), std::string::npos) << heading->get_text();
    // The brackets stay on screen.
    EXPECT_EQ(std::string(heading->get_text()), "Back [home]");
    // A screen reader reads a heading that is a text by that text, brackets and all: the stop read as the heading
    // holds the text, and reads the words.
    Gtk::Widget* stop = heading;
    while (stop && gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(stop->gobj())) != GTK_ACCESSIBLE_ROLE_HEADING)
        stop = stop->get_parent();
    ASSERT_NE(stop, nullptr) << "no heading holds the text";
    EXPECT_FALSE(GTK_IS_LABEL(stop->gobj())) << "the heading is read by its text";
    EXPECT_EQ(Accessibility::nameOf(*stop), "Back home");
    EXPECT_EQ(Accessibility::descriptionOf(*stop), "Level 2. (https://example.com/b) \u00b7 Internal link");
    EXPECT_TRUE(stop->get_focusable());
    EXPECT_FALSE(heading->get_focusable()) << "the text is a second stop";
    ASSERT_EQ(texts.size(), 2u);
    auto* notes = texts.back();
    EXPECT_EQ(std::string(notes->get_text()), "(https://example.com/b) \u00b7 Internal link");
    EXPECT_FALSE(notes->get_focusable());
}

}  // namespace HeadingLinkLinesTests
}  // namespace quiverleaf
