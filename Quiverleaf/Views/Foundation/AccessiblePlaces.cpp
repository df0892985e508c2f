/*
 * Keeps a widget's place as text and tells it through its name or its description, as
 * saysPlaceInName decides; the numeric position goes to GTK separately and leaves that text alone.
 */
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

void setPlace(Gtk::Widget& widget, const std::string& place) {
    // A label's text changes as its row's widget shows another row: the name is composed anew every time.
    kPlace.set(widget, place);
    if (saysPlaceInName(widget)) tellName(widget);
    else tellDescription(widget);
}

std::string placeOf(const Gtk::Widget& widget) { return kPlace.valueOrEmpty(widget); }

void setNameAndPlace(Gtk::Widget& widget, const std::string& name, const std::string& place) {
    makeNamedBoxAGroup(widget);
    // Both are stored before either is told, so that the name goes out once with its new place,
    // not first with the old one.
    kGivenName.set(widget, name);
    kPlace.set(widget, place);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    tellName(widget);
    // A heading, or a widget left without a name, has just told its name without the place, so
    // "Row 3 of 850" goes into the description.
    if (!saysPlaceInName(widget)) tellDescription(widget);
}

void setPosition(Gtk::Widget& widget, std::size_t position, std::size_t setSize) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_POS_IN_SET,
                                   static_cast<int>(position), GTK_ACCESSIBLE_RELATION_SET_SIZE,
                                   static_cast<int>(setSize), -1);
}

}  // namespace quiverleaf::Accessibility
