// A long paragraph as a screen reader hears it, Down after Down: every word once, none cut away.
#include <regex>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf::testing {
namespace LongTextHeardTests {

// Sentences enough for some 1,000 characters, the length of an encyclopedia's opening paragraph.
std::string sentences(const std::string& subject) {
    std::string text;
    for (int index = 1; index <= 14; ++index) {
        text += "The " + subject + " number " + std::to_string(index) + " holds a few words of its own here. ";
    }
    return text.substr(0, text.size() - 1);
}

// The same with a link in each sentence.
std::string linkedSentences() {
    std::string html;
    for (int index = 1; index <= 14; ++index) {
        html += "The river number " + std::to_string(index) + " runs past <a href=\"/town/" + std::to_string(index) +
                "\">a town</a> on its way. ";
    }
    return html;
}

std::string wordsOf(const std::string& html) { return std::regex_replace(html, std::regex("<[^>]*>|\\s+$"), ""); }

class LongTextHeard : public ReportInAWindow {
protected:
    LongTextHeard()
        : ReportInAWindow("https://example.com/valley",
                          "<title>Valley</title><main><h1>Valley</h1><p>" + sentences("valley") + "</p><p>" +
                              linkedSentences() + "</p><p>After.</p></main>",
                          900, 500) {}
};

TEST_F(LongTextHeard, DownReadsEveryWordOfALongParagraphOnceAndWhole) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto& list = report->list();
    std::optional<std::size_t> heading;
    for (std::size_t row = 0; row < list.rowCount() && !heading; ++row) {
        list.bringRowIntoView(row);
        const auto found = list.realisedRows().find(row);
        if (found != list.realisedRows().end() && list.rows()->kind(row) == "content" &&
            found->second->text().find("Valley") != std::string::npos)
            heading = row;
    }
    ASSERT_TRUE(heading);
    ASSERT_TRUE(list.focus().focusRow(*heading));

    // What each Down gives a screen reader to say, without the place it says last.
    const std::regex place(R"( ?Row \d+ of \d+\.?$)");
    std::vector<std::string> heard;
    for (int move = 0; move < 20; ++move) {
        ASSERT_TRUE(waitUntilSettled(window));
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
        auto* focus = window.get_focus();
        ASSERT_TRUE(focus);
        const auto name = std::regex_replace(Accessibility::spokenNameOf(*focus), place, "");
        if (name == "After.") break;
        heard.push_back(name);
    }
    std::string joined;
    for (const auto& name : heard) {
        EXPECT_EQ(name.find("\u2026"), std::string::npos) << "cut: " << name;
        joined += (joined.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(joined, sentences("valley") + " " + wordsOf(linkedSentences()));
}

}  // namespace LongTextHeardTests
}  // namespace quiverleaf::testing
