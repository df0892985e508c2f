/*
 * Adds up estimated heights from an item's measures alone, without making a widget. An item is its
 * body plus its outer spacing, the body being a table, an image or a block of text. Tables
 * recurse: item() sums a table's own items and its lines, and tableLine() calls item() again for
 * what each cell holds. An item view is measured first and then takes the same path.
 */
#include "Quiverleaf/Views/Report/Content/ContentHeightEstimates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"

namespace quiverleaf::ContentHeightEstimates {

namespace {

using namespace ContentRowMetrics;

constexpr double kLineHeightFactor = 1.2;
constexpr double kCharacterWidthPerPoint = 0.5;
constexpr double kEstimatedNoteHeight = 16;
constexpr double kEstimatedImageHeight = 220;
constexpr double kEstimatedBadgeHeight = 28;

// Each line takes a line at least; its bytes wrap at the characters the width holds. Of a text of several lines
// the longest is taken to wrap as all its bytes would.
double textHeight(const TextMeasure& text, const BlockFont& font, double width) {
    // At least one character a line, so a width used up by margins and columns can't give a zero
    // or negative divisor. Size 16 at width 300 gives floor(300 / 8) = 37.
    const double perLine = std::max(1.0, std::floor(width / (font.size * kCharacterWidthPerPoint)));
    const double lines = static_cast<double>(text.lines);
    // With 37 to a line, 100 bytes in 3 lines count as 2 + 3 = 5 lines.
    const double wrapped = lines - 1 + std::ceil(static_cast<double>(text.bytes) / perLine);
    return std::max(lines, wrapped) * (font.size * kLineHeightFactor + kLineSpacing);
}

}  // namespace

double cell(const ContentTableCell& cell) {
    double height = 2 * kCellMargin;
    for (std::size_t index = 0; index < cell.items.size(); ++index)
        height += item(cell.items[index], kCellWidth) + (index ? kCellSpacing : 0);
    return height;
}

double tableLine(const ContentTableLineShape& line) {
    double tallest = 0;
    for (const auto& lineCell : line.cells) {
        double height = 2 * kCellMargin;
        for (std::size_t index = 0; index < lineCell.items.size(); ++index)
            height += item(lineCell.items[index], kCellWidth) + (index ? kCellSpacing : 0);
        tallest = std::max(tallest, height);
    }
    return tallest;
}

double item(const ContentItemMeasure& measured, double width) {
    double body = 0;
    if (measured.table) {
        const auto& table = *measured.table;
        body = kEstimatedBadgeHeight;
        for (const auto& nested : table.items) body += kTableSpacing + item(nested, width);
        body += kTableSpacing;
        // No spacing between lines, as the table's grid stacks them with none.
        for (std::size_t line = 0; line < table.lineCount(); ++line) body += tableLine(table.lines->shape(line));
        if (table.spansNote) body += kTableSpacing + kEstimatedNoteHeight;
    } else if (measured.image) {
        body = kEstimatedImageHeight;
    } else {
        // At width 300 without padding or indentation, a label and a marker leave 300 - 76 - 36 =
        // 188.
        double textWidth = width - 2 * measured.padding - measured.indentation;
        if (measured.markupLabel) textWidth -= kLabelColumnWidth + kRowSpacing;
        if (measured.listMarker || measured.inListItem) textWidth -= kMarkerColumnWidth + kRowSpacing;
        body = measured.text ? textHeight(*measured.text, measured.font, textWidth) : 0;
        body += static_cast<double>(measured.visibilityNotes.size()) * (kEstimatedNoteHeight + kTextColumnSpacing);
        body += 2 * measured.padding;
    }
    return body + measured.spacingAbove + measured.spacingBelow;
}

double item(const ContentItemView& view, double width) { return item(ContentRows::measure(view), width); }

}  // namespace quiverleaf::ContentHeightEstimates
