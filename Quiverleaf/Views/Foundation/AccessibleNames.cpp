#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetText kSaidName{"quiverleaf-said-name"};

bool isHeading(const Gtk::Widget& widget) {
    return gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(const_cast<GtkWidget*>(widget.gobj()))) ==
           GTK_ACCESSIBLE_ROLE_HEADING;
}
}  // namespace

// A name may quote a page's heading or link text of any length; a screen reader reads it in one breath.
// A button labels itself by its child, and an icon's child is named by its type: the name given here goes first.
void setName(Gtk::Widget& widget, const std::string& name) {
    makeNamedBoxAGroup(widget);
    kGivenName.set(widget, name);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    tellName(widget);
}

std::string nameOf(const Gtk::Widget& widget) {
    if (const auto* name = kGivenName.find(widget)) return *name;
    if (const auto* label = dynamic_cast<const Gtk::Label*>(&widget)) return label->get_text();
    if (const auto* button = dynamic_cast<const Gtk::Button*>(&widget); button && !button->get_label().empty())
        return button->get_label();
    if (const auto* check = dynamic_cast<const Gtk::CheckButton*>(&widget); check && !check->get_label().empty())
        return check->get_label();
    return widget.get_tooltip_text();
}

std::string spokenNameOf(const Gtk::Widget& widget) { return kSaidName.valueOrEmpty(widget); }

bool saysPlaceInName(const Gtk::Widget& widget) { return !nameOf(widget).empty() && !isHeading(widget); }

// The name with the place after it, where the widget has both; told again only when it changed.
void tellName(Gtk::Widget& widget) {
    const auto name = nameOf(widget);
    const auto place = isHeading(widget) ? std::string() : kPlace.valueOrEmpty(widget);
    const auto said =
        shortenedInTheMiddle(place.empty() || name.empty() ? spokenText(name)
                                                           : spokenSentences(shortenedInTheMiddle(name), place));
    if (const auto* before = kSaidName.find(widget); before && *before == said) return;
    kSaidName.set(widget, said);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, said.c_str(), -1);
}

}  // namespace quiverleaf::Accessibility
