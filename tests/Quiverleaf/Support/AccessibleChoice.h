// What a screen reader is told of one of a group of choices.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/checkbutton.h>

#include <string>

#include "Quiverleaf/Support/WidgetQueries.h"

namespace quiverleaf::testing {

inline Gtk::CheckButton* choiceLabelled(Gtk::Widget& root, const std::string& label) {
    return findFirst<Gtk::CheckButton>(root, [&](Gtk::CheckButton& choice) { return choice.get_label().raw() == label; });
}

// Empty when the choice labelled `label` under `root` reads as a radio button, checked as `checked`; else what a
// screen reader is told instead.
inline std::string choiceMismatch(Gtk::Widget& root, const std::string& label, bool checked) {
    auto* choice = choiceLabelled(root, label);
    if (!choice) return "no choice " + label;
    auto* accessible = GTK_ACCESSIBLE(choice->gobj());
    if (!gtk_test_accessible_has_role(accessible, GTK_ACCESSIBLE_ROLE_RADIO)) return label + ": not a radio button";
    if (!gtk_test_accessible_has_state(accessible, GTK_ACCESSIBLE_STATE_CHECKED)) return label + ": no checked state";
    char* mismatch = gtk_test_accessible_check_state(
        accessible, GTK_ACCESSIBLE_STATE_CHECKED, checked ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE);
    std::string said = mismatch ? label + ": " + mismatch : std::string();
    g_free(mismatch);
    return said;
}

} // namespace quiverleaf::testing
