// Content of a report row that is read line by line, as a table is: Down and Up walk its lines before they leave
// the row, each line a stop of its own that says the line and where it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

namespace quiverleaf {

class ReportRowLines {
public:
    virtual ~ReportRowLines() = default;

    virtual std::size_t lineCount() const = 0;
    // The line's widget, built now if it was not; none past the last line.
    virtual Gtk::Widget* line(std::size_t index) = 0;
    // The stops inside the line, in reading order, built now: Down comes to them after the line and before the next.
    virtual std::vector<Gtk::Widget*> stopsIn(std::size_t) { return {}; }
    // The line the widget is or lies in; none for any other widget.
    virtual std::optional<std::size_t> lineOf(const Gtk::Widget& widget) const = 0;
    // Where the line stands, said by the line in place of its row's place.
    virtual std::string placeOf(std::size_t index) const = 0;
    // Whether the widget is read through the lines, or by the stop before them that says what they are (a table's
    // caption, with its size): no stop for Tab of its own.
    virtual bool isReadThroughLines(const Gtk::Widget& widget) const = 0;
};

// The first lines in the row's content, in reading order, outside any other lines; none when it holds none.
ReportRowLines* rowLinesIn(Gtk::Widget& content);

}  // namespace quiverleaf
