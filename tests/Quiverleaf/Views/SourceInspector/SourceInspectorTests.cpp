// The source inspector panel over a reader model with a page on display: the rows it draws for the selection,
// the full source and its caption, and its one action.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

#include <giomm/memoryoutputstream.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/AccessibleChoice.h"
#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/SourceInspector/SourceInspector.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::testing {
namespace SourceInspectorTests {

std::string sourceText(SourceInspector& panel) {
    auto buffer = panel.sourceText().textView().get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end());
}

const AbsoluteURL kPage = "https://example.com/article";
const AbsoluteURL kOther = "https://example.com/other";
const std::string kHTML =
    "<title>Field notes</title><main><h1 id=top>Field notes</h1>"
    "<p id=first>Some <a id=go href=/next rel=nofollow title='Next &amp; last'>next page</a> to read.</p>"
    "<p>" + std::string(200, 'x') + "</p></main>";

class SourceInspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.pages[kPage] = kHTML;
        harness.visit(kPage);
        ASSERT_TRUE(harness.model->snapshot());
        panel = Gtk::make_managed<SourceInspector>(harness.model);
        window.set_default_size(SourceInspector::kWidth, 760);
        window.set_child(*panel);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(*panel));
    }
    void TearDown() override { window.close(); }

    const LinkOccurrence& link() const { return harness.model->snapshot()->links.at(0); }
    // The full source shown in the active window, the focus in it with its caret at its start or its end.
    void focusFullSource(bool atEnd) {
        panel->setFullSource(true);
        ASSERT_TRUE(waitUntilDrawn(*panel));
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
        auto& source = panel->sourceText().textView();
        auto buffer = source.get_buffer();
        buffer->place_cursor(atEnd ? buffer->end() : buffer->begin());
        source.grab_focus();
    }

    ReaderModelHarness harness;
    Gtk::Window window;
    SourceInspector* panel = nullptr;
};

TEST_F(SourceInspectorTest, WithoutSelectionShowsOnlyTheEmptyState) {
    // A new page selects its first heading; the reader may clear that.
    ASSERT_TRUE(harness.model->selection());
    harness.model->setSelection(std::nullopt);
    EXPECT_EQ(labelTexts(panel->selectionRows()),
              std::vector<std::string>{"Choose an element’s markup label, or Inspect Markup in another pane."});
    EXPECT_FALSE(panel->fullSource());
}

TEST_F(SourceInspectorTest, SelectedNodeShowsItsElementAttributesAndMarkup) {
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
    const auto shown = labelTexts(panel->selectionRows());
    const auto& dom = std::get<EvidenceReference::DOM>(link().evidence.value);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "DOM node " + dom.nodeID,
                         "Child path: 0.1.0.1.1",
                         "Recovered <a> element",
                         "id", "go", "href", "/next", "rel", "nofollow", "title", "Next & last",
                         "Recovered markup",
                         "<a id=\"go\" href=\"/next\" rel=\"nofollow\" title=\"Next &amp; last\">next page</a>",
                         "This snippet is reconstructed from parsed nodes, not an exact source substring.",
                     }));
    // A value, the stop Tab reaches, says what it is the value of.
    std::vector<std::string> valueNames;
    for (auto* label : descendants<Gtk::Label>(panel->selectionRows())) {
        if (label->get_selectable() && label->get_text() == "nofollow") valueNames.push_back(Accessibility::nameOf(*label));
    }
    EXPECT_EQ(valueNames, std::vector<std::string>{"rel: nofollow"});
    ASSERT_TRUE(waitUntilDrawn(*panel));
    saveScreenshot(*panel, "SourceInspectorSelectedNode");
}

TEST_F(SourceInspectorTest, FollowsTheSelectionLiveWithoutChangingTheMode) {
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
    panel->setFullSource(true);
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Metadata{-1}});
    EXPECT_TRUE(panel->fullSource());
    panel->setFullSource(false);
    EXPECT_EQ(labelTexts(panel->selectionRows()),
              std::vector<std::string>{"Choose an element’s markup label, or Inspect Markup in another pane."});
}

TEST_F(SourceInspectorTest, TheModePickerReadsAsAChoiceInStepWithTheMode) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool full;
    };
    const std::vector<Step> steps{
        {"as opened", [] {}, false},
        {"Full HTML pressed", [&] { choiceLabelled(*panel, "Full HTML")->activate(); },
         true},
        {"selection shown again", [&] { panel->setFullSource(false); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(choiceMismatch(*panel, "Selection", !step.full), "");
        EXPECT_EQ(choiceMismatch(*panel, "Full HTML", step.full), "");
    }
}

TEST_F(SourceInspectorTest, FullHTMLShowsTheCaptionAndTheDecodedSource) {
    EXPECT_EQ(sourceText(*panel), "") << "the source is not laid out before it is asked for";
    panel->setFullSource(true);
    EXPECT_EQ(panel->sourceCaptionLabel().get_text().raw(),
              "Original response source · " + std::to_string(kHTML.size()) + " bytes");
    EXPECT_EQ(sourceText(*panel), kHTML);
    ASSERT_TRUE(waitUntilDrawn(*panel));
    saveScreenshot(*panel, "SourceInspectorFullHTML");
}

TEST_F(SourceInspectorTest, SameSourceKeepsTheReadersPlaceAndANewOneStartsAtTheTop) {
    std::string lines;
    for (int line = 0; line < 200; ++line) lines += "<p>Line " + std::to_string(line) + "</p>\n";
    harness.pages[kOther] = lines;
    harness.visit(kOther);
    panel->setFullSource(true);
    ASSERT_TRUE(waitUntilDrawn(*panel));
    auto buffer = panel->sourceText().textView().get_buffer();
    buffer->select_range(buffer->get_iter_at_offset(5), buffer->get_iter_at_offset(9));
    auto scroll = panel->sourceText().get_vadjustment();
    ASSERT_TRUE(runMainLoopUntil([&] { return scroll->get_upper() - scroll->get_page_size() > 100; }));
    scroll->set_value(100);

    // The same page again, as a new snapshot of the same source, and a switch of mode: nothing moves.
    harness.visit(kOther);
    panel->setFullSource(false);
    panel->setFullSource(true);
    Gtk::TextIter start, end;
    ASSERT_TRUE(buffer->get_selection_bounds(start, end));
    EXPECT_EQ(start.get_offset(), 5);
    EXPECT_EQ(end.get_offset(), 9);
    EXPECT_EQ(scroll->get_value(), 100);

    // Another source replaces the text, back at the start.
    harness.visit(kPage);
    EXPECT_EQ(sourceText(*panel), kHTML);
    EXPECT_FALSE(buffer->get_has_selection());
    EXPECT_EQ(scroll->get_value(), 0);
}

// A page written as one long line is shown in pieces; what the reader copies is the source as captured.
TEST_F(SourceInspectorTest, OneLongLineIsShownInPiecesAndCopiedWhole) {
    std::string html = "<main>";
    while (html.size() < 20000) html += "<p class=\"note\">caf\xC3\xA9 au lait</p>";
    html += "</main>";
    harness.pages[kOther] = html;
    harness.visit(kOther);
    panel->setFullSource(true);
    auto buffer = panel->sourceText().textView().get_buffer();
    EXPECT_GT(buffer->get_line_count(), 4);

    buffer->select_range(buffer->begin(), buffer->end());
    EXPECT_EQ(panel->sourceText().selectedText(), html);
    // Across one break: the end of the first piece runs straight into the start of the second.
    const auto from = buffer->get_iter_at_line_offset(0, 10);
    auto firstEnd = from;
    firstEnd.forward_to_line_end();
    const auto to = buffer->get_iter_at_line_offset(1, 10);
    buffer->select_range(from, to);
    const std::string across = buffer->get_text(from, firstEnd, true) + buffer->get_text(buffer->get_iter_at_line(1), to, true);
    EXPECT_EQ(panel->sourceText().selectedText(), across);
    EXPECT_NE(html.find(across), std::string::npos);

    g_signal_emit_by_name(panel->sourceText().textView().gobj(), "copy-clipboard");
    std::optional<std::string> copied;
    auto clipboard = panel->sourceText().textView().get_clipboard();
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = std::string(clipboard->read_text_finish(result));
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, panel->sourceText().selectedText());
}

// A text view refuses a NUL: it is drawn as its symbol, while a copy still gives the captured source.
TEST_F(SourceInspectorTest, ANulIsShownAsItsSymbolAndCopiedAsCaptured) {
    using namespace std::string_literals;
    const std::string html = "<html><body><main><p>a\0b</p></main></body></html>"s;
    harness.pages[kOther] = html;
    harness.visit(kOther);
    ASSERT_NE(harness.model->snapshot()->source->decodedHTML.find('\0'), std::string::npos);
    panel->setFullSource(true);
    const auto shown = sourceText(*panel);
    EXPECT_NE(shown.find("a\u2400b"), std::string::npos) << shown;

    auto buffer = panel->sourceText().textView().get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
    EXPECT_EQ(panel->sourceText().selectedText(), harness.model->snapshot()->source->decodedHTML);
    g_signal_emit_by_name(panel->sourceText().textView().gobj(), "copy-clipboard");
    std::optional<std::string> copied;
    auto clipboard = panel->sourceText().textView().get_clipboard();
    // Read without blocking: the clipboard writes its bytes from this same main loop.
    auto memory = Gio::MemoryOutputStream::create();
    clipboard->read_async({"text/plain;charset=utf-8"}, G_PRIORITY_DEFAULT, [&](Glib::RefPtr<Gio::AsyncResult>& result) {
        Glib::ustring type;
        auto stream = clipboard->read_finish(result, type);
        memory->splice_async(stream, [&](Glib::RefPtr<Gio::AsyncResult>& spliced) {
            memory->splice_finish(spliced);
            copied = std::string(static_cast<const char*>(memory->get_data()), memory->get_data_size());
        }, Gio::OutputStream::SpliceFlags::CLOSE_SOURCE | Gio::OutputStream::SpliceFlags::CLOSE_TARGET);
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, harness.model->snapshot()->source->decodedHTML);
    ASSERT_TRUE(waitUntilDrawn(*panel));
    saveScreenshot(*panel, "SourceInspectorNul");
}

// However it is closed, the panel opens again in the Selection mode; a new selection alone never switches it.
TEST_F(SourceInspectorTest, ReopensInTheSelectionMode) {
    const std::function<void()> closings[] = {
        [&] { click(panel->closeButton()); },
        [&] { harness.model->toggleInspector(); },
        [&] { harness.model->closeInspector(); },
    };
    for (const auto& close : closings) {
        harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
        panel->setFullSource(true);
        harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
        EXPECT_TRUE(panel->fullSource());
        close();
        ASSERT_FALSE(harness.model->inspector());
        harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
        ASSERT_TRUE(harness.model->inspector());
        EXPECT_FALSE(panel->fullSource());
        EXPECT_FALSE(labelTexts(panel->selectionRows()).empty());
    }
}

TEST_F(SourceInspectorTest, CloseButtonClosesTheInspectorThroughTheModel) {
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
    ASSERT_TRUE(harness.model->inspector());
    click(panel->closeButton());
    EXPECT_FALSE(harness.model->inspector());
}

// The panel opens on its title, as the window gives it the focus, and Down reads it to its end, stop by stop: the
// mode, each fact of the evidence with its label, the snippet, its note and the panel's own note, each once; past the
// last one the focus stays. Up reads back to the title.
TEST_F(SourceInspectorTest, OpensOnItsTitleAndDownReadsEveryTextOnceWithItsLabel) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    // As the window gives it the focus when it opens, from outside it.
    window.unset_focus();
    panel->child_focus(Gtk::DirectionType::TAB_FORWARD);
    const auto focusName = [&] { return window.get_focus() ? Accessibility::nameOf(*window.get_focus()) : ""; };
    std::vector<std::string> heard{focusName()};
    for (int step = 0; step < 40; ++step) {
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
        if (focusName() == heard.back()) break;
        heard.push_back(focusName());
    }
    const auto& dom = std::get<EvidenceReference::DOM>(link().evidence.value);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "Source inspector", "Close inspector", "Selection",
                         "DOM node " + dom.nodeID,
                         "Child path: 0.1.0.1.1",
                         "Recovered <a> element",
                         "id: go", "href: /next", "rel: nofollow", "title: Next & last",
                         "Recovered markup",
                         "<a id=\"go\" href=\"/next\" rel=\"nofollow\" title=\"Next &amp; last\">next page</a>",
                         "This snippet is reconstructed from parsed nodes, not an exact source substring.",
                         "DOM locators describe the recovered tree. Exact source line and byte ranges are unavailable.",
                     }));
    for (int step = 0; step < 40 && focusName() != "Source inspector"; ++step)
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Up}));
    EXPECT_EQ(focusName(), "Source inspector");
}

// In the full source Down moves a caret line by line, which a screen reader reads, and past the last line goes on to
// the note below it, never out of the panel; Up comes back into the source.
TEST_F(SourceInspectorTest, DownReadsTheFullSourceLineByLineAndThenTheNoteBelowIt) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusFullSource(false));
    auto& source = panel->sourceText().textView();
    auto buffer = source.get_buffer();
    const auto caret = [&] { return buffer->get_insert()->get_iter().get_offset(); };
    std::vector<int> caretPlaces{caret()};
    for (int step = 0; step < 40 && window.get_focus() == &source; ++step) {
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
        if (window.get_focus() == &source) caretPlaces.push_back(caret());
    }
    // The wrapped paragraph of 200 letters alone takes more than one line at the panel's width.
    ASSERT_GT(caretPlaces.size(), 2u) << "Down never moved the caret";
    EXPECT_TRUE(std::is_sorted(caretPlaces.begin(), caretPlaces.end()) &&
                std::adjacent_find(caretPlaces.begin(), caretPlaces.end()) == caretPlaces.end())
        << ::testing::PrintToString(caretPlaces);
    ASSERT_NE(window.get_focus(), nullptr);
    EXPECT_EQ(Accessibility::nameOf(*window.get_focus()),
              "DOM locators describe the recovered tree. Exact source line and byte ranges are unavailable.");
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Up}));
    EXPECT_EQ(window.get_focus(), &source);
}

// Up from the note back into the full source enters no named part around the source: a screen reader says each
// one the focus enters, and said the mode's page again ("Full HTML panel."), which the mode's choice had said.
TEST_F(SourceInspectorTest, UpBackIntoTheFullSourceSaysOnlyTheSource) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused"});
    ASSERT_NO_FATAL_FAILURE(focusFullSource(true));
    auto& source = panel->sourceText().textView();
    auto buffer = source.get_buffer();
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(heard.hearAllSentSoFarAndClear(window));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    ASSERT_NE(window.get_focus(), &source) << "Down stayed in the source";
    const auto note = Accessibility::nameOf(*window.get_focus());
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Up}));
    ASSERT_EQ(window.get_focus(), &source);
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(heard.hearAllSentSoFar(window));
    const auto events = heard.events();
    const auto lastFocusOf = [&](const std::string& name) {
        return std::find_if(events.rbegin(), events.rend(), [&](const HeardEvent& event) {
            return event.detail != 0 && event.name == name;
        });
    };
    const auto onTheNote = lastFocusOf(note);
    const auto backInTheSource = lastFocusOf("Source inspector");
    ASSERT_TRUE(onTheNote != events.rend() && backInTheSource != events.rend()) << "a focus was not heard";
    // What the source lies in and the note does not: what the screen reader says as the focus enters it.
    std::vector<std::string> entered;
    for (const auto& ancestor : backInTheSource->namedAncestors) {
        if (std::ranges::find(onTheNote->namedAncestors, ancestor) == onTheNote->namedAncestors.end())
            entered.push_back(ancestor);
    }
    EXPECT_EQ(entered, std::vector<std::string>{});
}

// Escape closes the panel from anywhere in its window, also once Tab has taken the focus out of it.
TEST_F(SourceInspectorTest, EscapeClosesItFromAnywhereInItsWindow) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    Gtk::Window beside;
    Gtk::Box box(Gtk::Orientation::HORIZONTAL);
    Gtk::Button back("Back");
    box.append(back);
    box.append(*Gtk::make_managed<SourceInspector>(harness.model));
    beside.set_child(box);
    beside.set_default_size(SourceInspector::kWidth + 100, 600);
    beside.present();
    ASSERT_TRUE(waitUntilDrawn(beside));
    focusWindowSurface(beside.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return beside.is_active(); }));
    harness.model->inspectMarkup(ReaderSelection{ReaderSelection::Link{link().id}});
    ASSERT_TRUE(harness.model->inspector());
    back.grab_focus();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Escape}));
    EXPECT_FALSE(harness.model->inspector());
    beside.close();
}

}  // namespace SourceInspectorTests
}  // namespace quiverleaf::testing
