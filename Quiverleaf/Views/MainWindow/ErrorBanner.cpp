/*
 * Lays out a row of icon, message and dismiss button, and fills it from the model on demand. The
 * button only clears errors in the model; the text and visibility change when update() next runs,
 * so it has to run after either error changes.
 */
#include "Quiverleaf/Views/MainWindow/ErrorBanner.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

namespace quiverleaf {

using MainWindowSupport::setVisibleIfChanged;

ErrorBanner::ErrorBanner(ShownErrors& model) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), model_(model) {
    auto* warning = Gtk::make_managed<Gtk::Image>();
    warning->set_from_icon_name("dialog-warning-symbolic");
    warning->add_css_class("warning");
    // Aligned to the top, so the icon stays by the first line when a long message wraps.
    warning->set_valign(Gtk::Align::START);
    text_.set_selectable(true);
    text_.set_wrap(true);
    text_.set_xalign(0);
    text_.set_hexpand(true);
    auto* dismiss = Gtk::make_managed<Gtk::Button>();
    dismiss->set_icon_name("window-close-symbolic");
    dismiss->set_has_frame(false);
    dismiss->set_tooltip_text(L10n::string("Dismiss error"));
    Accessibility::setName(*dismiss, L10n::string("Dismiss error"));
    dismiss->set_valign(Gtk::Align::START);
    dismiss->signal_clicked().connect([this] {
        // With only this one cleared, the next update() would fall back to a browser error still
        // set.
        model_.setError(std::nullopt);
        model_.browser().clearError();
    });
    append(*warning);
    append(text_);
    append(*dismiss);
    add_css_class("quiverleaf-error-banner");
}

void ErrorBanner::update() {
    // The reader model's message wins over the live browser's.
    const auto message = model_.error() ? model_.error() : model_.browser().error();
    // A message may quote the address it failed at, of any length.
    if (message) ViewStyle::setText(text_, *message);
    // Without a message the hidden label keeps its last text.
    setVisibleIfChanged(*this, message.has_value());
}

} // namespace quiverleaf
