// A line of cells side by side from its leading edge, each as wide as its column at the line's width, that builds at
// once only the cells the sideways scroller around it shows, and the others one a frame after. Tables in tables hide
// cells to the side at every level, and building them all as a row came into view held the window for the time their
// text takes to lay out. The line is as tall as its tallest built cell.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Foundation/ListExtents.h"
#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

class LazyCellRow final : public Gtk::Widget, public NestedAnchorHolder {
public:
    static constexpr double kWholeLine = std::numeric_limits<double>::infinity();

    using Create = std::function<Gtk::Widget*(std::size_t cell, const LazyItemBuild& build)>;
    // The width of each column at a width of the line, the same for every line of a table, so that its cells line
    // up; at least `neededWidth` wide in all.
    using ColumnWidths = std::function<std::vector<int>(int lineWidth)>;
    // The ids of the nested anchors the cell carries once built.
    using AnchorIDs = std::function<std::vector<std::string>(std::size_t cell)>;

    // With anchor ids, each cell notes the anchors it carries as it is built, and whoever builds the line notes it
    // as the holder of those anchors. `shown` is the part of the line the view shows, as whoever builds the line was
    // told: the cells built as the line is mapped show that part.
    LazyCellRow(std::size_t cells, int neededWidth, ColumnWidths columnWidths, Create create, AnchorIDs anchorIDs,
                std::optional<ShownPart> shown = std::nullopt);
    ~LazyCellRow() override;
    LazyCellRow(const LazyCellRow&) = delete;
    LazyCellRow& operator=(const LazyCellRow&) = delete;

    // NestedAnchorHolder
    std::optional<Held> heldAnchor(const std::string& id) const override;
    void renameAnchors(const IDRenaming& renaming) override;

    std::size_t cellCount() const { return cells_.size(); }
    bool isBuilt(std::size_t cell) const { return cells_[cell] != nullptr; }
    // The cell, built now if it was not: the keys come to it one cell at a time.
    Gtk::Widget* buildNow(std::size_t cell);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void on_map() override;
    void on_unmap() override;

private:
    // The part of the line the nearest sideways scroller shows, in the line's own coordinates.
    std::pair<double, double> shownRange() const;
    // The cells whose places the part shown reaches, and the whole line as the margin: a cell out of view comes
    // one a frame, the nearest first.
    ItemsAroundView cellsAround(std::pair<double, double> shown) const;
    std::optional<std::size_t> nextToBuild() const;
    // A right-to-left line runs from its right edge: its first cell stands there.
    bool fromTheRight() const;
    double lineWidth() const;
    int cellX(std::size_t cell) const;
    int cellWidth(std::size_t cell) const { return widths_[cell]; }
    // The cells' widths at the line's width, and where each then lies along the line.
    std::vector<int> widthsAt(int lineWidth) const;
    void placeCells(int lineWidth);
    // Builds the cell, showing the part of the line given.
    void build(std::size_t cell, const std::optional<ShownPart>& shown);
    // Builds the cells wanted now, or else the first one not built; the rest come in later frames.
    void buildPending();
    void destroyAll();

    int neededWidth_;
    ColumnWidths columnWidths_;
    std::vector<int> widths_;
    // Where each cell lies along the line.
    ListExtents extents_;
    Create create_;
    AnchorIDs anchorIDs_;
    // The cell holding each anchor id, gathered at the first search.
    mutable std::optional<std::unordered_map<std::string, std::size_t>> anchorIndex_;
    std::vector<Gtk::Widget*> cells_;  // none while not built
    // The anchors each built cell noted, while the line answers for anchors.
    std::vector<std::unique_ptr<ReaderNestedAnchors>> cellAnchors_;
    ItemsAroundView around_;
    // The part shown that the line was made with, until it is first mapped.
    std::optional<ShownPart> givenPart_;
    sigc::connection scrolled_;
    FrameLayoutWork layoutWork_{[this] { buildPending(); }};
    bool destroyed_ = false;
};

}  // namespace quiverleaf
