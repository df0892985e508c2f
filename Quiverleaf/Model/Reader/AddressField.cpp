/*
 * Keeps the shown text apart from the page's address: `follow` records a new address even during
 * an edit, so abandoning the edit shows the latest one.
 */
#include "Quiverleaf/Model/Reader/AddressField.h"

namespace quiverleaf {

void AddressField::type(std::string text) {
    // Compared before the move empties `text`.
    edited_ = text != pageAddress_;
    text_ = std::move(text);
}

void AddressField::abandonEdit() {
    edited_ = false;
    text_ = pageAddress_;
}

bool AddressField::follow(std::string pageAddress) {
    pageAddress_ = std::move(pageAddress);
    if (edited_) return false;
    text_ = pageAddress_;
    return true;
}

void AddressField::take(std::string address) {
    pageAddress_ = address;
    edited_ = false;
    text_ = std::move(address);
}

} // namespace quiverleaf
