// A content table as the report shows it: its badge, the items outside its rows and its grid of lines, read line
// by line. Each line of the grid is a stop that says its cells after their column's headers and its place in the
// table, then its links are; the badge says the table's size as the reader comes to it. Lines a reader of the page
// does not see (hidden by it, or empty) are neither drawn nor stops.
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
    // Makes a line's widget, as the grid builds it, the stop that says the line.
    static void makeLine(Gtk::Widget& line, const ContentTable& table, std::size_t row, std::size_t index,
                         std::size_t count);

    // ReportRowLines, counting the lines shown
    std::size_t lineCount() const override { return shown_.size(); }
    Gtk::Widget* line(std::size_t index) override;
    std::vector<Gtk::Widget*> stopsIn(std::size_t index) override;
    std::optional<std::size_t> lineOf(const Gtk::Widget& widget) const override;
    std::string placeOf(std::size_t index) const override;
    bool isReadThroughLines(const Gtk::Widget& widget) const override;

private:
    std::shared_ptr<const ContentTable> table_;
    std::vector<std::size_t> shown_;  // the rows shown, by line
    Gtk::Widget* badge_ = nullptr;
    LazyCardColumn* grid_ = nullptr;
};

}  // namespace quiverleaf
