/*
 * Finds out whether a drawn row can become the row of a newer capture by exchanging ids alone, and
 * makes that exchange. `renaming` pairs the ids of both rows by position, tries the pairs on a
 * detached copy and keeps them only if the copy then draws as the newer row. `takeNewCapture`
 * applies such pairs to the drawn row and points its tables at the newer page. The pairing holds
 * only while `visitIDs` and `collectIDs` walk the ids in one order and pass over the same table
 * lines, those already built. That is why `buildAlike` has to run before the ids are collected.
 */
#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Quiverleaf/Model/Foundation/Overloaded.h"

namespace quiverleaf::ContentRows {

namespace {

using IDVisitor = std::function<void(std::string&)>;

// A selection of one of the named kinds hands over its id to be changed in place. The generic
// lambda takes the remaining kinds and leaves them as they are. A kind added here needs its twin
// in `collectIDs`, or the two walks fall out of step.
void visitIDs(ReaderSelection& selection, const IDVisitor& visit) {
    std::visit(Overloaded{
                   [&](ReaderSelection::Review& value) { visit(value.id); },
                   [&](ReaderSelection::Block& value) { visit(value.id); },
                   [&](ReaderSelection::Link& value) { visit(value.id); },
                   [&](ReaderSelection::Image& value) { visit(value.id); },
                   [&](ReaderSelection::Schema& value) { visit(value.id); },
                   [](auto&) {},
               },
               selection.value);
}

void visitIDs(std::optional<MarkupLabelButton>& label, const IDVisitor& visit) {
    if (label) visitIDs(label->selection, visit);
}

// Declared ahead because tables hold items and an item can itself be a table.
void visitIDs(ContentItemView& view, const IDVisitor& visit);

// The order is the table's id, its inspect selection, its items, then for each built line the
// line's id, each cell's id and that cell's items. `collectIDs` repeats this order for a table
// body.
void visitIDs(ContentTable& table, const IDVisitor& visit) {
    visit(table.tableID);
    visitIDs(table.inspectSelection, visit);
    for (auto& item : table.items) visitIDs(item, visit);
    // The lines built: lines built later, and the shapes, are those of the capture the lines adopt.
    for (std::size_t line = 0; line < table.lineCount(); ++line) {
        auto* row = table.lines->builtRow(line);
        if (!row) continue;
        visit(row->id);
        for (auto& cell : row->cells) {
            visit(cell.id);
            for (auto& item : cell.items) visitIDs(item, visit);
        }
    }
}

// Visits an image's id on a copy, as the image is shared.
void visitIDs(std::shared_ptr<const ImageOccurrence>& image, const IDVisitor& visit) {
    // A row without an image gives no id, and `collectIDs` skips it in the same way, so later
    // positions still match.
    if (!image) return;
    auto copy = *image;
    visit(copy.id);
    // A new occurrence is made only when the id really changed. Other holders of the old one keep
    // it with its old id, and an image that was not renamed stays the same shared object.
    if (copy.id != image->id) image = std::make_shared<const ImageOccurrence>(std::move(copy));
}

void visitIDs(ContentItemView& view, const IDVisitor& visit) {
    visit(view.id);
    std::visit(Overloaded{
                   [&](ContentBlockRow& row) {
                       // Block id, label selection, inspect selection: the order matters to the
                       // pairing by position, not to the renaming itself.
                       visit(row.blockID);
                       visitIDs(row.markupLabel, visit);
                       visitIDs(row.inspectSelection, visit);
                   },
                   [&](ContentImageRow& row) {
                       visitIDs(row.markupLabel, visit);
                       visitIDs(row.image, visit);
                   },
                   [&](ContentTable& table) { visitIDs(table, visit); },
               },
               view.body);
}

// The ids in the order visitIDs visits them, read where they stand: a table of thousands of lines is not copied.
void collectIDs(const ReaderSelection& selection, std::vector<std::string_view>& ids) {
    // The views point into the selection's own strings, so the selection must outlive them and
    // stay unchanged while they are read.
    std::visit(Overloaded{
                   [&](const ReaderSelection::Review& value) { ids.push_back(value.id); },
                   [&](const ReaderSelection::Block& value) { ids.push_back(value.id); },
                   [&](const ReaderSelection::Link& value) { ids.push_back(value.id); },
                   [&](const ReaderSelection::Image& value) { ids.push_back(value.id); },
                   [&](const ReaderSelection::Schema& value) { ids.push_back(value.id); },
                   [](const auto&) {},
               },
               selection.value);
}

void collectIDs(const ContentItemView& view, std::vector<std::string_view>& ids) {
    ids.push_back(view.id);
    std::visit(Overloaded{
                   [&](const ContentBlockRow& row) {
                       // Same order as in `visitIDs`. Swapping two entries here would pair a
                       // block's id with the id its label selects, which can differ where the
                       // label stands for a list item.
                       ids.push_back(row.blockID);
                       if (row.markupLabel) collectIDs(row.markupLabel->selection, ids);
                       collectIDs(row.inspectSelection, ids);
                   },
                   [&](const ContentImageRow& row) {
                       if (row.markupLabel) collectIDs(row.markupLabel->selection, ids);
                       if (row.image) ids.push_back(row.image->id);
                   },
                   [&](const ContentTable& table) {
                       ids.push_back(table.tableID);
                       collectIDs(table.inspectSelection, ids);
                       for (const auto& item : table.items) collectIDs(item, ids);
                       for (std::size_t line = 0; line < table.lineCount(); ++line) {
                           // A const table still reaches its lines through a pointer to a
                           // non-const object, so `as_const` is what selects the const lookup. It
                           // gives null for a line not built, and such a line adds no id.
                           const auto* row = std::as_const(*table.lines).builtRow(line);
                           if (!row) continue;
                           ids.push_back(row->id);
                           for (const auto& cell : row->cells) {
                               ids.push_back(cell.id);
                               for (const auto& item : cell.items) collectIDs(item, ids);
                           }
                       }
                   },
               },
               view.body);
}

// The result is valid only as long as `view` lives and its ids are not renamed. `renaming`
// respects this by renaming a copy.
std::vector<std::string_view> idsOf(const ContentItemView& view) {
    std::vector<std::string_view> ids;
    collectIDs(view, ids);
    return ids;
}

// The image slots of an item, in the order visitIDs visits them.
template <typename View, typename Slot>
void collectImages(View& view, std::vector<Slot*>& images) {
    // Gives pointers to the slots rather than to the images, so that the caller can put another
    // image in place. They go stale once the item's rows or cells are moved. With a const view the
    // slot type is const as well.
    if (auto* row = std::get_if<ContentImageRow>(&view.body)) images.push_back(&row->image);
    if (auto* table = std::get_if<ContentTable>(&view.body)) {
        for (auto& each : table->items) collectImages(each, images);
        for (std::size_t line = 0; line < table->lineCount(); ++line) {
            auto* row = table->lines->builtRow(line);
            if (!row) continue;
            for (auto& cell : row->cells)
                for (auto& each : cell.items) collectImages(each, images);
        }
    }
}

bool sameImage(const std::shared_ptr<const ImageOccurrence>& left, const std::shared_ptr<const ImageOccurrence>& right) {
    // Two missing images match, but a missing one never matches one that is there.
    if (!left || !right) return left == right;
    return left == right || sameImageAnywhere(*left, *right);
}

// Builds in `now` the lines built in `drawn`, at any depth, so that the two compare line by line.
void buildAlike(const ContentItemView& drawn, const ContentItemView& now) {
    const auto* drawnTable = std::get_if<ContentTable>(&drawn.body);
    const auto* nowTable = std::get_if<ContentTable>(&now.body);
    // Nothing is built for tables of different length, or for a table set against another kind of
    // row. `drawsAlike` turns such pairs down later.
    if (!drawnTable || !nowTable || drawnTable->lineCount() != nowTable->lineCount()) return;
    // The shorter list sets the bound, as the two tables have not been compared yet. A difference
    // in size is left for `drawsAlike` to find.
    for (std::size_t index = 0; index < std::min(drawnTable->items.size(), nowTable->items.size()); ++index)
        buildAlike(drawnTable->items[index], nowTable->items[index]);
    for (std::size_t line = 0; line < drawnTable->lineCount(); ++line) {
        const auto* row = std::as_const(*drawnTable->lines).builtRow(line);
        if (!row) continue;
        // Unlike `builtRow`, `row` builds the line when needed. Only lines the drawn table has
        // built are asked for: with 3 of 5000 built there, at most 3 are built here.
        const auto& other = nowTable->lines->row(line);
        for (std::size_t cell = 0; cell < std::min(row->cells.size(), other.cells.size()); ++cell) {
            const auto& items = row->cells[cell].items;
            const auto& otherItems = other.cells[cell].items;
            for (std::size_t item = 0; item < std::min(items.size(), otherItems.size()); ++item)
                buildAlike(items[item], otherItems[item]);
        }
    }
}

// A copy whose tables hold lines of their own: renaming it leaves the drawn lines alone.
ContentItemView detachedCopy(const ContentItemView& view) {
    // The plain copy still shares the table's lines with the drawn item. Until `copyOfBuilt`
    // replaces them below, a renaming would reach the drawn rows as well.
    auto copy = view;
    if (auto* table = std::get_if<ContentTable>(&copy.body)) {
        for (auto& item : table->items) item = detachedCopy(item);
        if (table->lines) table->lines = table->lines->copyOfBuilt();
    }
    return copy;
}

// Declared ahead because rows compare their cells' items, and an item can be a table with rows of
// its own.
bool drawsAlike(const ContentItemView& renamed, const ContentItemView& now);

// Cells and their items are compared by position, so both counts must agree before the loops index
// the two sides.
bool rowsAlike(const ContentTableRow& renamed, const ContentTableRow& now) {
    if (renamed.id != now.id || renamed.hiddenByThePage != now.hiddenByThePage ||
        renamed.cells.size() != now.cells.size())
        return false;
    for (std::size_t cell = 0; cell < now.cells.size(); ++cell) {
        const auto& a = renamed.cells[cell];
        const auto& b = now.cells[cell];
        if (a.id != b.id || a.header != b.header || a.items.size() != b.items.size()) return false;
        for (std::size_t item = 0; item < b.items.size(); ++item)
            if (!drawsAlike(a.items[item], b.items[item])) return false;
    }
    return true;
}

// The renamed item draws as the one now: its lines built compared as they are, those not built by their shapes, whose
// ids only the page the lines read gives.
bool drawsAlike(const ContentItemView& renamed, const ContentItemView& now) {
    if (renamed.id != now.id || renamed.spacingAbove != now.spacingAbove || renamed.spacingBelow != now.spacingBelow ||
        renamed.nestedAnchor != now.nestedAnchor || renamed.direction != now.direction)
        return false;
    const auto* a = std::get_if<ContentTable>(&renamed.body);
    const auto* b = std::get_if<ContentTable>(&now.body);
    // Text and image rows go by their own equality. For images this works because `renaming` has
    // already put the newer row's images into the renamed copy.
    if (!a || !b) return renamed.body == now.body;
    // The two counts belong to this test because the loops below index both tables by them.
    if (!(a->tableID == b->tableID && a->badge == b->badge && a->badgeHelp == b->badgeHelp &&
          a->inspectSelection == b->inspectSelection && a->spansNote == b->spansNote &&
          a->items.size() == b->items.size() && a->lineCount() == b->lineCount()))
        return false;
    for (std::size_t index = 0; index < a->items.size(); ++index)
        if (!drawsAlike(a->items[index], b->items[index])) return false;
    if (a->lineCount() == 0) return true;
    // Lines not built still have the ids of the old capture in their shapes, so ids are not asked
    // to match here. The equality of `ContentTable` passes true instead.
    if (!a->lines->sameShapes(*b->lines, false)) return false;
    for (std::size_t line = 0; line < a->lineCount(); ++line) {
        const auto* row = std::as_const(*a->lines).builtRow(line);
        const auto* other = std::as_const(*b->lines).builtRow(line);
        // A line built on one side only has nothing to be compared with and rests on the shapes
        // compared above.
        if (row && other && !rowsAlike(*row, *other)) return false;
    }
    return true;
}

// Tables drawn take the page of those now, at any depth, for the lines they build later.
void adoptLines(ContentItemView& drawn, const ContentItemView& now) {
    auto* table = std::get_if<ContentTable>(&drawn.body);
    const auto* nowTable = std::get_if<ContentTable>(&now.body);
    if (!table || !nowTable) return;
    for (std::size_t index = 0; index < std::min(table->items.size(), nowTable->items.size()); ++index)
        adoptLines(table->items[index], nowTable->items[index]);
    // Tables that share one lines object already read the same page. The counts must agree because
    // a line is known by its number alone.
    if (table->lines && nowTable->lines && table->lines != nowTable->lines &&
        table->lineCount() == nowTable->lineCount())
        table->lines->adopt(*nowTable->lines);
}

}  // namespace

std::optional<IDRenaming> renaming(const ContentItemView& drawn, const ContentItemView& now) {
    // Equal rows give none, just as rows that differ do. A caller that must tell the two cases
    // apart has to compare the rows first.
    if (drawn == now) return std::nullopt;
    buildAlike(drawn, now);
    const auto before = idsOf(drawn);
    const auto after = idsOf(now);
    // Ids are paired by position alone, so a different count leaves no pairing to try.
    if (before.size() != after.size()) return std::nullopt;
    IDRenaming renaming;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // With a, b, a before and x, y, x after, the pairs are a to x and b to y. With x, y, z
        // after, a would have to become both x and z, so there is no renaming.
        const auto [named, added] = renaming.ids.try_emplace(std::string(before[i]), after[i]);
        // One id named twice must become one id.
        if (!added && named->second != after[i]) return std::nullopt;
    }
    // The drawn item renamed draws as the one now, its images wherever their nodes stand: a copy of what is built
    // of it, compared once; the lines not built compare by their shapes.
    auto renamed = detachedCopy(drawn);
    // From here on only the copy changes. A refusal further down leaves the drawn item as it was.
    rename(renamed, renaming);
    std::vector<std::shared_ptr<const ImageOccurrence>*> renamedImages;
    std::vector<const std::shared_ptr<const ImageOccurrence>*> nowImages;
    collectImages(renamed, renamedImages);
    collectImages(now, nowImages);
    if (renamedImages.size() != nowImages.size()) return std::nullopt;
    for (std::size_t i = 0; i < renamedImages.size(); ++i) {
        // Images are compared without their ids and places, then replaced by the newer ones, so
        // that the final comparison does not fail over where an image's nodes stand.
        if (!sameImage(*renamedImages[i], *nowImages[i])) return std::nullopt;
        *renamedImages[i] = *nowImages[i];
    }
    if (!drawsAlike(renamed, now)) return std::nullopt;
    return renaming;
}

// The renaming reaches only what is built. Lines built afterwards come from the newer page with
// its ids and need none. Nothing is compared again here, so pass the same two items for which
// `renaming` gave a result.
void takeNewCapture(ContentItemView& drawn, const ContentItemView& now, const IDRenaming& renaming) {
    rename(drawn, renaming);
    adoptLines(drawn, now);
}

// Each id is handed over by reference and changed where it stands. Lines not built are left out,
// so a table renamed without adopting newer lines still builds the rest from its old page.
void rename(ContentItemView& view, const IDRenaming& renaming) {
    visitIDs(view, [&](std::string& id) { renaming.apply(id); });
}

void rename(ContentTable& table, const IDRenaming& renaming) {
    visitIDs(table, [&](std::string& id) { renaming.apply(id); });
}

void rename(ReaderSelection& selection, const IDRenaming& renaming) {
    visitIDs(selection, [&](std::string& id) { renaming.apply(id); });
}

}  // namespace quiverleaf::ContentRows
