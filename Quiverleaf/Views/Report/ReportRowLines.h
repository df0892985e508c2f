// Content of a report row that is read line by line, as a table is: Down and Up walk its stops before they leave
// the row. A table of data reads each line as a stop of its own that says the line and where it stands, then the
// links in it; a table that lays a page out reads the blocks of its cells, each a stop, as the page would.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

class ReportRowLines {
public:
    virtual ~ReportRowLines() = default;

    virtual std::size_t lineCount() const = 0;
    // The stop after `from` among the lines (before it, backwards), built now: `from` a stop inside them, or none to
    // come to the first stop (the last, backwards). None past either end.
    virtual Gtk::Widget* stopBeside(const Gtk::Widget* from, bool forward) = 0;
    // The line the widget is or lies in; none for any other widget.
    virtual std::optional<std::size_t> lineOf(const Gtk::Widget& widget) const = 0;
    // Where a stop that is a line stands, said in place of its row's place; none for any other stop.
    virtual std::optional<std::string> placeOf(const Gtk::Widget& stop) const = 0;
    // Whether the widget is read through the lines, or by the stop before them that says what they are (a table's
    // caption, with its size): no stop for Tab of its own.
    virtual bool isReadThroughLines(const Gtk::Widget& widget) const = 0;
};

// The first lines in the row's content, in reading order, outside any other lines; none when it holds none.
ReportRowLines* rowLinesIn(Gtk::Widget& content);

}  // namespace quiverleaf
