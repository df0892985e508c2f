#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"

#include <functional>
#include <string_view>

#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetText kMenuName{"quiverleaf-menu-name"};
constexpr WidgetMark kMenuFollowed{"quiverleaf-menu-followed"};
constexpr const char* kRowActionsFormat = "Row actions: %@";
constexpr std::size_t kRowMenuNameBytes = 60;

// Names every page of the stacks inside the widget, at any depth, by the name of each page (GTK's own name for it).
void namePagesWithin(GtkWidget* root, const std::function<std::string(const char* pageName)>& nameFor) {
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_STACK(child)) {
            for (auto* page = gtk_widget_get_first_child(child); page; page = gtk_widget_get_next_sibling(page)) {
                auto* stackPage = gtk_stack_get_page(GTK_STACK(child), page);
                if (!stackPage) continue;
                gtk_accessible_update_property(GTK_ACCESSIBLE(stackPage), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                               nameFor(gtk_stack_page_get_name(stackPage)).c_str(), -1);
            }
        }
        namePagesWithin(child, nameFor);
    }
}

// The pages GTK shows a menu's submenus on read as GTK names them, after the item that opens each. The first page
// is the menu itself: it says nothing, or a screen reader would say the menu's name a second time as it enters.
void nameMenuPages(GtkWidget* menu) {
    namePagesWithin(menu, [](const char* pageName) {
        return pageName && std::string_view(pageName) != "main" ? std::string(pageName) : std::string();
    });
}

void nameMenuNow(Gtk::PopoverMenu& menu) {
    const auto name = kMenuName.valueOrEmpty(menu);
    gtk_accessible_update_property(GTK_ACCESSIBLE(menu.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   shortenedInTheMiddle(name).c_str(), -1);
    nameMenuPages(GTK_WIDGET(menu.gobj()));
}

// The entries the menu shows now, in order: those of the page on screen that can take the focus.
void collectShownEntries(GtkWidget* root, std::vector<GtkWidget*>& entries) {
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_get_mapped(child)) continue;
        if (std::string_view(G_OBJECT_TYPE_NAME(child)) == "GtkModelButton") {
            if (gtk_widget_is_sensitive(child) && gtk_widget_get_focusable(child)) entries.push_back(child);
            continue;
        }
        collectShownEntries(child, entries);
    }
}

// Up and Down go round the menu's entries. GTK moves on past the last one to the scrolled area that holds them,
// out of every entry while the menu stays open, and the next keys reach the window behind it.
bool moveAmongEntries(Gtk::PopoverMenu& menu, bool forward) {
    std::vector<GtkWidget*> entries;
    collectShownEntries(GTK_WIDGET(menu.gobj()), entries);
    if (entries.empty()) return false;
    std::size_t at = entries.size();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (gtk_widget_has_focus(entries[index])) at = index;
    }
    const auto count = entries.size();
    const auto next = at == count ? (forward ? 0 : count - 1) : (forward ? (at + 1) % count : (at + count - 1) % count);
    if (next == at) {
        // The only entry: the focus stays, and a screen reader would say nothing. The entry is said again, as a
        // move round a longer menu says where it lands.
        gchar* text = nullptr;
        g_object_get(entries[at], "text", &text, nullptr);
        announce(menu, text ? text : "");
        g_free(text);
        return true;
    }
    gtk_widget_grab_focus(entries[next]);
    return true;
}

void keepArrowsWithinEntries(Gtk::PopoverMenu& menu) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&menu](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if (modifiers != Gdk::ModifierType{}) return false;
            if (key == GDK_KEY_Down || key == GDK_KEY_KP_Down) return moveAmongEntries(menu, true);
            if (key == GDK_KEY_Up || key == GDK_KEY_KP_Up) return moveAmongEntries(menu, false);
            return false;
        },
        false);
    menu.add_controller(keys);
}

GtkWidget* menuBarOf(Gtk::Window& window) {
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(window.gobj())); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_POPOVER_MENU_BAR(child)) return child;
    }
    return nullptr;
}
}  // namespace

void nameStackPagesWithin(Gtk::Widget& widget, const std::string& name) {
    namePagesWithin(widget.gobj(), [&name](const char*) { return name; });
}

void nameMenu(Gtk::PopoverMenu& menu, const std::string& name) {
    kMenuName.set(menu, name);
    nameMenuNow(menu);
    if (kMenuFollowed.isOn(menu)) return;
    kMenuFollowed.set(menu);
    keepArrowsWithinEntries(menu);
    // A new model gives the menu new pages; they are named as the menu opens.
    menu.signal_show().connect([&menu] { nameMenuNow(menu); });
}

bool isNamedMenu(const Gtk::PopoverMenu& menu) { return kMenuName.find(menu) != nullptr; }

void nameRowMenu(Gtk::PopoverMenu& menu, const std::string& rowText) {
    // The row's start is enough to know it by: its whole text is read where it stands.
    nameMenu(menu, localizedFormat(kRowActionsFormat, {spokenTitle(rowText, kRowMenuNameBytes)}));
}

void nameMenuBar(Gtk::Window& window) {
    auto* bar = menuBarOf(window);
    if (!bar) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL, window.get_title().c_str(), -1);
    // Each title of the bar holds its label and the menu it opens.
    for (auto* item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item)) {
        std::string title;
        GtkWidget* menu = nullptr;
        for (auto* part = gtk_widget_get_first_child(item); part; part = gtk_widget_get_next_sibling(part)) {
            if (GTK_IS_LABEL(part)) title = gtk_label_get_text(GTK_LABEL(part));
            if (GTK_IS_POPOVER_MENU(part)) menu = part;
        }
        if (menu && !title.empty()) nameMenu(*Glib::wrap(GTK_POPOVER_MENU(menu)), title);
    }
}

}  // namespace quiverleaf::Accessibility
