// What the report list shows: a source of row views, which the list asks for only for the rows on screen.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

// An entry of a row's menu that none of the row's controls shows.
struct ReportRowMenuEntry {
    std::string title;
    std::function<void()> run;
};

class ReportRowSource {
public:
    virtual ~ReportRowSource() = default;

    virtual std::size_t count() const = 0;
    // A stable id per row: the list keeps a row's measured height, its widget and the top row's place by it.
    virtual std::string id(std::size_t row) const = 0;
    // The first row of the id; none when no row has it. This asks every row in turn: a source of many rows answers
    // from an index of its own, since the list asks for the rows on screen whenever its rows are replaced.
    virtual std::optional<std::size_t> rowOf(const std::string& rowID) const {
        for (std::size_t row = 0; row < count(); ++row) {
            if (id(row) == rowID) return row;
        }
        return std::nullopt;
    }
    // What the row shows, without ids that may change between two sources of the same page: a row whose widget the
    // list keeps becomes the new row of its id when that one is alike, else the alike row nearest its place.
    virtual std::string likeness(std::size_t row) const { return id(row); }
    // Rows of one kind, one shape of widget, may share a widget: the list hands a scrolled-away row's widget to
    // another of its kind. Widgets made for an earlier source of the same list are offered to its next one too, so
    // a kind must stand for the same sort of widget in every source a list is given.
    virtual std::string kind(std::size_t /*row*/) const { return {}; }
    // A new widget for the row, made with Gtk::make_managed; the list owns it from here on. `shown` is the part of
    // the row the view shows: content that builds itself as it comes into view builds that part as it is mapped.
    virtual Gtk::Widget* create(std::size_t row, const ShownPart& shown) = 0;
    // Binds a widget that create() made for a row of the same kind to another row, showing the part given (none
    // when not known); false when it cannot, and the list then creates a new one.
    virtual bool rebind(Gtk::Widget& /*widget*/, std::size_t /*row*/, const std::optional<ShownPart>& /*shown*/) {
        return false;
    }
    // The widget showed a row of the same id, or one alike, in the source the list held before this one: brings it
    // up to date, leaving it alone when nothing it shows changed. False when it cannot, and the list then creates a
    // new one.
    virtual bool update(Gtk::Widget& widget, std::size_t row) { return rebind(widget, row, std::nullopt); }
    // The anchors nested in a widget made for a row, as its content noted them while it built; none when it holds
    // none.
    virtual const ReaderNestedAnchors* nestedAnchors(Gtk::Widget& /*widget*/) const { return nullptr; }
    // The widget leaves the screen to wait for reuse: it lets go of its row, so nothing unseen follows the model.
    virtual void unbind(Gtk::Widget& /*widget*/) {}
    // The row that holds the item of the id inside it, when no row of its own shows the item: a find shows an image
    // inside a table as a row of its own, which lies inside the table's row again once the find ends.
    virtual std::optional<std::size_t> rowHolding(const std::string& /*id*/) const { return std::nullopt; }
    // Whether the row opens a section of the report, where the keys between sections stop.
    virtual bool startsSection(std::size_t /*row*/) const { return false; }
    // Whether the keys stop at the row; a row with nothing of its own to read is passed over.
    virtual bool isStop(std::size_t /*row*/) const { return true; }
    // The height the list assumes for a row it has not measured yet, in points.
    virtual double estimatedHeight(std::size_t /*row*/) const { return 44; }
    // What the row's menu offers; a row with none offers its secondary controls.
    virtual std::vector<ReportRowMenuEntry> menuEntries(std::size_t /*row*/) const { return {}; }
};

} // namespace quiverleaf
