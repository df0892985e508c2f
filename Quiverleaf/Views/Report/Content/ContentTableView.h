// A content table as the report shows it: its badge, the items outside its rows and its grid of lines. The badge
// says the table's size as the reader comes to it. A table of data is read line by line: each line of the grid is a
// stop that says its cells after their column's headers and its place in the table, then its links are. A table
// that lays a page out is read as that page: the blocks of its cells, cell by cell and line by line, each a stop as
// it would be outside a table, and a table inside a cell in its turn. Lines a reader of the page does not see
// (hidden by it, or empty) are neither drawn nor read.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Views/Report/Content/ContentRowEnvironment.h"
#include "Quiverleaf/Views/Report/ReportRowLines.h"

namespace quiverleaf {

class LazyCardColumn;

class ContentTableView final : public Gtk::Box, public ReportRowLines {
public:
    explicit ContentTableView(std::shared_ptr<const ContentTable> table);

    // The managed view of a table laid out in the direction, its nested items built with `item`. The view keeps
    // the table, whose owner gives it the ids of another capture of the page; its lines are built as they are drawn
    // or reached.
    static ContentTableView* build(std::shared_ptr<const ContentTable> table, TextDirection direction,
                                   const ContentRowEnvironment& environment, const ContentItemBuilder& item);

    // The grid, whose items are the table's lines by index; set once, after the badge and items.
    void setGrid(LazyCardColumn& grid);
    // The table the view draws.
    const ContentTable& table() const { return *table_; }
    // Makes a line's widget, as the grid builds it, the stop that says the line: a line of a table of data.
    static void makeLine(Gtk::Widget& line, const ContentTable& table, std::size_t row, std::size_t index,
                         std::size_t count);

    // ReportRowLines, counting the lines shown
    std::size_t lineCount() const override { return shown_.size(); }
    Gtk::Widget* stopBeside(const Gtk::Widget* from, bool forward) override;
    std::optional<std::size_t> lineOf(const Gtk::Widget& widget) const override;
    std::optional<std::string> placeOf(const Gtk::Widget& stop) const override;
    bool isReadThroughLines(const Gtk::Widget& widget) const override;

private:
    // A place in a line where stops may lie: the line itself, when it is read whole, or an item of a cell.
    struct Slot {
        bool line = false;
        std::size_t cell = 0;
        std::size_t item = 0;
    };

    // The line's widget, built now if it was not; none past the last line.
    Gtk::Widget* line(std::size_t index);
    // The slots of a line, in reading order.
    std::vector<Slot> slotsOf(std::size_t line) const;
    // The slot of the line holding the widget; none when no built slot holds it.
    std::optional<std::size_t> slotHolding(std::size_t line, const Gtk::Widget& widget);
    // The item's widget, built now if it was not.
    Gtk::Widget* itemIn(std::size_t line, const Slot& slot);
    // The stop beside `from` within a slot, or its first (last, backwards) without one.
    Gtk::Widget* stopIn(std::size_t line, const Slot& slot, const Gtk::Widget* from, bool forward);
    // The same among the table's stops as an item of a cell: its badge, then its lines'.
    Gtk::Widget* stopWithBadge(const Gtk::Widget* from, bool forward);

    std::shared_ptr<const ContentTable> table_;
    bool laysOutPage_ = false;
    std::vector<std::size_t> shown_;  // the rows shown, by line
    Gtk::Widget* badge_ = nullptr;
    LazyCardColumn* grid_ = nullptr;
};

}  // namespace quiverleaf
