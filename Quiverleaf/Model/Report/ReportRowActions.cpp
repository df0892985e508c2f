/*
 * Builds the menu entries of a report row, each pairing a title with the selection the markup
 * inspector opens. The one-row overload looks at that row alone. The list overload starts from its
 * result, then climbs over the rows directly above that are no reading stop and adds an entry for
 * each, so that their markup stays within reach of the keyboard.
 */
#include "Quiverleaf/Model/Report/ReportRowActions.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf {

namespace {
constexpr const char* kInspectMarkup = "Inspect Markup";
}  // namespace

std::vector<ReportRowAction> reportRowActions(const ReportRow& row) {
    if (const auto* content = std::get_if<ReportRow::Content>(&row.value)) {
        if (const auto* block = content->item.asBlock())
            return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Block{block->block().id}}}};
        if (const auto* image = content->item.asImage())
            return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Image{image->image().id}}}};
    }
    if (const auto* heading = std::get_if<ReportRow::Heading>(&row.value))
        return {{L10n::string(kInspectMarkup), ReaderSelection{ReaderSelection::Block{heading->heading->blockID}}}};
    return {};
}

bool isReadingStop(const ReportRow& row) {
    const auto* content = std::get_if<ReportRow::Content>(&row.value);
    const auto* part = content ? content->item.asBlock() : nullptr;
    // Headings, images and every other row that is not a content block are stops.
    if (!part) return true;
    const auto& block = part->block();
    return !block.runs.empty() || !block.visibilityHints.empty() ||
           std::holds_alternative<ContentBlock::Kind::Table>(block.kind.value);
}

std::vector<ReportRowAction> reportRowActions(const std::vector<ReportRow>& rows, std::size_t row) {
    if (row >= rows.size()) return {};
    auto actions = reportRowActions(rows[row]);
    // A row that is itself passed over gets only its own actions; the stop below it collects the
    // rest.
    if (!isReadingStop(rows[row])) return actions;
    // If row 3 is a stop and rows 4 and 5 are not, row 6 gets first = 4 and then entries for 4 and
    // 5, top down.
    std::size_t first = row;
    while (first > 0 && !isReadingStop(rows[first - 1])) --first;
    for (std::size_t above = first; above < row; ++above) {
        // The unchecked get and asBlock() rely on isReadingStop() being false only for a content
        // row that holds a block; keep that true when changing it.
        const auto& block = std::get<ReportRow::Content>(rows[above].value).item.asBlock()->block();
        const ReaderSelection inspected{ReaderSelection::Block{block.id}};
        // The markup label's own name, as the row passed over would have said it.
        actions.push_back(
            {ContentRows::markupLabelButton(ContentRows::markupLabel(block.kind), inspected, 0).accessibilityLabel,
             inspected});
    }
    return actions;
}

}  // namespace quiverleaf
