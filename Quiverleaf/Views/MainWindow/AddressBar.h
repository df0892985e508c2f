// The address bar: a globe, the address field that follows the model's address, and the button that inspects the
// address or stops the load under way.
#pragma once

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "Quiverleaf/Model/Reader/AddressEditing.h"

namespace quiverleaf {

class AddressBar final : public Gtk::Box {
public:
    explicit AddressBar(AddressEditing& model);

    // Shows the model's address, unless the reader is about to type over the field.
    void updateAddress();
    // Inspect, or Stop while the window is busy.
    void updateBusy();
    // Ctrl+L: the whole address selected, for the next key to replace.
    void selectForTyping();
    Gtk::Entry& field() { return field_; }
    Gtk::Button& inspectButton() { return inspect_; }

private:
    AddressEditing& model_;
    Gtk::Entry field_;
    Gtk::Button inspect_;
    // Ctrl+L selected the whole address and nothing was typed since: a report's address waits until it is left.
    bool selectedByShortcut_ = false;
    // Whether the button shows Stop: the toolbar updates on every change of the model, and each tooltip set again
    // is a description told again to assistive technologies.
    std::optional<bool> shownBusy_;
};

} // namespace quiverleaf
