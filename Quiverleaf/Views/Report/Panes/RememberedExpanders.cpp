#include "Quiverleaf/Views/Report/Panes/RememberedExpanders.h"

#include <utility>

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Panes/InspectionLabels.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"

namespace quiverleaf::InspectionWidgets {

namespace {

// The texts a title shows, in order: a capability and its state drawn side by side read as one name.
std::string shownText(Gtk::Widget& title) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&title)) return label->get_text();
    std::string text;
    for (auto* child = title.get_first_child(); child; child = child->get_next_sibling()) {
        if (child->get_visible()) text = spokenSentences(text, shownText(*child));
    }
    return text;
}

}  // namespace

void RememberedExpanders::rememberIn(ReportDisclosures& store, std::string prefix) {
    store_ = &store;
    prefix_ = std::move(prefix);
}

Gtk::Expander* RememberedExpanders::expander(const std::string& key, Gtk::Widget& label, Gtk::Widget& content) {
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    expander->set_label_widget(label);
    // A disclosure reads its title only when told it; untold, GTK reads it by its type ("gtkmm__GtkExpander").
    Accessibility::setName(*expander, shownText(label));
    expander->set_child(content);
    followDisclosure(*expander, *store_, ReportDisclosures::key(prefix_, key));
    return expander;
}

Gtk::Expander* RememberedExpanders::expander(const std::string& key, const std::string& label, Gtk::Widget& content) {
    return expander(key, *caption(label, false, false), content);
}

}  // namespace quiverleaf::InspectionWidgets
