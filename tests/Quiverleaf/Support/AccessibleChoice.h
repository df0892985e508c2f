// What a screen reader is told of one of a set of linked toggle buttons.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/togglebutton.h>

#include <string>

namespace quiverleaf::testing {

inline Gtk::ToggleButton* toggleLabelled(Gtk::Widget& root, const std::string& label) {
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(&root); toggle && toggle->get_label().raw() == label) return toggle;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* found = toggleLabelled(*child, label)) return found;
    }
    return nullptr;
}

// Empty when the toggle button labelled `label` under `root` reads as a radio button, checked as `checked`;
// else what a screen reader is told instead.
inline std::string choiceMismatch(Gtk::Widget& root, const std::string& label, bool checked) {
    auto* toggle = toggleLabelled(root, label);
    if (!toggle) return "no toggle button " + label;
    auto* accessible = GTK_ACCESSIBLE(toggle->gobj());
    if (!gtk_test_accessible_has_role(accessible, GTK_ACCESSIBLE_ROLE_RADIO)) return label + ": not a radio button";
    if (!gtk_test_accessible_has_state(accessible, GTK_ACCESSIBLE_STATE_CHECKED)) return label + ": no checked state";
    char* mismatch = gtk_test_accessible_check_state(
        accessible, GTK_ACCESSIBLE_STATE_CHECKED, checked ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE);
    std::string said = mismatch ? label + ": " + mismatch : std::string();
    g_free(mismatch);
    return said;
}

} // namespace quiverleaf::testing
