#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"

#include <functional>
#include <string>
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

std::vector<std::string> idsOf(ContentItemView view) {
    std::vector<std::string> ids;
    visitIDs(view, [&](std::string& id) { ids.push_back(id); });
    return ids;
}

// What the item draws: its ids left out, and of an image where its page's nodes hold it.
ContentItemView withoutIDs(ContentItemView view) {
    visitIDs(view, [](std::string& id) { id.clear(); });
    const auto placeless = [](std::shared_ptr<const ImageOccurrence>& image) {
        if (!image) return;
        auto copy = *image;
        copy.evidence = {};
        for (auto& candidate : copy.candidates) candidate.evidence = {};
        image = std::make_shared<const ImageOccurrence>(std::move(copy));
    };
    std::function<void(ContentItemView&)> images = [&](ContentItemView& item) {
        if (auto* row = std::get_if<ContentImageRow>(&item.body)) placeless(row->image);
        if (auto* table = std::get_if<ContentTable>(&item.body)) {
            for (auto& each : table->items) images(each);
            for (auto& row : table->rows)
                for (auto& cell : row.cells)
                    for (auto& each : cell.items) images(each);
        }
    };
    images(view);
    return view;
}

}  // namespace

std::optional<IDRenaming> renaming(const ContentItemView& drawn, const ContentItemView& now) {
    if (drawn == now || !(withoutIDs(drawn) == withoutIDs(now))) return std::nullopt;
    const auto before = idsOf(drawn);
    const auto after = idsOf(now);
    IDRenaming renaming;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const auto [named, added] = renaming.ids.try_emplace(before[i], after[i]);
        // One id named twice must become one id.
        if (!added && named->second != after[i]) return std::nullopt;
    }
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
