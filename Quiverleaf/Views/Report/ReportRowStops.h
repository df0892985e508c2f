// The stops the focus comes to in one row of the report list: Tab's controls, a row's secondary actions passed
// over while it has a main control, and the reading stops Up and Down read a row by.
#pragma once

#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace quiverleaf {

class ReportListItem;

namespace ReportRowStops {

// Only fields keep their arrows: a row's text is read, not edited, and its caret would hold the reader in place.
bool takesArrowKeys(Gtk::Widget& widget);
// The stops Up and Down read the row by, in order: its main controls, when it holds a reading stop among them;
// none otherwise, and the keys then go from row to row.
std::vector<Gtk::Widget*> readingOrder(ReportListItem& item);
// The next control of the row in the direction, past its secondary actions; false at the row's end.
bool focusNextControl(ReportListItem& item, GtkDirectionType direction);
// The row's first control, or first reading stop, takes the focus; false when it has none.
bool focusFirstControl(ReportListItem& item);
// The stop focusFirstControl() comes to: its first reading stop, else its first main control, else its first
// control; none for a row without controls.
Gtk::Widget* firstStop(ReportListItem& item);

} // namespace ReportRowStops

} // namespace quiverleaf
