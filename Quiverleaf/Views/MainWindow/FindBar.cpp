#include "Quiverleaf/Views/MainWindow/FindBar.h"

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>

#include "Quiverleaf/Model/Report/FindResults.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

namespace quiverleaf {

using MainWindowSupport::setVisibleIfChanged;

FindBar::FindBar(FindEditing& model, DeferredFocus& focus, Report report)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), model_(model), focus_(focus), report_(std::move(report)) {
    auto* glass = Gtk::make_managed<Gtk::Image>();
    glass->set_from_icon_name("system-search-symbolic");
    glass->add_css_class("dim-label");
    Accessibility::makeDecorative(*glass);
    field_.set_placeholder_text(L10n::string("Filter report items"));
    Accessibility::setName(field_, L10n::string("Filter report items"));
    field_.set_hexpand(true);
    field_.set_input_hints(Gtk::InputHints::NO_EMOJI);
    field_.signal_changed().connect([this] {
        // The model's own text put in the field is no edit.
        if (field_.get_text().raw() != model_.search()) model_.setSearch(field_.get_text());
    });
    // Enter and Down go to the first row the text keeps, as a reader who sees the rows would look there next.
    field_.signal_activate().connect([this] {
        if (!report_.focusFirstResult()) Accessibility::announce(field_, FindResults::description(model_.search(), 0));
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if ((key == GDK_KEY_Down || key == GDK_KEY_KP_Down) && modifiers == Gdk::ModifierType{})
                return report_.focusFirstResult();
            if (key != GDK_KEY_Escape) return false;
            close();
            // Back to the row the reader was on, once the bar that held the focus is gone.
            focus_.later(report_.returnFocus);
            return true;
        },
        false);
    field_.add_controller(keys);
    auto* done = Gtk::make_managed<Gtk::Button>(L10n::string("Done"));
    done->signal_clicked().connect([this] { close(); });
    append(*glass);
    append(field_);
    append(*done);
    add_css_class("quiverleaf-bar");
    add_css_class("quiverleaf-padded-bar");
}

void FindBar::update() {
    const bool wasShown = get_visible();
    // A hidden field keeps its text until just before it shows again: emptied as the bar closes, while a screen
    // reader still reads the field, its text going would be read out ("Selection deleted").
    if (model_.finding() && field_.get_text().raw() != model_.search()) field_.set_text(model_.search());
    setVisibleIfChanged(*this, model_.finding());
    if (model_.finding() && !wasShown) focusField();
}

void FindBar::focusField() {
    focus_.cancel();
    if (field_.grab_focus()) {
        field_.select_region(0, -1);
        return;
    }
    // Not focusable yet (its window still hidden): on the next turn; a window closed before then takes the
    // request with it.
    focus_.later([this] { field_.grab_focus(); });
}

void FindBar::describeResults(std::size_t count) {
    Accessibility::setDescription(field_, FindResults::description(model_.search(), count));
}

void FindBar::close() {
    model_.setFinding(false);
    model_.setSearch("");
}

} // namespace quiverleaf
