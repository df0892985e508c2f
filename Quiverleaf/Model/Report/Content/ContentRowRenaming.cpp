#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Quiverleaf/Model/Foundation/Overloaded.h"

namespace quiverleaf::ContentRows {

namespace {

using IDVisitor = std::function<void(std::string&)>;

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

void visitIDs(ContentItemView& view, const IDVisitor& visit);

void visitIDs(ContentTable& table, const IDVisitor& visit) {
    visit(table.tableID);
    visitIDs(table.inspectSelection, visit);
    for (auto& item : table.items) visitIDs(item, visit);
    for (auto& row : table.rows) {
        visit(row.id);
        for (auto& cell : row.cells) {
            visit(cell.id);
            for (auto& item : cell.items) visitIDs(item, visit);
        }
    }
}

// Visits an image's id on a copy, as the image is shared.
void visitIDs(std::shared_ptr<const ImageOccurrence>& image, const IDVisitor& visit) {
    if (!image) return;
    auto copy = *image;
    visit(copy.id);
    if (copy.id != image->id) image = std::make_shared<const ImageOccurrence>(std::move(copy));
}

void visitIDs(ContentItemView& view, const IDVisitor& visit) {
    visit(view.id);
    std::visit(Overloaded{
                   [&](ContentBlockRow& row) {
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
                       for (const auto& row : table.rows) {
                           ids.push_back(row.id);
                           for (const auto& cell : row.cells) {
                               ids.push_back(cell.id);
                               for (const auto& item : cell.items) collectIDs(item, ids);
                           }
                       }
                   },
               },
               view.body);
}

std::vector<std::string_view> idsOf(const ContentItemView& view) {
    std::vector<std::string_view> ids;
    collectIDs(view, ids);
    return ids;
}

// The image slots of an item, in the order visitIDs visits them.
void collectImages(ContentItemView& view, std::vector<std::shared_ptr<const ImageOccurrence>*>& images) {
    if (auto* row = std::get_if<ContentImageRow>(&view.body)) images.push_back(&row->image);
    if (auto* table = std::get_if<ContentTable>(&view.body)) {
        for (auto& each : table->items) collectImages(each, images);
        for (auto& row : table->rows)
            for (auto& cell : row.cells)
                for (auto& each : cell.items) collectImages(each, images);
    }
}

void collectImages(const ContentItemView& view, std::vector<const std::shared_ptr<const ImageOccurrence>*>& images) {
    if (const auto* row = std::get_if<ContentImageRow>(&view.body)) images.push_back(&row->image);
    if (const auto* table = std::get_if<ContentTable>(&view.body)) {
        for (const auto& each : table->items) collectImages(each, images);
        for (const auto& row : table->rows)
            for (const auto& cell : row.cells)
                for (const auto& each : cell.items) collectImages(each, images);
    }
}

// What an image shows: not its id, nor where its page's nodes hold it.
ImageOccurrence placeless(const ImageOccurrence& image) {
    auto copy = image;
    copy.id.clear();
    copy.evidence = {};
    for (auto& candidate : copy.candidates) candidate.evidence = {};
    return copy;
}

bool sameImage(const std::shared_ptr<const ImageOccurrence>& left, const std::shared_ptr<const ImageOccurrence>& right) {
    if (!left || !right) return left == right;
    return left == right || placeless(*left) == placeless(*right);
}

}  // namespace

std::optional<IDRenaming> renaming(const ContentItemView& drawn, const ContentItemView& now) {
    if (drawn == now) return std::nullopt;
    const auto before = idsOf(drawn);
    const auto after = idsOf(now);
    if (before.size() != after.size()) return std::nullopt;
    IDRenaming renaming;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto [named, added] = renaming.ids.try_emplace(std::string(before[i]), after[i]);
        // One id named twice must become one id.
        if (!added && named->second != after[i]) return std::nullopt;
    }
    // The drawn item renamed draws as the one now, its images wherever their nodes stand: one copy of a table of
    // thousands of lines, compared once.
    auto renamed = drawn;
    rename(renamed, renaming);
    std::vector<std::shared_ptr<const ImageOccurrence>*> renamedImages;
    std::vector<const std::shared_ptr<const ImageOccurrence>*> nowImages;
    collectImages(renamed, renamedImages);
    collectImages(now, nowImages);
    if (renamedImages.size() != nowImages.size()) return std::nullopt;
    for (std::size_t i = 0; i < renamedImages.size(); ++i) {
        if (!sameImage(*renamedImages[i], *nowImages[i])) return std::nullopt;
        *renamedImages[i] = *nowImages[i];
    }
    if (!(renamed == now)) return std::nullopt;
    return renaming;
}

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
