// The report list's keys, watched on their way to the rows' widgets. A menu open in the list keeps its own keys;
// the context-menu key opens the focused row's menu; the keys a row's own widgets would otherwise take go between
// sections and between the row's controls first; the moves between rows come last, so a row's own widgets (a text
// field, a nested list) keep their keys.
#pragma once

#include <chrono>

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Views/Report/ReportFocusedRow.h"
#include "Quiverleaf/Views/Report/ReportListFocus.h"
#include "Quiverleaf/Views/Report/ReportRowMenu.h"

namespace quiverleaf {

// How long a key in the list holds back the work for later frames (rows and cards built around it): about as long
// as a screen reader takes to ask what the focus came to and say it.
inline constexpr std::chrono::milliseconds kWorkForLaterFramesHeldAfterAKey{800};

// Adds the key controllers to the list; every key press with the focus inside it, outside a menu, is told to
// `pressed` first. The parts given live as long as the list.
void addReportListKeyControllers(Gtk::Widget& list, ReportFocusedRow& focused, ReportListFocus& focus,
                                 ReportRowMenu& menu, sigc::signal<void(ReportNavigationKey)>& pressed);

} // namespace quiverleaf
