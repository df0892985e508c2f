// A page whose every text a label could take runs to tens of kilobytes, at an address of 10,000 characters: no
// label, tooltip or accessible name of the report holds more than its bound, and a copy still gives the whole.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <algorithm>
#include <string>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Support/HostilePages.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/DeferredPart.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"

namespace quiverleaf {
namespace UnboundedPageTextTests {

using namespace std::chrono_literals;
using testing::descendants;
using testing::kLongURL;
using testing::words;
using testing::runMainLoopUntil;
using testing::waitUntilDrawn;

const std::string kAddress = "https://example.com/page?q=" + std::string(10000, 'a') + "&end=1";

std::string ancestry(Gtk::Widget& widget) {
    std::ostringstream path;
    for (auto* at = &widget; at; at = at->get_parent()) path << G_OBJECT_TYPE_NAME(at->gobj()) << " < ";
    return path.str();
}

std::optional<std::string> copyWhole(Gtk::Label& label) {
    label.select_region(0, -1);
    g_signal_emit_by_name(label.gobj(), "copy-clipboard");
    std::optional<std::string> copied;
    auto clipboard = label.get_clipboard();
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = std::string(clipboard->read_text_finish(result));
    });
    runMainLoopUntil([&] { return copied.has_value(); });
    return copied;
}

// Each kind of label at its bound and one past it: what it shows, and what a copy of the whole label gives.
TEST(BoundedLabelText, EachKindOfLabelHoldsAtMostItsBound) {
    struct Case {
        const char* kind;
        ViewStyle::LabelStyle style;
        std::size_t bound;
        bool keepsTheEnd;
    };
    const Case cases[] = {
        {"wrapped", {.selectable = true}, kMaximumWrappedBytes, false},
        {"wrapped to two lines", {.selectable = true, .lines = 2}, kMaximumWrappedBytes, false},
        {"one line", {.selectable = true, .singleLine = true}, kMaximumOneLineBytes, false},
        {"one line shortened in the middle",
         {.selectable = true, .singleLine = true, .ellipsize = Pango::EllipsizeMode::MIDDLE},
         kMaximumOneLineBytes, true},
    };
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    window.set_child(*column);
    window.present();
    for (const auto& test : cases) {
        // Words for wrapping labels, which also shorten a long run without a space.
        std::string atBound;
        while (atBound.size() < test.bound - 1) atBound += test.style.singleLine ? "a" : "abcd ";
        atBound.resize(test.bound - 1);
        atBound += "z";
        auto* exact = ViewStyle::makeLabel(atBound, test.style);
        EXPECT_EQ(exact->get_text().raw(), atBound) << test.kind;

        const std::string onePast = atBound + "y";
        auto* past = ViewStyle::makeLabel(onePast, test.style);
        column->append(*past);
        ASSERT_TRUE(waitUntilDrawn(window));
        const auto shown = past->get_text().raw();
        EXPECT_LE(shown.size(), test.bound) << test.kind;
        EXPECT_TRUE(shown.starts_with(atBound.substr(0, 40))) << test.kind;
        EXPECT_TRUE(shown.ends_with(test.keepsTheEnd ? "zy" : "…")) << test.kind;
        const auto copied = copyWhole(*past);
        ASSERT_TRUE(copied) << test.kind;
        EXPECT_EQ(*copied, onePast) << test.kind;

        // A later text that fits is shown and copied as it is.
        ViewStyle::setText(*past, "short");
        EXPECT_EQ(past->get_text().raw(), "short") << test.kind;
        EXPECT_EQ(copyWhole(*past), "short") << test.kind;
        g_object_ref_sink(exact->gobj());
        g_object_unref(exact->gobj());
    }
    // A long run where no line may break shows its start inside a wrapping text; the text is read no further
    // than the bound, so a run that goes on past it ends what is shown.
    const std::string address = "https://example.com/?q=" + std::string(10000, 'a') + "&end=1";
    auto* message = ViewStyle::makeLabel("Could not load " + address + " in time.", {.selectable = true});
    const auto shown = message->get_text().raw();
    EXPECT_TRUE(shown.starts_with("Could not load https://example.com/?q=aaa"));
    EXPECT_TRUE(shown.ends_with("aaa…"));
    EXPECT_EQ(shown.size(), std::string("Could not load https://example.com/?").size() + kMaximumUnbrokenBytes);
    g_object_ref_sink(message->gobj());
    g_object_unref(message->gobj());

    Gtk::Button button;
    ViewStyle::setTooltip(button, std::string(100000, 'a'));
    EXPECT_LE(button.get_tooltip_text().bytes(), kMaximumTooltipBytes);
    window.close();
}

// The glyphs of a laid-out label, over all its lines.
int glyphCount(Gtk::Label& label) {
    int glyphs = 0;
    PangoLayoutIter* iterator = pango_layout_get_iter(label.get_layout()->gobj());
    do {
        if (auto* run = pango_layout_iter_get_run_readonly(iterator)) glyphs += run->glyphs->num_glyphs;
    } while (pango_layout_iter_next_run(iterator));
    pango_layout_iter_free(iterator);
    return glyphs;
}

// A word wider than its line is broken inside, and no line ends in a hyphen the text does not hold: the glyphs
// laid out are the text's own characters, one each.
TEST(BoundedLabelText, AWordBrokenAcrossLinesGetsNoHyphen) {
    std::string word;
    for (int i = 0; i < 12; ++i) word += "abcdefghij";
    StyledText styled;
    styled.append(word, {});
    Gtk::Window window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_size_request(120, -1);
    window.set_child(*column);
    window.set_default_size(120, -1);
    window.set_resizable(false);
    Gtk::Label* labels[] = {ViewStyle::makeLabel(word, {.selectable = true}),
                            Gtk::make_managed<StyledTextLabel>(styled, StyledTextFont{},
                                                              TextDirection::leftToRight, nullptr)};
    for (auto* label : labels) column->append(*label);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    for (auto* label : labels) {
        SCOPED_TRACE(G_OBJECT_TYPE_NAME(label->gobj()));
        ASSERT_EQ(label->get_text().raw(), word);
        EXPECT_GT(label->get_layout()->get_line_count(), 2);
        EXPECT_EQ(glyphCount(*label), static_cast<int>(word.size()));
    }
    window.close();
}

// The parts of a row that the view does not reach come in later frames: waits for them all.
bool everyPartBuilt(ReportListView& list, std::size_t row) {
    return runMainLoopUntil([&] {
        auto* widget = list.rowWidget(row);
        if (!widget) return false;
        for (auto* part : descendants<DeferredPart>(*widget)) {
            if (!part->isBuilt()) return false;
        }
        return true;
    });
}

class UnboundedPageText : public testing::ReportInAWindow {
protected:
    UnboundedPageText() : ReportInAWindow(kAddress, testing::hostilePage(testing::HostileText::all), 1200, 800) {}
};

// Every row of every section, brought into view in turn: each label holds at most its bound. Paragraph and
// heading texts of the page's content are read in full and laid out by the report list's own rows, not here.
TEST_F(UnboundedPageText, NoLabelOfAnySectionHoldsMoreThanItsBound) {
    ASSERT_TRUE(harness.model->snapshot());
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    const auto ids = report->rowIDs();
    std::size_t checked = 0;
    for (std::size_t row = 0; row < list.rowCount(); ++row) {
        list.scrollRowToVisible(row);
        list.layoutIfNeeded();
        ASSERT_TRUE(everyPartBuilt(list, row)) << ids[row];
        auto* widget = list.rowWidget(row);
        ASSERT_NE(widget, nullptr) << ids[row];
        for (auto* label : descendants<Gtk::Label>(*widget)) {
            if (dynamic_cast<StyledTextLabel*>(label)) continue;
            const auto bound = label->get_wrap() ? kMaximumWrappedBytes : kMaximumOneLineBytes;
            EXPECT_LE(label->get_text().bytes(), bound) << ids[row] << ": " << ancestry(*label);
            ++checked;
        }
        for (auto* view : descendants<Gtk::Widget>(*widget)) {
            EXPECT_LE(view->get_tooltip_text().bytes(), kMaximumTooltipBytes) << ids[row] << ": " << ancestry(*view);
        }
    }
    EXPECT_GT(checked, 0u);
}

// Where the page's own values are shown, shortened: selecting the whole label and copying it gives the whole value.
TEST_F(UnboundedPageText, AShortenedValueCopiesWhole) {
    ASSERT_TRUE(waitUntilDrawn(window));
    struct Case {
        const char* place;
        const char* rowID;
        std::string shownStart;
        std::size_t wholeBytes;
    };
    const Case cases[] = {
        {"overview title", "Overview", words(40), 100000},
        {"overview address", "Overview", "https://example.com/page?q=aaa", kAddress.size()},
        {"canonical in the previews' table", "sharing-previews", "https://example.com/next?zzz", kLongURL.size()},
    };
    auto& list = report->list();
    const auto ids = report->rowIDs();
    for (const auto& test : cases) {
        const auto row = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), test.rowID) - ids.begin());
        ASSERT_LT(row, ids.size()) << test.place;
        list.scrollRowToVisible(row);
        runMainLoopUntil([&] {
            list.layoutIfNeeded();
            return list.rowWidget(row) != nullptr;
        });
        ASSERT_TRUE(everyPartBuilt(list, row)) << test.place;
        auto* widget = list.rowWidget(row);
        ASSERT_NE(widget, nullptr) << test.place;
        Gtk::Label* shown = nullptr;
        for (auto* label : descendants<Gtk::Label>(*widget)) {
            if (label->get_text().raw().starts_with(test.shownStart)) shown = label;
        }
        ASSERT_NE(shown, nullptr) << test.place;
        EXPECT_LT(shown->get_text().bytes(), test.wholeBytes) << test.place;
        if (!shown->get_selectable()) continue;
        const auto copied = copyWhole(*shown);
        ASSERT_TRUE(copied) << test.place;
        EXPECT_EQ(copied->size(), test.wholeBytes) << test.place;
    }
}

}  // namespace UnboundedPageTextTests
}  // namespace quiverleaf
