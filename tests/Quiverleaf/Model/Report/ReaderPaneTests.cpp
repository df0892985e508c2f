/*
 * Pins down the small value types behind the report's panes: the fixed texts and order of
 * ReaderPane, the equality of ReaderSelection, and the change signal of ReaderViewportSelection.
 * The pane tests go from pane to text and back again, so a changed raw value shows up in both
 * directions. The tests share no state.
 */
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Model/Reader/ReaderViewportSelection.h"

#include <gtest/gtest.h>

#include <vector>

namespace quiverleaf {
namespace ReaderPaneTests {

TEST(ReaderPane, PanesInReportOrderWithTheirTexts) {
    struct Row {
        ReaderPane pane;
        std::string_view rawValue;
        std::string_view titleKey;
        std::string_view systemImage;
    };
    // Only Content has a title that differs from its raw value, so this row would catch a mix-up
    // of rawValue and titleKey.
    const Row rows[] = {
        {ReaderPane::overview, "Overview", "Overview", "checklist"},
        {ReaderPane::content, "Content", "Website Content", "doc.richtext"},
        {ReaderPane::outline, "Outline", "Outline", "list.bullet.indent"},
        {ReaderPane::links, "Links", "Links", "link"},
        {ReaderPane::images, "Images", "Images", "photo"},
        {ReaderPane::schema, "Schema", "Schema", "curlybraces"},
        {ReaderPane::access, "Access", "Access", "checkmark.shield"},
        {ReaderPane::improvements, "What to improve", "What to improve", "wand.and.stars"},
    };
    // Stops the test when a pane is added without a row here; the loop below runs over
    // kAllReaderPanes and would otherwise read past the end of rows.
    ASSERT_EQ(std::size(rows), kAllReaderPanes.size());
    for (std::size_t i = 0; i < kAllReaderPanes.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(kAllReaderPanes[i], row.pane) << row.rawValue;
        EXPECT_EQ(rawValue(row.pane), row.rawValue);
        EXPECT_EQ(titleKey(row.pane), row.titleKey);
        EXPECT_EQ(systemImage(row.pane), row.systemImage);
        EXPECT_EQ(readerPaneFromRawValue(row.rawValue), row.pane);
        // Without translations the title is the English key.
        EXPECT_EQ(localizedTitle(row.pane), row.titleKey);
    }
}

TEST(ReaderPane, OnlyTheExactRawValuesNameAPane) {
    // Near misses: wrong case, the title of Content in place of its raw value, a leading space, an
    // enumerator's name and the empty text. Matching neither trims nor folds case.
    for (std::string_view text : {"content", "Website Content", "OVERVIEW", "What To Improve", " Links", "improvements", ""})
        EXPECT_EQ(readerPaneFromRawValue(text), std::nullopt) << text;
}

// The payload alone does not decide equality: Block "n4" and Link "n4" differ, as do Policy 2 and
// Finding 2, because the kind of selection counts too.
TEST(ReaderSelection, EqualOnlyWithTheSameCaseAndPayload) {
    using S = ReaderSelection;
    struct Case {
        const char* name;
        S left;
        S right;
        bool equal;
    };
    const Case cases[] = {
        {"same block id", {S::Block{"block-n4"}}, {S::Block{"block-n4"}}, true},
        {"other block id", {S::Block{"block-n4"}}, {S::Block{"block-n5"}}, false},
        {"block and link with one id", {S::Block{"n4"}}, {S::Link{"n4"}}, false},
        {"review and schema with one id", {S::Review{"x"}}, {S::Schema{"x"}}, false},
        {"same policy row", {S::Policy{2}}, {S::Policy{2}}, true},
        {"policy and finding with one number", {S::Policy{2}}, {S::Finding{2}}, false},
        {"metadata rows differ", {S::Metadata{0}}, {S::Metadata{1}}, false},
        {"image ids match", {S::Image{"img-1"}}, {S::Image{"img-1"}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.name;
}

// Setting links twice announces it twice, so listeners must cope with a value that has not
// changed. Clearing the pane is announced as well, with an empty optional.
TEST(ReaderViewportSelection, StartsAtOverviewAndAnnouncesEveryAssignment) {
    ReaderViewportSelection viewport;
    EXPECT_EQ(viewport.pane(), ReaderPane::overview);
    std::vector<std::optional<ReaderPane>> announced;
    viewport.signalPaneChanged().connect([&](std::optional<ReaderPane> pane) { announced.push_back(pane); });
    viewport.setPane(ReaderPane::links);
    viewport.setPane(ReaderPane::links);
    viewport.setPane(std::nullopt);
    EXPECT_EQ(viewport.pane(), std::nullopt);
    EXPECT_EQ(announced, (std::vector<std::optional<ReaderPane>>{ReaderPane::links, ReaderPane::links, std::nullopt}));
}

}  // namespace ReaderPaneTests
} // namespace quiverleaf
