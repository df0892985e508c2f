// How the keyboard focus moves through the report list. Only the rows around the screen are built, so the moves
// build the rows they go to: Tab walks every control of every row, a row being no stop of its own and its
// secondary actions reached from its main control; Up and Down, Page Up and Page Down, Home and End move between
// rows, Control with Up and Down between sections, Left and Right between a row's controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include <gdkmm/enums.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Views/Report/ReportFocusKeeper.h"
#include "Quiverleaf/Views/Report/ReportFocusedRow.h"
#include "Quiverleaf/Views/Report/ReportListHost.h"

namespace quiverleaf {

class ReportListItem;

class ReportListFocus {
public:
    ReportListFocus(ReportListHost& list, ReportFocusedRow& focused, ReportFocusKeeper& keeper);
    ~ReportListFocus();
    ReportListFocus(const ReportListFocus&) = delete;
    ReportListFocus& operator=(const ReportListFocus&) = delete;

    // Brings the row into view and puts the focus on its first control, or on the list when it has none; false
    // when the row does not exist.
    bool focusRow(std::size_t row);
    // The first stop in view takes the focus: a row's first control, or the list itself standing for a row of text
    // alone. From `from` on when that row is in view: the place the reader went to, below the top.
    bool focusInView(std::optional<std::size_t> from = std::nullopt);
    // Moves the focus to the next or previous section's first control, the section at the top.
    bool focusSection(bool forward);
    // Moves the focus on through the rows; false when it leaves the list.
    bool moveFocusOn(GtkDirectionType direction);
    // Keys a row's own widgets would otherwise take; true when taken.
    bool takeRowKey(unsigned keyval, Gdk::ModifierType state);
    // The move of a key between rows.
    void moveFocus(ReportNavigationKey key);
    // Once the row kept built through new rows is built, its control takes the focus back; not while a row's
    // menu is open, which keeps the focus until it closes.
    void restoreFocus(std::optional<std::size_t> kept, bool menuOpen);
    // News told with the focus when new rows bring it back to a row (a report arriving on a step Back); the news
    // no focus took, to be told as news about the focus where it is.
    void tellWithTheReturningFocus(std::string news) { returningNews_ = std::move(news); }
    std::optional<std::string> takeUntoldNews() { return std::exchange(returningNews_, std::nullopt); }
    // Once the main loop is idle, the stops Up and Down would come to next from the focus are placed and told to
    // assistive technologies, while a screen reader waits for no key: a move then sends the new focus alone, where
    // what the stop kept came first and the reader worked through it before reading the row.
    void tellStopsAheadWhenIdle();

private:
    bool moveWithinRow(std::size_t row, bool forward);
    // Down and Up through the lines of the focused row, as a table's; false when the key leaves the row.
    bool moveAmongLines(bool forward);
    // The last stop of the row's lines takes the focus, as Up comes to it from below; false for a row without lines.
    bool focusLastLine(std::size_t row);
    // The stop says its place and is told to assistive technologies before it takes the focus.
    void focusStop(ReportListItem& item, Gtk::Widget& stop);
    // Up and Down read a row that holds reading stops stop by stop, its main controls among them, before they leave
    // it; false when the focus stands at the row's end that way, or the row holds none.
    bool moveThroughStops(bool forward);
    // Up comes into such a row at its last stop, as reading back would; false for a row without reading stops.
    bool focusLastStop(std::size_t row);
    // The row's first control takes the focus, or the list, standing for the row, when it has none.
    bool focusFirstStop(std::size_t row, ReportListItem& item);
    // The list itself takes the focus, standing for the row when there is one.
    bool focusList(std::optional<std::size_t> standsFor);
    // Scrolls the section to the top and focuses its first control, or the list when it has none.
    void landOnSection(std::size_t sectionStart);
    // Scrolls the least distance that shows the focused widget whole, or its top when it is taller than the view.
    void revealFocus();
    // The realised row's item; none when the row is not realised.
    ReportListItem* itemOf(std::optional<std::size_t> row) const;
    double scrollY() const;
    void tellStopsAhead();

    ReportListHost& list_;
    Gtk::Widget& widget_;
    ReportFocusedRow& focused_;
    ReportFocusKeeper& keeper_;
    std::optional<std::string> returningNews_;
    sigc::connection stopsAhead_;
};

} // namespace quiverleaf
