// How the keyboard focus moves through the report list. Only the rows around the screen are built, so the moves
// build the rows they go to: Tab walks every control of every row, a row being no stop of its own and its
// secondary actions reached from its main control; Up and Down, Page Up and Page Down, Home and End move between
// rows, Control with Up and Down between sections, Left and Right between a row's controls. The focused control
// outlives new rows: the same control of a row's new widget, or the row the reader comes back to, takes it again.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

namespace quiverleaf {

class ReportListRows;
class ReportListView;
class ReportRowWrapper;

// The key a key press stands for in the report, keypad variants included.
ReportNavigationKey reportNavigationKey(unsigned keyval);
// The modifiers the report's keys tell apart: Shift, Control and Alt.
Gdk::ModifierType reportKeyModifiers(Gdk::ModifierType state);

class ReportListFocus {
public:
    explicit ReportListFocus(ReportListView& list);
    ~ReportListFocus();
    ReportListFocus(const ReportListFocus&) = delete;
    ReportListFocus& operator=(const ReportListFocus&) = delete;

    // The realised row holding the focus, or the row of text alone the list holds it for; none otherwise.
    std::optional<std::size_t> focusedRow() const;
    bool focusIsInside(const Gtk::Widget& widget) const;
    // The focus is in a menu opened in the list: a row's, or a text's own.
    bool focusIsInMenu() const;
    // Brings the row into view and puts the focus on its first control, or on the list when it has none; false
    // when the row does not exist.
    bool focusRow(std::size_t row);
    // The first control in view takes the focus, or the list itself, standing for the first row in view, when the
    // rows in view have none.
    bool focusInView();
    // Moves the focus to the next or previous section's first control, the section at the top.
    bool focusSection(bool forward);
    // Moves the focus on through the rows; false when it leaves the list.
    bool moveFocusOn(GtkDirectionType direction);
    // Keys a row's own widgets would otherwise take; true when taken.
    bool takeRowKey(unsigned keyval, Gdk::ModifierType state);
    // The move of a key between rows.
    void moveFocus(ReportNavigationKey key);

    // The row the focus was last in, by its id, though the focus has left the list since.
    const std::optional<std::string>& lastRowID() const { return lastRowID_; }

    // The focused control says where its row stands, where a screen reader reads it, while the list is mapped.
    void watchFocusedControl();
    void stopWatchingFocus();

    // Before new rows replace the old ones: the control with the focus, or the row the place says had it.
    void keepAcrossNewRows(const ReportPlace* place);
    // After: where that row is among the new rows, or, when its id went, the row nearest its place. Forgotten when
    // its kept widget kept the focus, or when no rows came.
    void findAfterNewRows(const std::vector<std::string>& ids);
    // The row that stays built: the one with the focus wherever it scrolls, so the focus never leaves with it, or
    // the one that is to take the focus back.
    std::optional<std::size_t> rowToKeepBuilt() const;
    // Once that row is built, its control takes the focus back.
    void restoreFocus(std::optional<std::size_t> kept);
    // The row's menu closed: the control it was opened on takes the focus back (none: the row's first stop), which
    // the menu would leave to the list.
    void returnAfterMenu(const std::string& rowID, std::optional<std::size_t> control);

private:
    // The next control of a row in the direction, past its secondary actions; false at the row's end.
    bool focusNextControl(ReportRowWrapper& wrapper, GtkDirectionType direction);
    bool moveWithinRow(std::size_t row, bool forward);
    // Down and Up through the lines of the focused row, as a table's; false when the key leaves the row.
    bool moveAmongLines(bool forward);
    // The row's last line takes the focus, as Up comes to it from below; false for a row without lines.
    bool focusLastLine(std::size_t row);
    bool focusLine(ReportRowWrapper& wrapper, std::size_t line);
    // The stop says its place and is told to assistive technologies before it takes the focus.
    void focusStop(ReportRowWrapper& wrapper, Gtk::Widget& stop);
    // Up and Down read a row that holds reading stops stop by stop, its main controls among them, before they leave
    // it; false when the focus stands at the row's end that way, or the row holds none.
    bool moveThroughStops(bool forward);
    // Up comes into such a row at its last stop, as reading back would; false for a row without reading stops.
    bool focusLastStop(std::size_t row);
    // The row's first control, or first reading stop, takes the focus; false when it has none.
    bool focusFirstControl(ReportRowWrapper& wrapper);
    // The row's first control takes the focus, or the list, standing for the row, when it has none.
    bool focusFirstStop(std::size_t row, ReportRowWrapper& wrapper);
    void placeFocusedControl();
    void findPendingFocus(const std::vector<std::string>& ids);
    // The list holds the focus for the row of text alone, and reads as it.
    void standFor(std::size_t row);
    void nameListFor(std::optional<std::size_t> row);
    // Scrolls the section to the top and focuses its first control, or the list when it has none.
    void landOnSection(std::size_t sectionStart);
    // Scrolls the least distance that shows the focused widget whole, or its top when it is taller than the view.
    void revealFocus();
    double scrollY() const;

    ReportListView& list_;

    // The focused control by its row's id and its place among the row's controls, while its widget is rebuilt.
    struct PendingFocus {
        std::string rowID;
        // None for another row than the focused one: its first stop.
        std::optional<std::size_t> control = 0;
        std::optional<std::size_t> row;
        // The rows it stood among, while the new ones come: its place in its section there places it when its id
        // goes.
        std::shared_ptr<ReportListRows> oldRows;
    };
    std::optional<PendingFocus> pendingFocus_;
    // The row of text alone the list holds the focus for, while it holds it.
    std::optional<std::size_t> listStandsFor_;
    std::optional<std::string> lastRowID_;
    bool rowsReplaced_ = false;
    GtkWidget* watchedRoot_ = nullptr;
    unsigned long focusWatch_ = 0;
};

} // namespace quiverleaf
