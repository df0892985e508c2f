// The address field's text: what the user typed, or the address of the page the window is on. Pages that arrive
// while the user is editing leave the edit alone and are shown once it ends.
#pragma once

#include <string>

namespace quiverleaf {

class AddressField {
public:
    const std::string& text() const { return text_; }
    // The field holds an edit the user has neither submitted nor abandoned.
    bool edited() const { return edited_; }

    // What the user types; any text other than the page's address is an edit.
    void type(std::string text);
    // Escape in the field: the edit goes, and the field shows the page's address again.
    void abandonEdit();
    // The address of a page shown or reached in the live view; returns whether the field shows it, which it does
    // unless the user is editing there.
    bool follow(std::string pageAddress);
    // The address of a navigation the user started: the field shows it, and any edit ends.
    void take(std::string address);
    // The edit served (a file was opened against it): the page that comes shows its own address.
    void endEdit() { edited_ = false; }

private:
    std::string text_;
    std::string pageAddress_;  // what the field shows again once an edit ends
    bool edited_ = false;
};

} // namespace quiverleaf
