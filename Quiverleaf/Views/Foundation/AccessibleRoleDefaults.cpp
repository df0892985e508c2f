#include "Quiverleaf/Views/Foundation/AccessibleRoleDefaults.h"

#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr const char* kVertical = "Vertical";
constexpr const char* kHorizontal = "Horizontal";

bool isToolkitType(GType type) {
    const std::string_view name = g_type_name(type);
    return name.starts_with("Gtk") || name.starts_with("gtkmm__Gtk");
}

// Made by the toolkit, not through this program's own code.
bool isToolkitBuilt(GType type) { return std::string_view(g_type_name(type)).starts_with("Gtk"); }

constexpr WidgetMark kTooltipFollowed{"quiverleaf-tooltip-followed"};

// A tooltip is the widget's description, said only where it adds to the name, also when it changes.
void followTooltip(Gtk::Widget& widget) {
    tellTooltip(widget);
    if (kTooltipFollowed.isOn(widget)) return;
    kTooltipFollowed.set(widget);
    widget.property_tooltip_text().signal_changed().connect([&widget] { tellTooltip(widget); });
}

// A control's tooltip is said once, as the control is read. Kept until the control's first focus, it would come
// again right after it ("Toggle bookmark (Ctrl+D)" twice).
void tellTooltipOf(Gtk::Widget& widget) {
    followTooltip(widget);
    flushPendingAccessibleStateOnceDrawn(widget);
}

gboolean giveRoleAndName(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    auto* object = g_value_get_object(&parameters[0]);
    if (!GTK_IS_WIDGET(object)) return TRUE;
    auto* widget = GTK_WIDGET(object);
    // A window the toolkit builds itself (a file chooser) answers for its widgets; a screen reader may have met
    // them already, and a role can no longer change then.
    if (auto* root = gtk_widget_get_root(widget); root && isToolkitBuilt(G_OBJECT_TYPE(root))) {
        // Its tooltips are descriptions as ours are ("Open your personal folder"), said again after the first
        // focus unless shown to them once drawn.
        if (gtk_widget_get_has_tooltip(widget)) flushPendingAccessibleStateOnceDrawn(*Glib::wrap(widget));
        return TRUE;
    }
    auto* accessible = GTK_ACCESSIBLE(widget);
    // Only the toolkit's own kinds: a web view, say, answers for what lies inside it itself.
    if (gtk_accessible_get_accessible_role(accessible) == GTK_ACCESSIBLE_ROLE_WIDGET &&
        isToolkitType(G_OBJECT_TYPE(widget))) {
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    }
    // GTK 4.8 makes every box a group, which a screen reader examines as a panel at each focus below it, to learn
    // whether it only lays out: a report row lies under half a dozen, and a move down the rows waited on their
    // questions. A box no one named only lays out, and reads as such (as boxes do in later GTK).
    if (GTK_IS_BOX(widget) && gtk_accessible_get_accessible_role(accessible) == GTK_ACCESSIBLE_ROLE_GROUP &&
        nameOf(*Glib::wrap(widget)).empty()) {
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    }
    // A menu the toolkit opens by itself, a text's or a label's own (Copy, Select All), reads the name of what it
    // acts on, as every menu of ours does.
    if (GTK_IS_POPOVER_MENU(widget)) {
        auto& menu = *Glib::wrap(GTK_POPOVER_MENU(widget));
        for (auto* owner = gtk_widget_get_parent(widget); owner && !isNamedMenu(menu);
             owner = gtk_widget_get_parent(owner)) {
            const auto name = nameOf(*Glib::wrap(owner));
            if (!name.empty()) nameMenu(menu, name);
        }
    }
    if (GTK_IS_BUTTON(widget) && gtk_widget_get_has_tooltip(widget)) tellTooltipOf(*Glib::wrap(widget));
    // A value label's tooltip shows its whole text, which its name says already.
    if (GTK_IS_LABEL(widget) && gtk_widget_get_has_tooltip(widget)) followTooltip(*Glib::wrap(widget));
    if (GTK_IS_SCROLLBAR(widget) && !kGivenName.find(*Glib::wrap(widget))) {
        const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(widget)) == GTK_ORIENTATION_VERTICAL;
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       L10n::string(vertical ? kVertical : kHorizontal).c_str(), -1);
    }
    return TRUE;
}
}  // namespace

void installRoleDefaults() {
    // As a widget is realised: before it is shown, and so before a screen reader meets it. (GLib emits no change
    // of a widget's parent to a hook unless someone listens on that very widget.)
    static const bool installed = [] {
        auto* widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, giveRoleAndName, nullptr, nullptr);
        g_type_class_unref(widgetClass);
        return true;
    }();
    (void)installed;
}

}  // namespace quiverleaf::Accessibility
