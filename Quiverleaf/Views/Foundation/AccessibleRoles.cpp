#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kReadingStop{"quiverleaf-reading-stop"};
constexpr const char* kHeadingLevelFormat = "Level %lld";
}  // namespace

void setHidden(Gtk::Widget& widget, bool hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden ? TRUE : FALSE,
                                -1);
}

void makeDecorative(Gtk::Widget& widget) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
    setHidden(widget);
}

void makeHeading(Gtk::Widget& widget, int level, const std::string& detail) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, level, -1);
    // GTK 4.8 keeps the level to itself on the accessibility bus: the heading says it after its text.
    const auto levelText = localizedFormat(kHeadingLevelFormat, {level});
    setDescription(widget, spokenSentences(levelText, detail));
    // Kept until its first focus, the level would come again right after it ("Level 2. | Level 2").
    flushPendingAccessibleStateOnceDrawn(widget);
}

void makeLink(Gtk::Widget& widget, std::function<void()> follow) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LINK, nullptr);
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [follow = std::move(follow)](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if (modifiers != Gdk::ModifierType{}) return false;
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            follow();
            return true;
        },
        false);
    widget.add_controller(keys);
}

void makeReadingStop(Gtk::Widget& widget, const std::string& text) {
    // A heading stays one, read by its level.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) != GTK_ACCESSIBLE_ROLE_HEADING)
        g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
    widget.set_focusable(true);
    // Drawn with a focus ring as a control is: the theme gives a plain container none.
    widget.add_css_class("quiverleaf-reading-stop");
    kReadingStop.set(widget);
    setName(widget, text);
}

bool isReadingStop(const Gtk::Widget& widget) { return kReadingStop.isOn(widget); }

}  // namespace quiverleaf::Accessibility
