// The Schema and Access panes drawn for a rich page, their buttons, and how they follow the find text.
#include <gtest/gtest.h>
#include <gtkmm/expander.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Inspection/InspectionFixtures.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Inspection/AccessPane.h"
#include "Quiverleaf/Views/Inspection/SchemaPane.h"

namespace quiverleaf::testing {
namespace InspectionPanesTests {

constexpr const char* kPage = "https://example.com/page";
constexpr int kWidth = 760;

// As a click of the user's, without the press animation that activation waits for.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

std::vector<Gtk::Expander*> findExpanders(Gtk::Widget& root) {
    std::vector<Gtk::Expander*> found;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* expander = dynamic_cast<Gtk::Expander*>(child)) found.push_back(expander);
        const auto nested = findExpanders(*child);
        found.insert(found.end(), nested.begin(), nested.end());
    }
    return found;
}

void show(Gtk::Window& window, Gtk::Widget& pane) {
    window.set_default_size(kWidth, -1);
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    frame->add_css_class("quiverleaf-under-page");
    frame->set_margin(0);
    pane.set_margin(24);
    frame->append(pane);
    window.set_child(*frame);
    window.present();
}

TEST(SchemaPaneTest, ShowsEveryKindOfStructuredDataAndInspectsTheEntitysBlock) {
    ReaderModelHarness harness;
    harness.pages[kPage] = kRichStructuredDataPage;
    harness.visit(kPage);
    ASSERT_TRUE(harness.model->snapshot());
    ASSERT_TRUE(harness.model->schemaPresentation());

    auto* pane = Gtk::make_managed<SchemaPane>(*harness.model, harness.model->snapshot());
    pane->expandAll();
    Gtk::Window window;
    show(window, *pane);
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto png = saveScreenshot(window, "schema-pane");
    EXPECT_GT(distinctColourCount(png), 2u);

    const auto entities = pane->content().entities;
    ASSERT_FALSE(entities.empty());
    ASSERT_EQ(pane->markupButtons().size(), entities.size());
    click(*pane->markupButtons().back());
    EXPECT_EQ(harness.model->selection(), entities.back().markupAction);
    EXPECT_TRUE(harness.model->inspector());

    // The find text narrows the entity cards only; the blocks stay.
    harness.model->setSearch("sourdough");
    EXPECT_LT(pane->markupButtons().size(), entities.size());
    EXPECT_FALSE(pane->markupButtons().empty());
    EXPECT_EQ(pane->content().blocks.size(), 3u);
    harness.model->setSearch("");
    EXPECT_EQ(pane->markupButtons().size(), pane->content().entities.size());
    // The raw sources opened before stay open across the rebuilds.
    const auto expanders = findExpanders(*pane);
    ASSERT_EQ(expanders.size(), 3u);
    for (auto* expander : expanders) EXPECT_TRUE(expander->get_expanded());
}

TEST(AccessPaneTest, ShowsAnHTTPInspectionAndInspectsRowsByTheirSnapshotIndex) {
    quiverbed::testing::LocalHTTPServer server;
    const auto snapshot = inspectRedirectedPage(server);
    ReaderModelHarness harness;
    harness.visit(kPage);

    auto* pane = Gtk::make_managed<AccessPane>(*harness.model, std::make_shared<const PageSnapshot>(snapshot));
    pane->expandAll();
    Gtk::Window window;
    show(window, *pane);
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto png = saveScreenshot(window, "access-pane");
    EXPECT_GT(distinctColourCount(png), 2u);
    EXPECT_FALSE(pane->showOriginalButton());

    // Metadata rows first, then the six policy records, then the findings' Evidence buttons.
    const auto& content = pane->content();
    ASSERT_EQ(content.policy.rows.size(), 6u);
    ASSERT_EQ(pane->inspectButtons().size(),
              content.metadata.rows.size() + content.policy.rows.size() + content.findings.rows.size());
    click(*pane->inspectButtons().at(content.metadata.rows.size() + 5));
    EXPECT_EQ(harness.model->selection(), (ReaderSelection{ReaderSelection::Policy{5}}));

    // Filtered, the GPTBot rows keep their indexes in the snapshot's policy list.
    harness.model->setSearch("GPTBot");
    std::vector<std::size_t> indexes;
    for (const auto& row : pane->content().policy.rows) indexes.push_back(row.index);
    EXPECT_EQ(indexes, (std::vector<std::size_t>{2, 5}));
    EXPECT_EQ(pane->content().response, content.response);
}

}  // namespace InspectionPanesTests
}  // namespace quiverleaf::testing
