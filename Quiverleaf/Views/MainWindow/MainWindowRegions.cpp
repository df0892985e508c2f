// The regions of the window that F6 goes round, and where the focus lands in each.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

#include <gtkmm/eventcontrollerkey.h>

namespace quiverleaf {

// F6 goes round the address bar, the sidebar, the main area and the source inspector while it shows, as GNOME
// applications do; Shift+F6 goes back.
void MainWindow::addRegionKeys() {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_F6) return false;
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if (modifiers != Gdk::ModifierType{} && modifiers != Gdk::ModifierType::SHIFT_MASK) return false;
            focusRegion(modifiers != Gdk::ModifierType::SHIFT_MASK);
            return true;
        },
        false);
    add_controller(keys);
}

void MainWindow::focusRegion(bool forward) {
    auto* focus = get_focus();
    // 0 the address bar and the bars below it, 1 the sidebar, 2 the main area, 3 the source inspector when shown
    const int regions = mainArea_->sourceInspectorShown() ? 4 : 3;
    int current = 0;
    if (focus && focus->is_ancestor(*sidebar_)) current = 1;
    else if (mainArea_->regionOf(focus) == MainArea::Region::sourceInspector) current = 3;
    else if (mainArea_->regionOf(focus) == MainArea::Region::page) current = 2;
    const int next = (current + (forward ? 1 : regions - 1)) % regions;
    if (next == 3) {
        mainArea_->focusSourceInspector();
    } else if (next == 0) {
        toolbar_->addressBar().field().grab_focus();
    } else if (next == 1) {
        // The pane in view, as the sidebar highlights it: the list itself selects none.
        const auto highlighted = sidebar_->highlightedPaneRows();
        auto* current = highlighted.empty() ? nullptr : sidebar_->paneList().get_row_at_index(highlighted.front());
        if (!(current && current->get_mapped() && current->grab_focus()))
            sidebar_->child_focus(Gtk::DirectionType::TAB_FORWARD);
    } else {
        focusReport();
    }
}

void MainWindow::focusReport() {
    if (!mainArea_->focusPage()) toolbar_->addressBar().field().grab_focus();
}

} // namespace quiverleaf
