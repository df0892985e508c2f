// What assistive technologies are told of the toolkit's own parts.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::testing {
namespace AccessibilityTests {

GtkWidget* popoverMenuWithin(GtkWidget* widget) {
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_POPOVER_MENU(child)) return child;
        if (auto* found = popoverMenuWithin(child)) return found;
    }
    return nullptr;
}

// The menu of Copy and Select All that a text field or a selectable text opens by itself (Shift+F10, the menu key)
// reads the name of what it acts on, not the toolkit's type names.
TEST(AccessibilityTest, TheToolkitsOwnTextMenuReadsTheNameOfItsText) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Entry address;
    Accessibility::setName(address, "Website URL");
    Gtk::Label finding("Confirm indexing intent");
    finding.set_selectable(true);
    box.append(address);
    box.append(finding);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));

    const struct {
        const char* name;
        GtkWidget* opener;  // the widget whose own menu opens
        const char* read;
    } cases[] = {
        {"a text field", gtk_widget_get_first_child(GTK_WIDGET(address.gobj())), "Website URL"},
        {"a selectable label", GTK_WIDGET(finding.gobj()), "Confirm indexing intent"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(gtk_widget_grab_focus(testCase.opener));
        ASSERT_TRUE(gtk_widget_activate_action(testCase.opener, "menu.popup", nullptr));
        GtkWidget* menu = nullptr;
        ASSERT_TRUE(runMainLoopUntil([&] {
            menu = popoverMenuWithin(testCase.opener);
            return menu && gtk_widget_get_mapped(menu);
        }));
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(menu), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                            testCase.read);
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
        gtk_popover_popdown(GTK_POPOVER(menu));
    }
    window.close();
}

}  // namespace AccessibilityTests
}  // namespace quiverleaf::testing
