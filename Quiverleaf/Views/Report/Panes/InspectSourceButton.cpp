#include "Quiverleaf/Views/Report/Panes/InspectSourceButton.h"

#include <gtkmm/image.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr const char* kInspectSourceHelp = "Inspect source evidence";
constexpr int kInspectIconSize = 14;
}  // namespace

Gtk::Button* makeInspectSourceButton(MarkupInspection& model, ReaderSelection selection, const std::string& subject) {
    return makeInspectSourceButton(model, [selection] { return selection; }, subject);
}

Gtk::Button* makeInspectSourceButton(MarkupInspection& model, std::function<ReaderSelection()> selection,
                                     const std::string& subject) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* icon = ViewStyle::makeIcon(Symbol::markup, kInspectIconSize);
    icon->add_css_class("dim-label");
    button->set_child(*icon);
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    button->set_valign(Gtk::Align::CENTER);
    const auto help = L10n::string(kInspectSourceHelp);
    ViewStyle::setTooltip(*button, help);
    // Several in one row (a card per crawler, a line per occurrence) are told apart by what each inspects.
    Accessibility::setName(*button, subject.empty() ? help : help + ": " + subject);
    Accessibility::markSecondary(*button);
    // The model outlives the report's widgets: it is the window's.
    button->signal_clicked().connect([&model, selection = std::move(selection)] { model.inspectMarkup(selection()); });
    return button;
}

}  // namespace quiverleaf
