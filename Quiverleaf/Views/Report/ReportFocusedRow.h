// Which row of the report list holds the focus, and what the focus says of its place: the realised row whose item
// holds it, or the row of text alone that the list itself holds it for, reading as that row. While the list is
// mapped, the focused control says where its row stands, where a screen reader reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Report/ReportListHost.h"

namespace quiverleaf {

class ReportFocusedRow {
public:
    explicit ReportFocusedRow(ReportListHost& list);
    ~ReportFocusedRow();
    ReportFocusedRow(const ReportFocusedRow&) = delete;
    ReportFocusedRow& operator=(const ReportFocusedRow&) = delete;

    // The realised row holding the focus, or the row of text alone the list holds it for; none otherwise.
    std::optional<std::size_t> focusedRow() const;
    // The widget with the focus in the list's window; none without one.
    Gtk::Widget* focusWidget() const;
    bool focusIsInside(const Gtk::Widget& widget) const;
    // The focus is in a menu opened in the list: a row's, or a text's own.
    bool focusIsInMenu() const;
    // The row the focus was last in, by its id, though the focus has left the list since.
    const std::optional<std::string>& lastRowID() const { return lastRowID_; }

    // The list holds the focus for the row of text alone, and reads as it.
    void standFor(std::size_t row);
    // New rows number anew: the row the list stood for is found again by its id, or not at all.
    void forgetStandIn() { listStandsFor_.reset(); }
    // The focused control says where its row stands; the list holding the focus reads as the row it stands for.
    void placeFocusedControl();
    // After new rows, the focus kept says where its row stands among them, when that is news: a control keeps what it
    // said through rows that came by themselves. A text that keeps the focus tells a new place as news too: a screen
    // reader reads no change of a text's name.
    void placeKeptFocus(bool newPlaceIsNews);
    // The list reads as the row's text; standing for none, it says no row's place.
    void nameListFor(std::optional<std::size_t> row);

    // Each move of the focus in the list's window is placed, while the list is mapped, and then handed to `placed`.
    void watchFocusedControl(std::function<void()> placed = nullptr);
    void stopWatchingFocus();

private:
    ReportListHost& list_;
    Gtk::Widget& widget_;
    // The row of text alone the list holds the focus for, while it holds it.
    std::optional<std::size_t> listStandsFor_;
    std::optional<std::string> lastRowID_;
    GtkWidget* watchedRoot_ = nullptr;
    unsigned long focusWatch_ = 0;
    std::function<void()> placed_;
};

} // namespace quiverleaf
