// The Schema and Access panes drawn for a rich page, their buttons, and how they follow the find text.
#include <gtest/gtest.h>
#include <algorithm>

#include <gtkmm/expander.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Report/Panes/InspectionFixtures.h"
#include "Quiverleaf/Support/LogWatch.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Report/Panes/AccessPane.h"
#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/SourceInspector/SourceTextView.h"
#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"

namespace quiverleaf::testing {
namespace InspectionPanesTests {

constexpr const char* kPage = "https://example.com/page";
constexpr int kWidth = 760;

std::vector<Gtk::Expander*> findExpanders(Gtk::Widget& root) { return descendants<Gtk::Expander>(root); }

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
    // Cards let go by the find text and shown again count with their measured heights at every trial width.
    LogWatch complaints("Expect overlapping widgets");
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

    const auto entities = pane->visibleEntities();
    ASSERT_FALSE(entities.empty());
    ASSERT_EQ(pane->markupButtons().size(), entities.size());
    click(*pane->markupButtons().back());
    const auto& presentation = *harness.model->schemaPresentation();
    EXPECT_EQ(harness.model->selection(),
              ReaderSelection{ReaderSelection::Schema{presentation.entities.at(entities.back()).blockID}});
    EXPECT_TRUE(harness.model->inspector());

    // The find text narrows the entity cards only; the blocks stay.
    harness.model->setSearch("sourdough");
    ASSERT_TRUE(waitUntilDrawn(window));
    EXPECT_LT(pane->markupButtons().size(), entities.size());
    EXPECT_FALSE(pane->markupButtons().empty());
    EXPECT_EQ(pane->content().blocks.size(), 3u);
    harness.model->setSearch("");
    ASSERT_TRUE(runMainLoopUntil([&] { return pane->markupButtons().size() == entities.size(); }));
    // The raw sources opened before stay open across the rebuilds.
    const auto expanders = findExpanders(*pane);
    ASSERT_EQ(expanders.size(), 3u);
    for (auto* expander : expanders) EXPECT_TRUE(expander->get_expanded());
    EXPECT_EQ(complaints.count(), 0u) << complaints.written().front();
}

// The texts of the labels under a widget that are drawn, depth first.
std::vector<std::string> shownTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    forEachWidget(
        root,
        [&](Gtk::Widget& node) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&node)) texts.push_back(label->get_text());
            if (auto* button = dynamic_cast<Gtk::Button*>(&node); button && !button->get_label().empty()) {
                texts.push_back(button->get_label());
            }
        },
        isShown);
    return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// JSON-LD describing `count` products, one graph; the last product carries the extra value as its image.
std::string manyEntitiesPage(std::size_t count, const std::string& image = "") {
    std::string graph;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) graph += ",";
        graph += R"({"@type": "Product", "name": "Product )" + std::to_string(i) + R"(", "sku": "sku-)" +
                 std::to_string(i) + (i % 7 == 0 ? "-seventh" : "") + "\"";
        if (i + 1 == count && !image.empty()) graph += R"(, "image": ")" + image + "\"";
        graph += "}";
    }
    return "<!doctype html><title>Catalogue</title><script type=\"application/ld+json\">"
           R"({"@context": "https://schema.org", "@graph": [)" + graph + "]}</script><main><p>Catalogue</p></main>";
}

// A pane in a scrolled window of a real size, as the report shows it.
struct ScrolledPane {
    explicit ScrolledPane(ReaderModel& model) {
        pane = Gtk::make_managed<SchemaPane>(model, model.snapshot());
        scroller.set_child(*pane);
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        window.set_default_size(kWidth, 700);
        window.set_child(scroller);
        window.present();
    }
    ~ScrolledPane() { window.close(); }

    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    SchemaPane* pane = nullptr;
};

TEST(SchemaPaneTest, OffersTheStructuredDataTools) {
    ReaderModelHarness harness;
    harness.pages[kPage] = kRichStructuredDataPage;
    harness.visit(kPage);
    auto* pane = Gtk::make_managed<SchemaPane>(*harness.model, harness.model->snapshot());
    Gtk::Window window;
    show(window, *pane);
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* tools = findFirst<ExternalToolLinks>(*pane);
    ASSERT_TRUE(tools);
    std::vector<quiverbed::ExternalInspectionTool> offered;
    for (const auto& button : tools->content().buttons) offered.push_back(button.tool);
    EXPECT_EQ(offered, (std::vector<quiverbed::ExternalInspectionTool>{quiverbed::ExternalInspectionTool::richResults,
                                                                      quiverbed::ExternalInspectionTool::schemaValidator}));
    EXPECT_EQ(tools->get_prev_sibling(), pane->get_first_child()) << "right under the pane's header";
    EXPECT_TRUE(contains(shownTexts(*pane), "Structured data tools"));
}

// Thousands of entities: only the cards near the view are built, a scroll builds those it reaches and lets the
// others go, and the find text keeps the cards of the entities that stay.
TEST(SchemaPaneTest, BuildsTheEntityCardsInViewAndKeepsThoseTheFindTextKeeps) {
    constexpr std::size_t kEntities = 2000;
    constexpr std::size_t kFewCards = 40;
    ReaderModelHarness harness;
    harness.pages[kPage] = manyEntitiesPage(kEntities);
    harness.visit(kPage);
    ASSERT_EQ(harness.model->schemaPresentation()->entities.size(), kEntities);
    ScrolledPane shown(*harness.model);
    auto& pane = *shown.pane;
    ASSERT_TRUE(waitUntilDrawn(shown.window));
    const auto& built = pane.entityCards().builtCards();
    EXPECT_EQ(pane.visibleEntities().size(), kEntities);
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), kFewCards);
    EXPECT_EQ(built.begin()->first, 0u);

    // To the end: the last cards are built, the first ones gone. The cards beside a focus would stay, for the keys.
    shown.window.unset_focus();
    auto scroll = shown.scroller.get_vadjustment();
    ASSERT_TRUE(runMainLoopUntil([&] {
        scroll->set_value(scroll->get_upper() - scroll->get_page_size());
        // The last card is always built, for the keys: the one before it is built by the scroll.
        return built.contains(kEntities - 2);
    }));
    EXPECT_LT(built.size(), kFewCards);
    // The first card stays, for the keys to come into the column by; the others at the top are gone.
    EXPECT_TRUE(built.contains(0));
    EXPECT_FALSE(built.contains(1));

    // Back to the top, then a find text that keeps every seventh entity: the first card stays the same widget.
    ASSERT_TRUE(runMainLoopUntil([&] {
        scroll->set_value(0);
        return built.contains(0);
    }));
    Gtk::Widget* first = built.at(0);
    harness.model->setSearch("SEVENTH");
    ASSERT_EQ(pane.visibleEntities().size(), (kEntities + 6) / 7);
    EXPECT_EQ(pane.visibleEntities().at(1), 7u);
    ASSERT_TRUE(waitUntilDrawn(shown.window));
    ASSERT_TRUE(runMainLoopUntil([&] { return built.contains(7) && built.contains(14); }));
    EXPECT_EQ(built.at(0), first);
    for (const auto& [entity, card] : built) EXPECT_EQ(entity % 7, 0u) << entity;
    EXPECT_LT(built.size(), kFewCards);
    harness.model->setSearch("");
    EXPECT_EQ(pane.visibleEntities().size(), kEntities);
}

// One ItemList of thousands of items: its card builds the value lines in view, not all of them, and the last
// ones are built when the reader scrolls to them.
TEST(SchemaPaneTest, ALongListInOneCardBuildsItsValuesAsTheyComeIntoView) {
    constexpr std::size_t kItems = 3000;
    std::string items;
    for (std::size_t i = 0; i < kItems; ++i) {
        if (i > 0) items += ",";
        items += R"({"@type": "ListItem", "position": )" + std::to_string(i + 1) + R"(, "name": "Item )" +
                 std::to_string(i) + "\"}";
    }
    ReaderModelHarness harness;
    harness.pages[kPage] = "<!doctype html><title>List</title><script type=\"application/ld+json\">"
                           R"({"@context": "https://schema.org", "@type": "ItemList", "itemListElement": [)" +
                           items + "]}</script><main><p>List</p></main>";
    harness.visit(kPage);
    ScrolledPane shown(*harness.model);
    ASSERT_TRUE(waitUntilDrawn(shown.window));
    // The pane's column of cards, and the list's own column of values inside the first card; found anew each
    // time, as a card that leaves the view is let go.
    const auto values = [&]() -> LazyCardColumn* {
        const auto columns = descendants<LazyCardColumn>(*shown.pane);
        return columns.size() >= 2 ? columns[1] : nullptr;
    };
    ASSERT_TRUE(values());
    ASSERT_EQ(values()->items().size(), kItems);
    EXPECT_LT(values()->builtCards().size(), 100u);
    EXPECT_LT(descendants<Gtk::Label>(*shown.pane).size(), 300u);

    // To the end of the list: its last values are built, its first ones gone. The values beside a focus would
    // stay, for the keys.
    shown.window.unset_focus();
    auto scroll = shown.scroller.get_vadjustment();
    ASSERT_TRUE(runMainLoopUntil([&] {
        auto* column = values();
        graphene_rect_t bounds;
        if (!column || !gtk_widget_compute_bounds(column->gobj(), GTK_WIDGET(shown.pane->gobj()), &bounds)) return false;
        scroll->set_value(bounds.origin.y + bounds.size.height - scroll->get_page_size());
        // The last value is always built, for the keys: the one before it is built by the scroll.
        return column->builtCards().contains(kItems - 2);
    }));
    // The first value stays, for the keys to come into the list by; the others at its top are gone.
    EXPECT_TRUE(values()->builtCards().contains(0));
    EXPECT_FALSE(values()->builtCards().contains(1));
    EXPECT_LT(values()->builtCards().size(), 100u);
}

// An 11 KB base64 value is drawn by its start; the whole can be shown in a text view and copied.
// Descriptions in scripts written without spaces are words all the way, and are shown whole.
TEST(SchemaPaneTest, JapaneseAndThaiDescriptionsShowWhole) {
    // 79 and 120 characters.
    const std::string japanese = "東京の老舗和菓子店が手作りする季節の生菓子と焼き菓子を通信販売でお届けします。"
                                 "贈り物やお茶会に最適な詰め合わせも豊富にご用意しており、全国へ無料で発送します。";
    const std::string thai = "ร้านกาแฟเล็กในเชียงใหม่ที่คั่วเมล็ดกาแฟเองทุกวันพร้อมขนมอบสดใหม่จากเตาและบรรยากาศสบาย"
                             "สำหรับนั่งทำงานหรือพักผ่อนกับเพื่อน";
    ReaderModelHarness harness;
    harness.pages[kPage] =
        "<!doctype html><title>Shops</title><script type=\"application/ld+json\">"
        R"({"@context": "https://schema.org", "@graph": [{"@type": "Store", "name": "和菓子", "description": ")" +
        japanese + R"("}, {"@type": "CafeOrCoffeeShop", "name": "กาแฟ", "description": ")" + thai +
        R"("}]}</script><main><p>Shops</p></main>)";
    harness.visit(kPage);
    auto* pane = Gtk::make_managed<SchemaPane>(*harness.model, harness.model->snapshot());
    Gtk::Window window;
    show(window, *pane);
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "schema-pane-japanese-and-thai");
    const auto texts = shownTexts(*pane);
    EXPECT_TRUE(contains(texts, japanese));
    EXPECT_TRUE(contains(texts, thai));
}

TEST(SchemaPaneTest, ALongValueIsShortenedAndCanBeShownAndCopiedWhole) {
    std::string image = "data:image/png;base64,";
    while (image.size() < 11000) image += "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk";
    ReaderModelHarness harness;
    harness.pages[kPage] = manyEntitiesPage(1, image);
    harness.visit(kPage);
    auto* pane = Gtk::make_managed<SchemaPane>(*harness.model, harness.model->snapshot());
    Gtk::Window window;
    show(window, *pane);
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto texts = shownTexts(*pane);
    for (const auto& text : texts) EXPECT_LE(text.size(), kMaximumLabelLineBytes + 3);
    EXPECT_TRUE(contains(texts, shortenedForWrapping(*shortenedForLabel(image))));

    auto* showWhole = findButton(*pane, "Show whole text");
    ASSERT_TRUE(showWhole);
    click(*showWhole);
    auto* whole = findFirst<SourceTextView>(*pane);
    ASSERT_TRUE(whole);
    auto buffer = whole->textView().get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
    EXPECT_EQ(whole->selectedText(), image);
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "schema-pane-long-value");
    click(*showWhole);
    EXPECT_FALSE(whole->get_visible());

    auto* copy = findButton(*pane, "Copy whole text");
    ASSERT_TRUE(copy);
    // Through the window's clipboard, like every other copy.
    click(*copy);
    EXPECT_EQ(harness.clipboard->text, image);
    EXPECT_EQ(harness.clipboard->writes, 1);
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
