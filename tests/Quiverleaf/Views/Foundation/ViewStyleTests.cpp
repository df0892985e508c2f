// The labels and tooltips the views make: a label shows and selects the text it was made with, and a tooltip set
// anywhere is the widget's tooltip, the widget shown or hidden as it was.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <string>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::testing {
namespace ViewStyleTests {

// Each label is made, looked at and released without ever being put in a window, so only what
// makeLabel itself sets is seen.
TEST(ViewStyle, LabelsShowAndSelectTheirText) {
    struct Case {
        const char* name;
        ViewStyle::LabelStyle style;
    };
    // The first case sets neither lines nor singleLine, so it must not ellipsize; the other three
    // set one of them and must.
    const Case cases[] = {
        {"wrapping", {.selectable = true}},
        {"two lines", {.selectable = true, .lines = 2}},
        {"one line", {.selectable = true, .singleLine = true}},
        {"not selectable", {.singleLine = true}},
    };
    for (const auto& [name, style] : cases) {
        SCOPED_TRACE(name);
        auto* label = ViewStyle::makeLabel("A text of a few words", style);
        EXPECT_EQ(label->get_text().raw(), "A text of a few words");
        EXPECT_EQ(label->get_selectable(), style.selectable);
        EXPECT_EQ(label->get_ellipsize() != Pango::EllipsizeMode::NONE, style.lines || style.singleLine);
        // The label was never given to a container, so its first reference is still floating.
        // Sinking takes that reference over and the unref drops it, which destroys the label;
        // without the pair each case would leave one behind.
        g_object_ref_sink(label->gobj());
        g_object_unref(label->gobj());
    }
}

TEST(ViewStyle, ATooltipIsTheWidgetsWhereverTheWidgetIs) {
    Gtk::Window window;
    Gtk::Box box;
    window.set_child(box);
    window.present();
    struct Case {
        const char* name;
        bool inAWindow;
        bool visible;
    };
    // The four cases cross being in the shown window with being visible, since setting a tooltip
    // must not depend on the one or change the other.
    for (const auto& [name, inAWindow, visible] : {Case{"outside a window", false, true},
                                                   Case{"hidden outside a window", false, false},
                                                   Case{"in a shown window", true, true},
                                                   Case{"hidden in a window", true, false}}) {
        SCOPED_TRACE(name);
        Gtk::Box parent;
        auto* button = Gtk::make_managed<Gtk::Button>("Copy");
        parent.append(*button);
        if (inAWindow) box.append(parent);
        // Set before any tooltip, so that the check after each change can tell whether setTooltip
        // showed or hid the button.
        button->set_visible(visible);
        // The same text comes twice in a row, so that setting a tooltip the widget already has is
        // tried too, then a changed one, then none.
        for (const std::string tooltip : {"Copies the address", "Copies the address", "Copies it", ""}) {
            ViewStyle::setTooltip(*button, tooltip);
            EXPECT_EQ(button->get_tooltip_text().raw(), tooltip);
            EXPECT_EQ(button->get_has_tooltip(), !tooltip.empty());
            EXPECT_EQ(button->get_visible(), visible);
        }
        // The parent is a local of this pass, so it leaves the longer-lived box before it goes out
        // of scope.
        if (inAWindow) box.remove(parent);
    }
}

}  // namespace ViewStyleTests
}  // namespace quiverleaf::testing
