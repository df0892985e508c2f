// A content block row on its background: a right click on it offers "Inspect Markup" for the block.
#pragma once

#include <memory>
#include <string>

#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Model/Reader/MarkupInspection.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Views/Foundation/TakesNewIDs.h"
#include "Quiverleaf/Views/Report/Content/BlockRowLayout.h"

namespace quiverleaf {

// It places its menu itself, as a plain layout would not.
class ContextMenuRow final : public BlockRowLayout, public TakesNewIDs {
public:
    // The door must outlive the row.
    ContextMenuRow(const std::string& title, ReaderSelection selection, MarkupInspection& model, BlockRowParts parts);
    ~ContextMenuRow() override;

    // The block the menu inspects, when the page names it anew.
    void takeNewIDs(const IDRenaming& renaming) override;

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // What the row says: its text, as a screen reader reads it.
    static std::string textOf(Gtk::Widget& widget);
    void releaseMenu();

    ReaderSelection selection_;
    std::unique_ptr<Gtk::PopoverMenu> menu_;
};

}  // namespace quiverleaf
