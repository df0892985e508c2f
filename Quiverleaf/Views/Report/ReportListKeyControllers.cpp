#include "Quiverleaf/Views/Report/ReportListKeyControllers.h"

#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"
#include "Quiverleaf/Views/Report/ReportKeys.h"

namespace quiverleaf {

void addReportListKeyControllers(Gtk::Widget& list, ReportFocusedRow& focused, ReportListFocus& focus,
                                 ReportRowMenu& menu, sigc::signal<void(ReportNavigationKey)>& pressed) {
    auto keyWatcher = Gtk::EventControllerKey::create();
    keyWatcher->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keyWatcher->signal_key_pressed().connect(
        [&focused, &focus, &menu, &pressed](guint keyval, guint, Gdk::ModifierType state) {
            // A menu open in the list keeps its own keys.
            if (focused.focusIsInMenu()) return false;
            pressed.emit(reportNavigationKey(keyval));
            // What the key did is read first; the rows and cards around it are built once the reader has heard it.
            FrameLayoutWork::holdLaterWork(kWorkForLaterFramesHeldAfterAKey);
            // Keys a row's own widgets would otherwise take: its menu, the way between sections and between its
            // controls. The menu is always the row's, never a text's own.
            if (opensRowMenu(keyval, state)) {
                if (!menu.showRowActions(focused.focusedRow())) menu.sayNoActions();
                return true;
            }
            return focus.takeRowKey(keyval, state);
        },
        false);
    list.add_controller(keyWatcher);

    // The moves themselves come last, so a row's own widgets (a text field, a nested list) keep their keys.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [&focused, &focus](guint keyval, guint, Gdk::ModifierType) {
            const auto key = reportNavigationKey(keyval);
            if (focused.focusIsInMenu()) return false;
            if (key == ReportNavigationKey::other || key == ReportNavigationKey::left ||
                key == ReportNavigationKey::right)
                return false;
            focus.moveFocus(key);
            return true;
        },
        false);
    list.add_controller(keys);
}

} // namespace quiverleaf
