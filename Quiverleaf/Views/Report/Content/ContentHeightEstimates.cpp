#include "Quiverleaf/Views/Report/Content/ContentHeightEstimates.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"

namespace quiverleaf::ContentHeightEstimates {

namespace {

using namespace ContentRowMetrics;

constexpr double kLineHeightFactor = 1.2;
constexpr double kCharacterWidthPerPoint = 0.5;
constexpr double kEstimatedNoteHeight = 16;
constexpr double kEstimatedImageHeight = 220;
constexpr double kEstimatedBadgeHeight = 28;

double textHeight(const std::string& text, const BlockFont& font, double width) {
    const double perLine = std::max(1.0, std::floor(width / (font.size * kCharacterWidthPerPoint)));
    double lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines += std::max(1.0, std::ceil(static_cast<double>(end - start) / perLine));
        start = end + 1;
    }
    return lines * (font.size * kLineHeightFactor + kLineSpacing);
}

}  // namespace

double cell(const ContentTableCell& cell) {
    double height = 2 * kCellMargin;
    for (std::size_t index = 0; index < cell.items.size(); ++index)
        height += item(cell.items[index], kCellWidth) + (index ? kCellSpacing : 0);
    return height;
}

double tableRow(const ContentTableRow& row) {
    double height = 0;
    for (const auto& rowCell : row.cells) height = std::max(height, cell(rowCell));
    return height;
}

double item(const ContentItemView& view, double width) {
    const double body = std::visit(
        [width](const auto& value) -> double {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) {
                double textWidth = width - 2 * value.padding - value.indentation;
                if (value.markupLabel) textWidth -= kLabelColumnWidth + kRowSpacing;
                if (value.listMarker || value.inListItem) textWidth -= kMarkerColumnWidth + kRowSpacing;
                double height = value.text ? textHeight(value.text->text, value.font, textWidth) : 0;
                height += static_cast<double>(value.visibilityNotes.size()) * (kEstimatedNoteHeight + kTextColumnSpacing);
                return height + 2 * value.padding;
            }
            if constexpr (std::is_same_v<Case, ContentImageRow>) return kEstimatedImageHeight;
            if constexpr (std::is_same_v<Case, ContentTable>) {
                double height = kEstimatedBadgeHeight;
                for (const auto& nested : value.items) height += kTableSpacing + item(nested, width);
                height += kTableSpacing;
                for (const auto& row : value.rows) height += tableRow(row);
                if (value.spansNote) height += kTableSpacing + kEstimatedNoteHeight;
                return height;
            }
        },
        view.body);
    return body + view.spacingAbove + view.spacingBelow;
}

}  // namespace quiverleaf::ContentHeightEstimates
