/*
 * Creates the boxes and buttons as managed widgets, so the parent a caller adds them to owns them.
 * Both kinds of button hand their action straight to the clicked signal, so whatever an action
 * captures by reference must live as long as the button.
 */
#include "Quiverleaf/Views/Report/Panes/InspectionButtons.h"

#include <utility>

#include <gtkmm/image.h>

#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::InspectionWidgets {

namespace {
constexpr int kButtonIconSize = 14;
}  // namespace

Gtk::Box* vertical(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

Gtk::Widget* flexibleSpace() {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    return space;
}

Gtk::Button* textButton(const std::string& title, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>(title);
    button->set_valign(Gtk::Align::CENTER);
    button->set_halign(Gtk::Align::START);
    button->signal_clicked().connect(std::move(action));
    return button;
}

Gtk::Button* iconButton(Symbol symbol, const std::string& help, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*ViewStyle::makeIcon(symbol, kButtonIconSize));
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    ViewStyle::setTooltip(*button, help);
    // The button's child is an icon without text, so the help has to serve as its accessible name
    // as well as its tooltip.
    Accessibility::setName(*button, help);
    button->set_valign(Gtk::Align::START);
    button->signal_clicked().connect(std::move(action));
    return button;
}

}  // namespace quiverleaf::InspectionWidgets
