// The background of a content block row: a right click on it offers "Inspect Markup" for the block.
#pragma once

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// It places its menu itself, as a box would not.
class ContextMenuRow : public Gtk::Box {
public:
    // The model must outlive the row.
    ContextMenuRow(const std::string& title, ReaderSelection selection, ReaderModel& model);
    ~ContextMenuRow() override;

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // What the row says: its text, as a screen reader reads it.
    static std::string textOf(Gtk::Widget& widget);
    void releaseMenu();

    std::unique_ptr<Gtk::PopoverMenu> menu_;
};

}  // namespace quiverleaf
