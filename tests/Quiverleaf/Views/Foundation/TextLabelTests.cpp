// A text label asks for the widths GTK's own label asks for, in every style the views give labels, whatever its
// text: words, an address that never breaks, scripts without spaces, right-to-left text, ligatures, emoji that join.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/TextLabel.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::testing {
namespace TextLabelTests {

using ViewStyle::LabelStyle;

// Everything the two labels are compared by, in one value: the defaulted comparison needs all four
// numbers equal, so one EXPECT_EQ covers widths and heights together.
struct Measured {
    int minimum = 0;
    int natural = 0;
    int heightAtNarrow = 0;
    int heightAtWide = 0;
    bool operator==(const Measured&) const = default;
};

// GoogleTest finds this by the type's namespace and prints both sides of a failed comparison with
// it, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Measured& measured) {
    return out << "widths " << measured.minimum << "-" << measured.natural << ", heights " << measured.heightAtNarrow
               << " at 120 and " << measured.heightAtWide << " at 600";
}

// The widths are asked for with no height given (-1). The heights are the minimum ones at widths
// of 120 and 600, so a text that wraps is compared both where it breaks often and where it breaks
// seldom. Natural heights and baselines are dropped.
Measured measure(Gtk::Label& label) {
    Measured measured;
    int ignored = -1;
    label.measure(Gtk::Orientation::HORIZONTAL, -1, measured.minimum, measured.natural, ignored, ignored);
    int natural = 0;
    label.measure(Gtk::Orientation::VERTICAL, 120, measured.heightAtNarrow, natural, ignored, ignored);
    label.measure(Gtk::Orientation::VERTICAL, 600, measured.heightAtWide, natural, ignored, ignored);
    return measured;
}

// Every text is measured in every style: 12 texts in 7 styles make 84 pairs, and a text added here
// adds one pair for each style.
const std::vector<std::string> kTexts = {
    "",
    "i",
    "W",
    "Title",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo.",
    "https://example.com/a/very/long/path/that/never/breaks/anywhere/at/all/index.html?query=1&more=2",
    "日本語のテキストはどこでも改行できます。日本語のテキストはどこでも改行できます。",
    "مرحبا بالعالم هذا نص عربي طويل للتجربة في التفاف الأسطر",
    "office affiliation: fi ffi fl ligatures",
    "emoji 👍🏽 family 👨‍👩‍👧 flag 🇫🇷 end",
    "combining Ŵ̃ marks and a tab\tand\na new line",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW mmmmmmmmmmmmmmm",
};

// Fields a style leaves out keep the defaults of LabelStyle. "two lines" and "one line" are the
// two styles for which no wrap widths are expected; the other five must have them.
const std::vector<std::pair<const char*, LabelStyle>> kStyles = {
    {"body", {.size = 13}},
    {"caption, secondary", {.size = 10, .secondary = true}},
    {"title, semibold", {.size = 17, .weight = ViewStyle::kSemibold}},
    {"monospace, selectable", {.size = 10, .monospace = true, .selectable = true}},
    {"two lines", {.size = 14, .lines = 2}},
    {"one line", {.size = 13, .singleLine = true}},
    {"right to left", {.size = 13, .direction = TextDirection::rightToLeft}},
};

TEST(TextLabel, AsksForTheWidthsAndHeightsOfGtksLabel) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    window.set_child(box);
    for (const auto& [name, style] : kStyles) {
        for (const auto& text : kTexts) {
            SCOPED_TRACE(std::string(name) + ": '" + text + "'");
            auto* ours = ViewStyle::makeLabel(text, style);
            // A plain label here would compare GTK with itself and pass, so the type is checked
            // before anything is measured.
            ASSERT_TRUE(dynamic_cast<TextLabel*>(ours));
            // Labels that wrap their whole text are the ones measured here; the others are GTK's.
            EXPECT_EQ(wordAndCharacterWrapWidths(*ours).has_value(), !style.singleLine && !style.lines);
            // GTK's own label, laid out in the same direction.
            auto* theirs = Gtk::make_managed<Gtk::Label>();
            // Style and text go through the same helpers as in the label under test, which leaves
            // the kind of label as the difference being measured.
            ViewStyle::apply(*theirs, style);
            ViewStyle::setText(*theirs, text);
            if (style.direction) {
                theirs->set_direction(gtkDirection(*style.direction));
                // Pango otherwise takes each paragraph's direction from its own letters, so a
                // Latin text would stay left to right in the right-to-left style. The flag belongs
                // to the layout the label holds now, so it is set after the text and the
                // direction.
                pango_layout_set_auto_dir(theirs->get_layout()->gobj(), FALSE);
            }
            // Both labels sit in the same box while they are measured, so they inherit the same
            // style and display settings.
            box.append(*ours);
            box.append(*theirs);
            const auto expected = measure(*theirs);
            EXPECT_EQ(measure(*ours), expected);
            // The box holds the managed labels, so taking them out lets them go: both pointers are
            // dead from here on, and the next pair starts in an empty box.
            box.remove(*ours);
            box.remove(*theirs);
        }
    }
}

}  // namespace TextLabelTests
}  // namespace quiverleaf::testing
