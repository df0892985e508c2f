// The report list as the parts that act on it see it: where the focus is, the focus kept through new rows, the
// focus moves and the row menu. They reach the list's widget, its rows and the items built for the rows around
// the view, and ask it to scroll and lay out; the list is read without them, and they without its layout.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Foundation/ListExtents.h"
#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf {

class ReportListItem;

class ReportListHost : public ReportListGeometry {
public:
    // What the list reads as when it holds the focus for no row.
    static constexpr const char* kAccessibleName = "Website report";

    // The list's own widget: it holds the focus for a row of text alone, and the row menu opens on it.
    virtual Gtk::Widget& listWidget() = 0;
    virtual const std::shared_ptr<ReportRowSource>& rows() const = 0;
    // The list items of the realised rows, by row.
    virtual const std::map<std::size_t, ReportListItem*>& realisedRows() const = 0;
    virtual const ListExtents& rowHeights() const = 0;
    // Scrolls the least distance that brings the row into view, and lays the rows out.
    virtual void bringRowIntoView(std::size_t row) = 0;
    // Lays the rows out now, though none changed its height: a part a row built out of view is placed.
    virtual void layOutNow() = 0;
};

} // namespace quiverleaf
