/*
 * Lays out the row of mode controls once, in the constructor, and ties each one to a window action
 * by name, so no click handlers are needed here. The model is read only in update(), which the
 * owner calls again when the page or mode changes. The bar keeps a reference to that model, which
 * must outlive it.
 */
#include "Quiverleaf/Views/MainWindow/ModeBar.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"
#include "Quiverleaf/Views/MainWindow/ReaderModeBarLayout.h"

namespace quiverleaf {

using MainWindowSupport::setVisibleIfChanged;

ModeBar::ModeBar(const ShownPage& model) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 14), model_(model) {
    auto* view = Gtk::make_managed<Gtk::Label>(L10n::string("View"));
    for (auto [label, mode] :
         {std::pair{"Barepage", BrowserMode::reader}, std::pair{"Stylesheet on", BrowserMode::live}}) {
        auto& choice = modes_.add(L10n::string(label));
        choice.set_action_name("win.view-mode");
        // Both choices name the same action, so the target string is all that tells them apart.
        choice.set_action_target_value(Glib::Variant<Glib::ustring>::create(std::string(rawValue(mode))));
    }
    auto* modeGroup = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    modeGroup->append(*view);
    modeGroup->append(modes_);

    auto* scriptLabel = Gtk::make_managed<Gtk::Label>(L10n::string("JavaScript"));
    auto* scripts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    scripts->set_tooltip_text(
        L10n::string("Barepage captures a separate rendered document. Stylesheet on displays the website "
                     "with its styling. JavaScript allows website scripts in either view. Turning this "
                     "off reloads in a new temporary session."));
    // The switch and its words read as one part under the tooltip.
    Accessibility::makeGroup(*scripts);
    // Without this the switch would be stretched to the full height of the row.
    javaScript_.set_valign(Gtk::Align::CENTER);
    // The visible words are a separate label not tied to the switch, so the switch needs a name of
    // its own.
    Accessibility::setName(javaScript_, L10n::string("JavaScript"));
    javaScript_.set_action_name("win.javascript");
    scripts->append(javaScript_);
    scripts->append(*scriptLabel);
    originalHTML_.set_label(L10n::string("Original HTML"));
    originalHTML_.set_action_name("win.original-html");

    auto* spacer = Gtk::make_managed<Gtk::Box>();
    // Takes up the spare width, which pushes the Lighthouse button to the far end; at least 12
    // pixels of gap remain when there is none to spare.
    spacer->set_hexpand(true);
    spacer->set_size_request(12, -1);
    lighthouse_.set_label(L10n::string("Lighthouse"));
    lighthouse_.set_tooltip_text(L10n::string("Run a separate Chrome audit through Google PageSpeed"));
    lighthouse_.set_action_name("win.lighthouse");

    auto* rest = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, ReaderModeBarLayout::kRowSpacing);
    rest->append(*scripts);
    rest->append(originalHTML_);
    rest->append(*spacer);
    rest->append(lighthouse_);
    auto* layout = Gtk::make_managed<ReaderModeBarLayout>(*modeGroup, *rest);
    layout->set_hexpand(true);
    append(*layout);
    add_css_class("quiverleaf-bar");
    add_css_class("quiverleaf-padded-bar");
}

// Offers the original only in reader mode with JavaScript on; live mode, or reader mode with
// scripts off, hides it. The constructor does not set this, so the button keeps its default
// visibility until the first call.
void ModeBar::update() {
    setVisibleIfChanged(originalHTML_, model_.browserMode() == BrowserMode::reader && model_.javaScriptEnabled());
}

} // namespace quiverleaf
