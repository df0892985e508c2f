#include "Quiverleaf/Views/Report/Panes/RememberedExpanders.h"

#include <utility>

#include <gtkmm/label.h>

#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Panes/InspectionLabels.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"

namespace quiverleaf::InspectionWidgets {

void RememberedExpanders::rememberIn(ReportDisclosures& store, std::string prefix) {
    store_ = &store;
    prefix_ = std::move(prefix);
}

Gtk::Expander* RememberedExpanders::expander(const std::string& key, Gtk::Widget& label, Gtk::Widget& content) {
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    expander->set_label_widget(label);
    // A disclosure reads its title only when told it.
    if (auto* title = dynamic_cast<Gtk::Label*>(&label)) {
        Accessibility::setName(*expander, title->get_text());
    }
    expander->set_child(content);
    followDisclosure(*expander, *store_, ReportDisclosures::key(prefix_, key));
    return expander;
}

Gtk::Expander* RememberedExpanders::expander(const std::string& key, const std::string& label, Gtk::Widget& content) {
    return expander(key, *caption(label, false, false), content);
}

}  // namespace quiverleaf::InspectionWidgets
