// Disclosure groups that remember whether the user opened them, by a key of the pane's choosing, so a rebuild
// (another find text) keeps them open. In the report they are kept in the report's store, so the pane built again
// when its row comes back into view opens the same.
#pragma once

#include <string>

#include <gtkmm/expander.h>

#include "Quiverleaf/Model/Report/ReportDisclosures.h"

namespace quiverleaf::InspectionWidgets {

class RememberedExpanders {
public:
    RememberedExpanders() = default;
    RememberedExpanders(const RememberedExpanders&) = delete;
    RememberedExpanders& operator=(const RememberedExpanders&) = delete;

    // Keeps them in the store, which must outlive this, under the prefix; call before any expander is made.
    void rememberIn(ReportDisclosures& store, std::string prefix);
    // A group collapsed at first that remembers its state under the key.
    Gtk::Expander* expander(const std::string& key, Gtk::Widget& label, Gtk::Widget& content);
    Gtk::Expander* expander(const std::string& key, const std::string& label, Gtk::Widget& content);

private:
    ReportDisclosures own_;
    ReportDisclosures* store_ = &own_;
    std::string prefix_;
};

}  // namespace quiverleaf::InspectionWidgets
