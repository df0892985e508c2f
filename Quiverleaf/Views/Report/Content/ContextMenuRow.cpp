/*
 * Builds the row's menu on the first secondary click and reuses it afterwards. Its entry triggers
 * an action installed on the row, which passes the current selection to the model. The row parents
 * the menu itself, so it must also allocate and unparent it.
 */
#include "Quiverleaf/Views/Report/Content/ContextMenuRow.h"

#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"

#include <utility>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>

#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

namespace quiverleaf {

ContextMenuRow::ContextMenuRow(const std::string& title, ReaderSelection selection, MarkupInspection& model,
                               BlockRowParts parts)
    : BlockRowLayout(std::move(parts)), selection_(std::move(selection)) {
    auto actions = Gio::SimpleActionGroup::create();
    // Reads the member when activated, so after takeNewIDs a menu already built inspects the block
    // under its new ids.
    actions->add_action("inspect", [this, &model] { model.inspectMarkup(selection_); });
    insert_action_group("content-row", actions);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->signal_pressed().connect([this, title](int, double x, double y) {
        if (!menu_) {
            auto entries = Gio::Menu::create();
            entries->append(title, "content-row.inspect");
            menu_ = std::make_unique<Gtk::PopoverMenu>(entries);
            menu_->set_parent(*this);
            menu_->set_has_arrow(false);
        }
        // Named at each click, so a reused menu carries the row's present text.
        Accessibility::nameRowMenu(*menu_, textOf(*this));
        menu_->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
        menu_->popup();
    });
    add_controller(click);
    // A managed row is finalised by GTK before its C++ destructor runs, so the menu goes at dispose time.
    signal_destroy().connect([this] { releaseMenu(); });
}

ContextMenuRow::~ContextMenuRow() { releaseMenu(); }

void ContextMenuRow::takeNewIDs(const IDRenaming& renaming) { ContentRows::rename(selection_, renaming); }

void ContextMenuRow::size_allocate_vfunc(int width, int height, int baseline) {
    BlockRowLayout::size_allocate_vfunc(width, height, baseline);
    // A popover attached with set_parent relies on its parent to lay it out at each allocation.
    if (menu_) menu_->present();
}

// Searches depth first. A label with an empty name ends the search among its siblings, but the
// caller goes on to the next branch.
std::string ContextMenuRow::textOf(Gtk::Widget& widget) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* text = dynamic_cast<StyledTextLabel*>(child)) return Accessibility::nameOf(*text);
        if (auto found = textOf(*child); !found.empty()) return found;
    }
    return {};
}

// Runs at destroy and again from the destructor; the reset makes the second call do nothing.
void ContextMenuRow::releaseMenu() {
    if (menu_) menu_->unparent();
    menu_.reset();
}

}  // namespace quiverleaf
