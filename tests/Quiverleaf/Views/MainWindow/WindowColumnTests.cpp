// The window's column lays its parts out where boxes in boxes, an overlay and a stack put them, in one level.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include "Quiverleaf/Views/MainWindow/WindowColumn.h"

namespace quiverleaf::testing {
namespace WindowColumnTests {

// One set of the window's parts, as stand-ins of their sizes.
struct Parts {
    Gtk::Box modeBar;
    // Long enough to wrap in a narrow window, so its height depends on the width it is given. A
    // column that measured heights without the width would put everything below it in the wrong
    // place.
    Gtk::Label banner{"The page could not be loaded: the server closed the connection before it sent a response, "
                      "so nothing of the page can be shown."};
    Gtk::Box startPage;
    Gtk::Box reportPage;
    Gtk::Separator divider{Gtk::Orientation::VERTICAL};
    Gtk::Box inspector;
    Gtk::Label status{"WebKit DOM · original HTTP capture retained"};
    Gtk::ScrolledWindow beneath;

    // The sizes are chosen so that different pages decide the minimum. The start page asks for 520
    // by 300 and the report page for 240 by 120; with the inspector's 360 beside it the report
    // needs at least 600 across, more than the start page, while the start page stays the taller.
    Parts(bool bannerShown, bool inspectorShown) {
        modeBar.set_size_request(-1, 44);
        banner.set_wrap(true);
        banner.set_visible(bannerShown);
        startPage.set_size_request(520, 300);
        reportPage.set_size_request(240, 120);
        reportPage.set_expand(true);
        divider.set_visible(inspectorShown);
        inspector.set_size_request(360, -1);
        inspector.set_visible(inspectorShown);
        beneath.set_size_request(1, 1);
        beneath.set_halign(Gtk::Align::START);
        beneath.set_valign(Gtk::Align::START);
    }
    // The order is fixed, so that the lists of two sets can be compared index by index. A failure
    // traced as part 5 is the inspector.
    std::vector<Gtk::Widget*> laidOut() {
        return {&modeBar, &banner, &startPage, &reportPage, &divider, &inspector, &status, &beneath};
    }
};

struct Case {
    std::string name;
    int width;
    int height;
    bool bannerShown;
    bool inspectorShown;
    // Must be one of the two names under which the test adds its pages, "start" or "report".
    std::string page = "report";
};

// Where the part is drawn within the container, or "not drawn".
std::string boundsOf(Gtk::Widget& part, Gtk::Widget& within) {
    // The whole chain of parents is checked because the two layouts hide a page in different
    // places. The stack hides the row that holds the report, whose own parts keep their flags,
    // while the column has to hide each part itself.
    for (auto* widget = &part; widget && widget != &within; widget = widget->get_parent())
        if (!widget->get_visible() || !widget->get_child_visible()) return "not drawn";
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(part.gobj(), within.gobj(), &bounds)) return "nowhere";
    // Fractions are cut off, so places are compared in whole pixels. The mode bar of the wide case
    // reads "0,0 1180x44".
    return std::to_string(static_cast<int>(bounds.origin.x)) + "," + std::to_string(static_cast<int>(bounds.origin.y)) +
           " " + std::to_string(static_cast<int>(bounds.size.width)) + "x" +
           std::to_string(static_cast<int>(bounds.size.height));
}

// GTK expects a widget to be measured before it is allocated, so both measurements are made and
// their results dropped. The height is measured for the width that is about to be given, and -1
// stands for no baseline.
void allocate(Gtk::Widget& widget, int width, int height) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    widget.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
}

// The minimum width comes first and is then fed into the measurement of the height. The result is
// thus the height needed when the wrapping banner is at its narrowest.
std::string minimumOf(Gtk::Widget& widget) {
    int width = 0, height = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, width, natural, minimumBaseline, naturalBaseline);
    widget.measure(Gtk::Orientation::VERTICAL, width, height, natural, minimumBaseline, naturalBaseline);
    return std::to_string(width) + "x" + std::to_string(height);
}

class WindowColumnTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowColumnTest, PutsEveryPartWhereTheBoxesStackAndOverlayDid) {
    const auto& c = GetParam();

    // As the window was built: a column of bars around an overlay of the capture's host under a stack of pages,
    // the report's page a row of the report, a divider and the inspector.
    Parts boxed(c.bannerShown, c.inspectorShown);
    Gtk::Box content(Gtk::Orientation::VERTICAL, 0);
    Gtk::Overlay area;
    Gtk::Stack pages;
    Gtk::Box reportArea(Gtk::Orientation::HORIZONTAL, 0);
    // The area between the bars takes all the spare height; the bars keep the height they ask for.
    area.set_hexpand(true);
    area.set_vexpand(true);
    pages.set_hexpand(true);
    pages.set_vexpand(true);
    reportArea.append(boxed.reportPage);
    reportArea.append(boxed.divider);
    reportArea.append(boxed.inspector);
    pages.add(boxed.startPage, "start");
    pages.add(reportArea, "report");
    pages.set_visible_child(c.page);
    area.set_child(boxed.beneath);
    area.add_overlay(pages);
    // An overlay measures only its main child unless told otherwise. Without this the 1 by 1
    // widget beneath would set the area's minimum, and the pages would not count.
    area.set_measure_overlay(pages, true);
    content.append(boxed.modeBar);
    content.append(boxed.banner);
    content.append(area);
    content.append(boxed.status);

    // A second set of parts is needed because a widget can have only one parent, and both layouts
    // have to exist at once to be compared.
    Parts flat(c.bannerShown, c.inspectorShown);
    WindowColumn column;
    column.set_expand(true);
    column.addAbove(flat.modeBar);
    column.addAbove(flat.banner);
    column.addBelow(flat.status);
    column.addPage(flat.startPage, "start");
    column.addPage(flat.reportPage, "report");
    // The parts beside a page are added under its name, after the page itself, from left to right:
    // first the divider, then the inspector.
    column.addBeside("report", flat.divider);
    column.addBeside("report", flat.inspector);
    column.setBeneath(flat.beneath);
    column.showPage(c.page);

    // Compared before either layout is given a size. A stack by default asks for enough room for
    // its largest page, shown or not, so the column must count its hidden page as well.
    EXPECT_EQ(minimumOf(column), minimumOf(content));
    allocate(content, c.width, c.height);
    allocate(column, c.width, c.height);
    const auto boxedParts = boxed.laidOut();
    const auto flatParts = flat.laidOut();
    for (std::size_t part = 0; part < boxedParts.size(); ++part) {
        SCOPED_TRACE("part " + std::to_string(part));
        EXPECT_EQ(boundsOf(*flatParts[part], column), boundsOf(*boxedParts[part], content));
    }
    // The page not shown is unmapped with what lies beside it, as in the stack, so it is neither drawn nor reached
    // with Tab.
    const bool reportShown = c.page == "report";
    EXPECT_EQ(flat.startPage.get_child_visible(), !reportShown);
    EXPECT_EQ(flat.reportPage.get_child_visible(), reportShown);
    EXPECT_EQ(flat.inspector.get_child_visible(), reportShown);
    // Holds whichever page is shown: a page counts as inside itself, but what lies beside it does
    // not.
    EXPECT_TRUE(column.inPage(flat.reportPage));
    EXPECT_FALSE(column.inPage(flat.inspector));
    EXPECT_EQ(column.shownPageName(), c.page);

    while (auto* child = content.get_first_child()) content.remove(*child);
    // Containers and parts are all locals of this test, so every container gives up its children
    // before any of them is destroyed. The overlay keeps its main child apart from its overlays,
    // hence two calls.
    area.unset_child();
    area.remove_overlay(pages);
    while (auto* child = pages.get_first_child()) pages.remove(*child);
    while (auto* child = reportArea.get_first_child()) reportArea.remove(*child);
}

// The short case gives a height of 260, below the 300 the start page alone asks for, so both
// layouts must share out too little room in the same way. The last case has the inspector open on
// a report that is not shown, so the report, the divider and the inspector must all be left
// undrawn.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowColumnTest,
    ::testing::Values(Case{"wide", 1180, 700, false, false}, Case{"inspectorOpen", 1180, 700, false, true},
                      Case{"bannerShown", 1180, 700, true, false}, Case{"narrowWithAll", 700, 500, true, true},
                      Case{"shorterThanTheParts", 900, 260, true, true},
                      Case{"startShownBesideAClosedReport", 1180, 700, true, true, "start"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace WindowColumnTests
} // namespace quiverleaf::testing
