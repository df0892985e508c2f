#include "Quiverleaf/Views/MainWindow/AddressBar.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {


AddressBar::AddressBar(AddressEditing& model) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), model_(model) {
    auto* globe = Gtk::make_managed<Gtk::Image>();
    globe->set_from_icon_name("web-browser-symbolic");
    globe->add_css_class("dim-label");
    Accessibility::makeDecorative(*globe);
    field_.set_hexpand(true);
    field_.set_placeholder_text(L10n::string("Enter a website URL"));
    Accessibility::setName(field_, L10n::string("Website URL"));
    field_.set_input_purpose(Gtk::InputPurpose::URL);
    // Ctrl+. is Stop: with nothing to stop it would open the emoji chooser, which keeps every key until Escape.
    field_.set_input_hints(Gtk::InputHints::NO_EMOJI);
    field_.signal_changed().connect([this] {
        // The model's own address put in the field is no edit.
        if (field_.get_text().raw() == model_.address()) return;
        selectedByShortcut_ = false;
        model_.setAddress(field_.get_text());
    });
    field_.signal_activate().connect([this] { model_.load(); });
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect([this] {
        selectedByShortcut_ = false;
        updateAddress();
        model_.leaveAddressField();
    });
    field_.add_controller(focus);
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            // Escape gives up what was typed; with nothing typed it is left to the window.
            if (key != GDK_KEY_Escape || !model_.addressEdited()) return false;
            model_.abandonAddressEdit();
            field_.select_region(0, -1);
            return true;
        },
        false);
    field_.add_controller(keys);
    inspect_.set_has_frame(false);
    inspect_.signal_clicked().connect([this] {
        if (model_.isBusy()) model_.stopLoading();
        else model_.load();
    });
    append(*globe);
    append(field_);
    append(inspect_);
}

void AddressBar::updateAddress() {
    if (field_.get_text().raw() == model_.address()) return;
    // The reader is about to type a new address (Ctrl+L selected the whole one): a report that lands now leaves
    // the field alone, so the next key still replaces it; the field shows the report's address once left.
    auto* root = get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (selectedByShortcut_ && focus && (focus == &field_ || focus->is_ancestor(field_))) return;
    field_.set_text(model_.address());
}

void AddressBar::updateBusy() {
    const bool busy = model_.isBusy();
    if (shownBusy_ == busy) return;
    shownBusy_ = busy;
    inspect_.set_icon_name(busy ? "process-stop-symbolic" : "go-next-symbolic");
    // Named before its tooltip changes, so the tooltip is seen to repeat the name and is not read again.
    Accessibility::setName(inspect_, L10n::string(busy ? "Stop loading" : "Inspect URL"));
    inspect_.set_tooltip_text(L10n::string(busy ? "Stop loading" : "Inspect URL"));
}

void AddressBar::selectForTyping() {
    field_.grab_focus();
    field_.select_region(0, -1);
    selectedByShortcut_ = true;
}

} // namespace quiverleaf
