// The bar that filters the report's items: its field follows the model's find text, Enter and Down go to the
// first row the text keeps, Escape and Done end the find.
#pragma once

#include <cstddef>
#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include "Quiverleaf/Model/Reader/FindEditing.h"
#include "Quiverleaf/Views/MainWindow/DeferredFocus.h"

namespace quiverleaf {

class FindBar final : public Gtk::Box {
public:
    struct Report {
        // Moves the focus to the first row the find text keeps; false when none does.
        std::function<bool()> focusFirstResult;
        // Where the focus goes once the bar that held it is gone.
        std::function<void()> returnFocus;
    };
    FindBar(FindEditing& model, DeferredFocus& focus, Report report);

    void update();
    void focusField();
    // The field tells a screen reader how many rows the find text keeps.
    void describeResults(std::size_t count);
    // The bar goes first, with the field's text in it: a text emptied in the field that has the focus is read out.
    void close();
    Gtk::Entry& field() { return field_; }

private:
    FindEditing& model_;
    DeferredFocus& focus_;
    Report report_;
    Gtk::Entry field_;
};

} // namespace quiverleaf
