// What a screen reader is told of one of a group of choices.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/checkbutton.h>

#include <string>

namespace quiverleaf::testing {

inline Gtk::CheckButton* choiceLabelled(Gtk::Widget& root, const std::string& label) {
    auto* choice = dynamic_cast<Gtk::CheckButton*>(&root);
    if (choice && choice->get_label().raw() == label) return choice;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* found = choiceLabelled(*child, label)) return found;
    }
    return nullptr;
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
