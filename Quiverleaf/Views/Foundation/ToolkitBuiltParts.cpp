#include "Quiverleaf/Views/Foundation/ToolkitBuiltParts.h"

#include <algorithm>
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

// Made by the toolkit as a whole, not through this program's own code (a file chooser).
bool isToolkitBuiltWindow(GtkWidget* root) { return GTK_IS_FILE_CHOOSER_DIALOG(root); }

bool isPrivatePart(GtkWidget* widget) {
    const std::string_view name = G_OBJECT_TYPE_NAME(widget);
    return std::ranges::any_of(kPrivatePartClasses, [&](const PrivatePartClass& each) { return each.typeName == name; });
}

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

void nameMenuAfterItsOwner(GtkWidget* widget) {
    auto& menu = *Glib::wrap(GTK_POPOVER_MENU(widget));
    for (auto* owner = gtk_widget_get_parent(widget); owner && !isNamedMenu(menu); owner = gtk_widget_get_parent(owner)) {
        const auto name = nameOf(*Glib::wrap(owner));
        if (!name.empty()) nameMenu(menu, name);
    }
}

void nameScrollbarByDirection(GtkWidget* widget) {
    const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(widget)) == GTK_ORIENTATION_VERTICAL;
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   L10n::string(vertical ? kVertical : kHorizontal).c_str(), -1);
}

gboolean onRealize(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    auto* object = g_value_get_object(&parameters[0]);
    if (!GTK_IS_WIDGET(object)) return TRUE;
    auto* widget = GTK_WIDGET(object);
    // A screen reader may have met the parts of a window the toolkit builds whole already, and a role can no longer
    // change then. Its tooltips are descriptions as ours are ("Open your personal folder"), said again after the
    // first focus unless shown to them once drawn.
    if (auto* root = gtk_widget_get_root(widget); root && isToolkitBuiltWindow(GTK_WIDGET(root))) {
        if (gtk_widget_get_has_tooltip(widget)) flushPendingAccessibleStateOnceDrawn(*Glib::wrap(widget));
        return TRUE;
    }
    if (isPrivatePart(widget) &&
        gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) == GTK_ACCESSIBLE_ROLE_WIDGET) {
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    }
    if (GTK_IS_POPOVER_MENU(widget)) nameMenuAfterItsOwner(widget);
    if (GTK_IS_SCROLLBAR(widget) && !kGivenName.find(*Glib::wrap(widget))) nameScrollbarByDirection(widget);
    if (GTK_IS_BUTTON(widget) && gtk_widget_get_has_tooltip(widget)) tellTooltipOf(*Glib::wrap(widget));
    // A value label's tooltip shows its whole text, which its name says already.
    if (GTK_IS_LABEL(widget) && gtk_widget_get_has_tooltip(widget)) followTooltip(*Glib::wrap(widget));
    return TRUE;
}
}  // namespace

void watchToolkitBuiltParts() {
    // As a widget is realised: before it is shown, and so before a screen reader meets it. (GLib emits no change
    // of a widget's parent to a hook unless someone listens on that very widget.)
    static const bool installed = [] {
        auto* widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, onRealize, nullptr, nullptr);
        g_type_class_unref(widgetClass);
        return true;
    }();
    (void)installed;
}

}  // namespace quiverleaf::Accessibility
