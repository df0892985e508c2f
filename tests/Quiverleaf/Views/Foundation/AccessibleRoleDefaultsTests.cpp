// How widgets read once realised, with the role defaults and the watch over the toolkit's own parts that the
// application installs at start-up (as the tests' main does): a widget that only lays out is no group a screen
// reader must examine at every focus beneath it, and nothing reads by its type's name.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::testing {
namespace {

GtkAccessibleRole roleOf(Gtk::Widget& widget) { return gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())); }

// Shows the widget in a window of its own until the test's end.
struct Shown {
    explicit Shown(Gtk::Widget& widget) {
        window.set_default_size(200, 120);
        window.set_child(widget);
        window.present();
    }
    ~Shown() { window.close(); }
    Gtk::Window window;
};

struct BoxCase {
    const char* name;
    std::function<void(Gtk::Box&)> prepare;
    GtkAccessibleRole reads;
};

const BoxCase kBoxes[] = {
    {"a box that only lays out", [](Gtk::Box&) {}, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a named box", [](Gtk::Box& box) { Accessibility::setName(box, "Modes"); }, GTK_ACCESSIBLE_ROLE_GROUP},
    {"a box with a tooltip alone", [](Gtk::Box& box) { box.set_tooltip_text("Modes"); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a box with a tooltip, made a group",
     [](Gtk::Box& box) {
         box.set_tooltip_text("Modes");
         Accessibility::makeGroup(box);
     },
     GTK_ACCESSIBLE_ROLE_GROUP},
    {"a box given a role of its own, then named",
     [](Gtk::Box& box) {
         g_object_set(box.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST, nullptr);
         Accessibility::setName(box, "Modes");
     },
     GTK_ACCESSIBLE_ROLE_LIST},
};

TEST(AccessibleRoleDefaults, ABoxReadsAsAGroupOnlyWhenNamed) {
    for (const auto& each : kBoxes) {
        SCOPED_TRACE(each.name);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->append(*Gtk::make_managed<Gtk::Label>("Reeds"));
        each.prepare(*box);
        Shown shown(*box);
        ASSERT_TRUE(waitUntilDrawn(shown.window));
        EXPECT_EQ(roleOf(*box), each.reads);
    }
}

// A widget this program draws itself, as a report row does.
class DrawnByUs final : public Gtk::Widget {};

struct ClassCase {
    const char* name;
    std::function<Gtk::Widget*()> make;
    GtkAccessibleRole reads;
};

// GTK 4.8 gives these no role, and a screen reader would read each by its type's name ("gtkmm__GtkOverlay"); the
// controls keep their own.
const ClassCase kClasses[] = {
    {"an overlay", [] { return Gtk::make_managed<Gtk::Overlay>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a frame", [] { return Gtk::make_managed<Gtk::Frame>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a divided pair", [] { return Gtk::make_managed<Gtk::Paned>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a drawing", [] { return Gtk::make_managed<Gtk::DrawingArea>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a busy sign", [] { return Gtk::make_managed<Gtk::Spinner>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a widget drawn by this program", [] { return Gtk::make_managed<DrawnByUs>(); }, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a scale, a range of its own", [] { return Gtk::make_managed<Gtk::Scale>(); }, GTK_ACCESSIBLE_ROLE_SLIDER},
    {"a button", [] { return Gtk::make_managed<Gtk::Button>("Reeds"); }, GTK_ACCESSIBLE_ROLE_BUTTON},
};

TEST(AccessibleRoleDefaults, WhatOnlyLaysOutOrDrawsReadsAsAPlainContainerAndAControlAsItself) {
    for (const auto& each : kClasses) {
        SCOPED_TRACE(each.name);
        auto* widget = each.make();
        Shown shown(*widget);
        ASSERT_TRUE(waitUntilDrawn(shown.window));
        EXPECT_EQ(roleOf(*widget), each.reads);
    }
}

struct PartCase {
    const char* name;
    std::function<Gtk::Widget*()> make;
    const char* partType;
    const char* insideType;  // the part that holds it, where GTK builds the same class elsewhere with a role
};

// The parts GTK builds inside its own widgets, of classes it keeps to itself.
const PartCase kParts[] = {
    {"a scroll bar's slider",
     [] {
         auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
         scroller->set_policy(Gtk::PolicyType::ALWAYS, Gtk::PolicyType::ALWAYS);
         return scroller;
     },
     "GtkGizmo", "GtkGizmo"},
    {"a check box's indicator", [] { return Gtk::make_managed<Gtk::CheckButton>("Reeds"); }, "GtkBuiltinIcon", nullptr},
    {"a divider's handle",
     [] {
         auto* paned = Gtk::make_managed<Gtk::Paned>();
         paned->set_start_child(*Gtk::make_managed<Gtk::Label>("Reeds"));
         paned->set_end_child(*Gtk::make_managed<Gtk::Label>("Rushes"));
         return paned;
     },
     "GtkPanedHandle", nullptr},
};

TEST(ToolkitBuiltParts, TheToolkitsOwnPartsReadAsPlainContainers) {
    for (const auto& each : kParts) {
        SCOPED_TRACE(each.name);
        auto* widget = each.make();
        Shown shown(*widget);
        ASSERT_TRUE(waitUntilDrawn(shown.window));
        auto* part = findFirst<Gtk::Widget>(*widget, [&](Gtk::Widget& candidate) {
            const auto* holder = candidate.get_parent();
            return G_OBJECT_TYPE_NAME(candidate.gobj()) == std::string(each.partType) &&
                   (!each.insideType || (holder && G_OBJECT_TYPE_NAME(holder->gobj()) == std::string(each.insideType)));
        });
        ASSERT_NE(part, nullptr) << "GTK builds it no more";
        EXPECT_EQ(roleOf(*part), GTK_ACCESSIBLE_ROLE_GENERIC);
    }
}

// A scrolled window builds its scroll bars itself; each reads its direction, not "GtkScrollbar".
TEST(ToolkitBuiltParts, AScrolledWindowsScrollBarsReadTheirDirection) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::ALWAYS, Gtk::PolicyType::ALWAYS);
    scroller->set_child(*Gtk::make_managed<Gtk::Label>("Reeds"));
    Shown shown(*scroller);
    ASSERT_TRUE(waitUntilDrawn(shown.window));
    const struct {
        Gtk::Widget* scrollbar;
        const char* reads;
    } cases[] = {{scroller->get_vscrollbar(), "Vertical"}, {scroller->get_hscrollbar(), "Horizontal"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.reads);
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(each.scrollbar->gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_LABEL, each.reads);
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
    }
}

}  // namespace
}  // namespace quiverleaf::testing
