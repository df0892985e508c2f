// How our boxes read once realised, with the role defaults the application installs at start-up (as the tests'
// main does): a box that only lays out is no group a screen reader must examine at every focus beneath it.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::testing {
namespace {

struct BoxCase {
    const char* name;
    std::function<void(Gtk::Box&)> prepare;
    GtkAccessibleRole reads;
};

const BoxCase kBoxes[] = {
    {"a box that only lays out", [](Gtk::Box&) {}, GTK_ACCESSIBLE_ROLE_GENERIC},
    {"a named box", [](Gtk::Box& box) { Accessibility::setName(box, "Modes"); }, GTK_ACCESSIBLE_ROLE_GROUP},
    {"a box with a tooltip", [](Gtk::Box& box) { box.set_tooltip_text("Modes"); }, GTK_ACCESSIBLE_ROLE_GROUP},
    {"a box given a role of its own",
     [](Gtk::Box& box) { g_object_set(box.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST, nullptr); },
     GTK_ACCESSIBLE_ROLE_LIST},
};

TEST(AccessibleRoleDefaults, ABoxReadsAsAGroupOnlyWhenNamed) {
    for (const auto& each : kBoxes) {
        SCOPED_TRACE(each.name);
        Gtk::Window window;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->append(*Gtk::make_managed<Gtk::Label>("Reeds"));
        each.prepare(*box);
        window.set_child(*box);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(box->gobj())), each.reads);
        window.close();
    }
}

}  // namespace
}  // namespace quiverleaf::testing
