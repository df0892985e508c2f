// The list item around one row view in the report list: it carries the row's id as an anchor, takes the focus
// for the row and gives the row the list's full width even when the row view could do with less.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

namespace quiverleaf {

class ReportRowLines;

// "Row 3 of 850", rows not built counted.
std::string reportRowPositionText(std::size_t position, std::size_t count);
// The controls inside a widget of a row, as Tab meets them: what ReportListItem::controls finds in the whole row.
std::vector<Gtk::Widget*> controlsIn(Gtk::Widget& widget);

class ReportListItem final : public Gtk::Widget {
public:
    ReportListItem(Gtk::Widget& rowView, std::string kind);
    ~ReportListItem() override;

    Gtk::Widget& rowView() { return rowView_; }
    // A spare is neither drawn nor offered to assistive technologies, whose users would meet stale rows.
    void setSpare(bool spare);
    const std::string& kind() const { return kind_; }
    // "Row 3 of 850", rows not built counted.
    void setPosition(std::size_t position, std::size_t count);
    // The row's controls as Tab meets them, secondary ones included. A label is no control, though a selectable
    // one takes the focus; the page's text, which holds its links, is.
    std::vector<Gtk::Widget*> controls();
    // The labels that can take the focus: the stops of a row without controls, where its text is read.
    std::vector<Gtk::Widget*> focusableLabels();
    // What the row says: the texts it shows, in order.
    std::string text();
    // Every stop of the row says where the row stands, and the stop the focus comes to next is told to assistive
    // technologies, before the focus comes to it: told once the focus is there, a screen reader reads its
    // description and place a second time. Where GTK picks the stop (Tab), every stop is told; told all at each
    // move, a large row (a disclosure's whole pane) would hold a screen reader with dozens of changes first.
    void placeStops(Gtk::Widget* next = nullptr);
    // The lines the row's content is read by with Down and Up, as a table's; none for other content.
    ReportRowLines* lines();
    // What a stop of the row says of its place: a line its place among the lines, any other stop the row's.
    std::string placeOf(Gtk::Widget& stop);
    int minimumWidth = 0;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void releaseRowView();

    Gtk::Widget& rowView_;
    std::string kind_;
    bool released_ = false;
    std::size_t position_ = 0;
    std::size_t count_ = 0;
};

} // namespace quiverleaf
