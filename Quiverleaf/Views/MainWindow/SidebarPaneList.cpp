#include "Quiverleaf/Views/MainWindow/SidebarPaneList.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"


namespace quiverleaf {
namespace {

constexpr const char* kCurrentPaneClass = "quiverleaf-current-pane";

} // namespace

void SidebarPaneList::classInit(void* gClass, void*) {
    GTK_WIDGET_CLASS(gClass)->focus = [](GtkWidget* widget, GtkDirectionType direction) -> gboolean {
        auto* list = dynamic_cast<SidebarPaneList*>(Glib::wrap(widget));
        return list && list->moveFocus(direction);
    };
}

SidebarPaneList::SidebarPaneList()
    : Glib::ObjectBase("QuiverleafSidebarPaneList"), Glib::ExtraClassInit(&SidebarPaneList::classInit) {
    set_selection_mode(Gtk::SelectionMode::NONE);
    add_css_class("navigation-sidebar");
    // The panes are tabs of one area, one of them shown: as a list's items, a screen reader would call each "not
    // selected", whatever its state, since GTK offers any list's selection and this list makes none.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB_LIST, nullptr);
}

Gtk::ListBoxRow& SidebarPaneList::appendPane(Gtk::Widget& child, const std::string& title) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    g_object_set(row->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
    row->set_child(child);
    Accessibility::setName(*row, title);
    // GTK tells a selectable row's state itself, from a selection this list never makes. The rows' state is the
    // pane in view's, told here.
    row->set_selectable(false);
    append(*row);
    rows_.push_back(row);
    setCurrent(current_);
    return *row;
}

void SidebarPaneList::setCurrent(std::optional<int> row) {
    current_ = row;
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        auto& each = *rows_[index];
        const bool selected = current_ == static_cast<int>(index);
        if (selected) each.add_css_class(kCurrentPaneClass);
        else each.remove_css_class(kCurrentPaneClass);
        gtk_accessible_update_state(GTK_ACCESSIBLE(each.gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected, -1);
    }
}

bool SidebarPaneList::moveFocus(GtkDirectionType direction) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) {
        auto* listClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(gobj())));
        return listClass->focus(GTK_WIDGET(gobj()), direction);
    }
    // One stop for Tab, as a list is: out from whichever row holds the focus, in on the pane in view.
    if (get_focus_child()) return false;
    auto* row = get_row_at_index(current_.value_or(0));
    return row && row->grab_focus();
}

} // namespace quiverleaf
