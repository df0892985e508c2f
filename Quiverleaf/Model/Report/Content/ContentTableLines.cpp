/*
 * Holds a table's lines as cheap shapes for the whole table and as full rows built one at a time.
 * A constructor either measures rows handed to it, or walks a table block's children and keeps a
 * pointer and a shape for each row. Asking for a line fills its slot from the kept context once,
 * and later asks return the same row. Copying, comparing and adopting work on the shared shapes
 * and page, and recurse into tables nested in cells, so none of them builds a line.
 */
#include <algorithm>
#include <variant>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf {

namespace {

// Declared ahead because it and measuresAlike call each other, one level of table nesting at a
// time.
bool tablesAlike(const ContentTable& left, const ContentTable& right, bool ids);

// A missing image is alike only to another missing one. Without ids, images at different nodes can
// still match.
bool imagesAlike(const std::shared_ptr<const ImageOccurrence>& left,
                 const std::shared_ptr<const ImageOccurrence>& right, bool ids) {
    if (!left || !right) return left == right;
    return left == right || (ids ? *left == *right : ContentRows::sameImageAnywhere(*left, *right));
}

bool measuresAlike(const ContentItemMeasure& left, const ContentItemMeasure& right, bool ids) {
    // Texts are compared by their measures, not their characters: "cat" and "dog" both give a
    // longest word of 3, one line and 3 bytes, so they count as alike. The cheap fields are tested
    // before any nested table is walked.
    if (!(left.text == right.text && left.font == right.font && left.padding == right.padding &&
          left.indentation == right.indentation && left.markupLabel == right.markupLabel &&
          left.listMarker == right.listMarker && left.inListItem == right.inListItem &&
          left.visibilityNotes == right.visibilityNotes && left.spacingAbove == right.spacingAbove &&
          left.spacingBelow == right.spacingBelow && imagesAlike(left.image, right.image, ids)))
        return false;
    if (!left.table || !right.table) return left.table == right.table;
    return tablesAlike(*left.table, *right.table, ids);
}

// With ids this is the table's own equality. Without them, tableID and inspectSelection are left
// out, and items outside the rows are measured on the spot since a table keeps no measures of
// them.
bool tablesAlike(const ContentTable& left, const ContentTable& right, bool ids) {
    if (ids) return left == right;
    if (!(left.badge == right.badge && left.badgeHelp == right.badgeHelp && left.spansNote == right.spansNote &&
          left.items.size() == right.items.size() && left.lineCount() == right.lineCount()))
        return false;
    for (std::size_t index = 0; index < left.items.size(); ++index) {
        if (!measuresAlike(ContentRows::measure(left.items[index]), ContentRows::measure(right.items[index]), false))
            return false;
    }
    // The line counts already match and missing lines count as 0, so a side without lines can only
    // face one with none, which is alike.
    return !left.lines || !right.lines || left.lines->sameShapes(*right.lines, false);
}

// Without ids, lines "r1" and "r7" are alike if their cells agree in number, kind and measured
// items. The size checks come first so that the loops can index both sides.
bool shapesAlike(const ContentTableLineShape& left, const ContentTableLineShape& right, bool ids) {
    if (left.hiddenByThePage != right.hiddenByThePage || left.cells.size() != right.cells.size()) return false;
    if (ids && left.id != right.id) return false;
    for (std::size_t index = 0; index < left.cells.size(); ++index) {
        const auto& a = left.cells[index];
        const auto& b = right.cells[index];
        if (a.header != b.header || a.holdsMoreThanItsText != b.holdsMoreThanItsText ||
            a.items.size() != b.items.size() || (ids && a.id != b.id))
            return false;
        for (std::size_t item = 0; item < a.items.size(); ++item) {
            if (!measuresAlike(a.items[item], b.items[item], ids)) return false;
        }
    }
    return true;
}

ContentTableLineShape shapeOf(const ContentTableRow& row) {
    ContentTableLineShape shape{row.id, row.hiddenByThePage, {}};
    for (const auto& cell : row.cells) {
        ContentTableLineShape::Cell measured{cell.id, cell.header, {}, ContentRows::holdsMoreThanItsText(cell)};
        for (const auto& item : cell.items) measured.items.push_back(ContentRows::measure(item));
        shape.cells.push_back(std::move(measured));
    }
    return shape;
}

// An item's id goes before those nested in it, and a table's outside items before its lines.
// Nested lines are asked for their ids through anchorIDs, so those not yet built stay unbuilt.
void addAnchorIDs(const ContentItemView& item, std::vector<std::string>& ids) {
    if (item.nestedAnchor) ids.push_back(item.id);
    const auto* table = std::get_if<ContentTable>(&item.body);
    if (!table) return;
    for (const auto& nested : table->items) addAnchorIDs(nested, ids);
    for (std::size_t line = 0; line < table->lineCount(); ++line) {
        auto inLine = table->lines->anchorIDs(line);
        ids.insert(ids.end(), std::make_move_iterator(inLine.begin()), std::make_move_iterator(inLine.end()));
    }
}

// The copy's tables get lines of their own, so that renaming it leaves the lines it was copied from alone.
void detach(ContentItemView& item) {
    auto* table = std::get_if<ContentTable>(&item.body);
    if (!table) return;
    for (auto& nested : table->items) detach(nested);
    if (table->lines) table->lines = table->lines->copyOfBuilt();
}

// Nested tables of lines built alike take the other's page too.
void adoptNested(ContentItemView& item, const ContentItemView& other) {
    auto* table = std::get_if<ContentTable>(&item.body);
    const auto* otherTable = std::get_if<ContentTable>(&other.body);
    if (!table || !otherTable || !table->lines || !otherTable->lines || table->lines == otherTable->lines) return;
    for (std::size_t index = 0; index < std::min(table->items.size(), otherTable->items.size()); ++index)
        adoptNested(table->items[index], otherTable->items[index]);
    // Shapes and built slots must stay the same length, so lines of another count are not taken.
    if (table->lines->size() == otherTable->lines->size()) table->lines->adopt(*otherTable->lines);
}

}  // namespace

// The context is a copy, so whatever it was told to keep stays alive as long as any lines share
// this source. Entry n of rows is the block of line n, matching shape n and slot n.
struct ContentTableLines::Source {
    ContentRowContext context;
    std::vector<const ContentBlock*> rows;
};

ContentTableLines::ContentTableLines(std::vector<ContentTableRow> rows) {
    auto shapes = std::make_shared<std::vector<ContentTableLineShape>>();
    shapes->reserve(rows.size());
    built_.reserve(rows.size());
    for (auto& row : rows) {
        // Measured before the row is moved into its slot below, which empties it.
        shapes->push_back(shapeOf(row));
        cellsBuilt_ += row.cells.size();
        built_.push_back(std::make_unique<ContentTableRow>(std::move(row)));
    }
    shapes_ = std::move(shapes);
}

ContentTableLines::ContentTableLines(const ContentBlock& table, const ContentRowContext& context) {
    auto source = std::make_shared<Source>(Source{context, {}});
    auto shapes = std::make_shared<std::vector<ContentTableLineShape>>();
    const auto& rows = context.children(table.id);
    source->rows.reserve(rows.size());
    shapes->reserve(rows.size());
    for (const ContentBlock* row : rows) {
        if (!std::holds_alternative<ContentBlock::Kind::TableRow>(row->kind.value)) continue;
        source->rows.push_back(row);
        shapes->push_back(ContentRows::tableLineShape(*row, context));
    }
    built_.resize(shapes->size());
    source_ = std::move(source);
    shapes_ = std::move(shapes);
}

ContentTableLines::~ContentTableLines() = default;

// Needs a source. Lines given whole have none, but their slots are filled from the start, so row
// never calls this for them.
ContentTableRow ContentTableLines::buildRow(std::size_t line) const {
    return ContentRows::tableRow(*source_->rows[line], source_->context);
}

const PageSnapshot* ContentTableLines::page() const { return source_ ? &source_->context.snapshot() : nullptr; }

// The line must be below size(); nothing checks it. Each row has its own allocation, so the
// returned reference stays good while other lines are built, and its cells are counted only once.
const ContentTableRow& ContentTableLines::row(std::size_t line) const {
    auto& built = built_[line];
    if (!built) {
        built = std::make_unique<ContentTableRow>(buildRow(line));
        cellsBuilt_ += built->cells.size();
    }
    return *built;
}

std::vector<std::string> ContentTableLines::anchorIDs(std::size_t line) const {
    std::vector<std::string> ids;
    // A built line answers from its own items, which may differ from the page if they were changed
    // through builtRow.
    if (const auto* built = built_[line].get()) {
        for (const auto& cell : built->cells)
            for (const auto& item : cell.items) addAnchorIDs(item, ids);
        return ids;
    }
    // Read from the page as the line would be built: each item's id, and those inside a table it holds.
    const auto& context = source_->context;
    const auto& cells = context.children(source_->rows[line]->id);
    const auto& shape = (*shapes_)[line];
    for (std::size_t index = 0; index < cells.size() && index < shape.cells.size(); ++index) {
        const auto items = context.itemIndex().topLevelItems(cells[index]->evidence);
        for (std::size_t item = 0; item < items.size(); ++item) {
            ids.push_back(items[item].id());
            if (item >= shape.cells[index].items.size()) continue;
            if (const auto& table = shape.cells[index].items[item].table) {
                // A bare wrapper around the shared table: its nestedAnchor is false, so the table
                // item's id, pushed above, is not added twice. Only the ids inside the table
                // follow.
                ContentItemView nested;
                nested.body = *table;
                addAnchorIDs(nested, ids);
            }
        }
    }
    return ids;
}

// With 3 of 10,000 lines built, 3 rows are copied and the other slots stay empty, each to be built
// separately by the copy when asked for. Source and shapes are shared, not duplicated.
std::shared_ptr<ContentTableLines> ContentTableLines::copyOfBuilt() const {
    auto copy = std::make_shared<ContentTableLines>();
    copy->source_ = source_;
    copy->shapes_ = shapes_;
    copy->built_.resize(built_.size());
    for (std::size_t line = 0; line < built_.size(); ++line) {
        if (!built_[line]) continue;
        auto row = std::make_unique<ContentTableRow>(*built_[line]);
        for (auto& cell : row->cells)
            for (auto& item : cell.items) detach(item);
        copy->built_[line] = std::move(row);
    }
    copy->cellsBuilt_ = cellsBuilt_;
    return copy;
}

// Meant for lines that sameShapes accepts, since the slots here are not resized to the new shapes.
// Nested tables are paired by position, and only in lines that both sides have built.
void ContentTableLines::adopt(const ContentTableLines& other) {
    if (&other == this) return;
    for (std::size_t line = 0; line < built_.size() && line < other.built_.size(); ++line) {
        if (!built_[line] || !other.built_[line]) continue;
        auto& cells = built_[line]->cells;
        const auto& otherCells = other.built_[line]->cells;
        for (std::size_t cell = 0; cell < std::min(cells.size(), otherCells.size()); ++cell) {
            for (std::size_t item = 0; item < std::min(cells[cell].items.size(), otherCells[cell].items.size()); ++item)
                adoptNested(cells[cell].items[item], otherCells[cell].items[item]);
        }
    }
    // Replaced together, because a line number must mean the same row in both.
    source_ = other.source_;
    shapes_ = other.shapes_;
}

bool ContentTableLines::sameShapes(const ContentTableLines& other, bool ids) const {
    // Copies and adopters share the shapes vector, so they match at once, ids included. Rows
    // already built are not looked at.
    if (&other == this || shapes_ == other.shapes_) return true;
    if (size() != other.size()) return false;
    for (std::size_t line = 0; line < size(); ++line) {
        if (!shapesAlike((*shapes_)[line], (*other.shapes_)[line], ids)) return false;
    }
    return true;
}

}  // namespace quiverleaf
