/*
 * Lays out a short and a long label row in one card, in a real window, and checks from their
 * allocated sizes that the label column keeps a fixed width while long text wraps.
 */
#include "Quiverleaf/Views/Report/Panes/LabelValueRow.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/PaneCard.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"

namespace quiverleaf {
namespace LabelValueRowTests {

using testing::saveScreenshot;
using testing::waitUntilDrawn;

// The label sits in its column, the first child of the row.
Gtk::Widget* labelColumn(Gtk::Widget& row) { return row.get_first_child(); }

TEST(LabelValueRow, LongLabelWrapsInItsColumnWhileTheValueTakesTheRest) {
    Gtk::Window window;
    // The -1 leaves the height unset, so the content's natural height decides it.
    window.set_default_size(420, -1);
    TitledCard card("Response");
    auto* shortRow = Gtk::make_managed<LabelValueRow>("Status", "200");
    auto* longRow = Gtk::make_managed<LabelValueRow>(
        "A label far longer than its column could ever hold", "text/html; charset=utf-8");
    card.append(*shortRow);
    card.append(*longRow);
    // No expectation reads the badge or the header below; they only appear in the saved picture.
    card.append(*Gtk::make_managed<MarkupBadge>("12 internal links"));
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    content->append(*Gtk::make_managed<PaneHeader>("Access", "How crawlers reached this page."));
    content->append(card);
    window.set_child(*content);
    window.present();
    // Widgets have no allocated size before layout, so the widths and heights read below would be
    // 0.
    ASSERT_TRUE(waitUntilDrawn(window));
    // Saved before the checks, so a failing layout still leaves its picture.
    saveScreenshot(window, "label-value-rows");

    // Both label columns are exactly as wide, so the values line up; the long label wraps onto more lines.
    auto* shortLabel = labelColumn(*shortRow);
    auto* longLabel = labelColumn(*longRow);
    ASSERT_NE(shortLabel, nullptr);
    ASSERT_NE(longLabel, nullptr);
    EXPECT_EQ(shortLabel->get_width(), 104);
    EXPECT_EQ(longLabel->get_width(), 104);
    // If the short label is 17 high, the long one must exceed 34, so two such lines are not
    // enough.
    EXPECT_GT(longLabel->get_height(), 2 * shortLabel->get_height());
    // The value follows its label as next sibling; 3 and 24 characters must get equal width.
    EXPECT_EQ(shortLabel->get_next_sibling()->get_width(), longLabel->get_next_sibling()->get_width());
    window.close();
}

}  // namespace LabelValueRowTests
} // namespace quiverleaf
