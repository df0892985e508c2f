#include "Quiverleaf/Views/Report/Content/ContentTableWidths.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "Quiverleaf/Model/Report/Content/PageLayoutTables.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"

namespace quiverleaf::ContentTableWidths {

namespace {

using namespace ContentRowMetrics;

// A character's width at a font size, generous so that a short text said to fit is never wrapped: a wrapped word
// looks broken, a wide column only roomy.
constexpr double kCharacterWidthPerPoint = 0.62;
constexpr double kSemiboldWidening = 1.08;
constexpr double kNoteFontSize = 11;
// The fewest characters a line of a squeezed column holds.
constexpr double kLeastCharacters = 3;
// A word longer than this (an address, a run of digits) breaks rather than widening its column further.
constexpr double kLongestWordWidth = 140;
// The cell's frame, on either side.
constexpr double kCellBorder = 1;
// An image card squeezed to its thumbnail, and beside its full description.
constexpr double kImageCardThumbnail = 120;
constexpr double kImageCardOnOneLine = 360;
// The badge above a table inside a cell.
constexpr double kBadgeWidth = 120;

ColumnNeed text(const TextMeasure& value, double characterWidth) {
    ColumnNeed need;
    need.word = std::min(kLongestWordWidth, static_cast<double>(value.longestWord) * characterWidth);
    need.natural = std::max(static_cast<double>(value.longestLine) * characterWidth, need.word);
    need.least = std::min(need.natural, kLeastCharacters * characterWidth);
    return need;
}

ColumnNeed widest(const ColumnNeed& a, const ColumnNeed& b) {
    return {std::max(a.least, b.least), std::max(a.word, b.word), std::max(a.natural, b.natural)};
}

ColumnNeed plus(const ColumnNeed& need, double width) {
    return {need.least + width, need.word + width, need.natural + width};
}

ColumnNeed textItem(const ContentItemMeasure& item) {
    const double characterWidth =
        item.font.size * kCharacterWidthPerPoint * (item.font.semibold ? kSemiboldWidening : 1);
    ColumnNeed need = item.text ? text(*item.text, characterWidth) : ColumnNeed{};
    for (const auto& note : item.visibilityNotes)
        need = widest(need, text(ContentRows::measureText(note), kNoteFontSize * kCharacterWidthPerPoint));
    double beside = 2.0 * item.padding + item.indentation;
    if (item.markupLabel) beside += kLabelColumnWidth + kRowSpacing;
    if (item.listMarker) beside += kMarkerColumnWidth + kRowSpacing;
    return plus(need, beside);
}

ColumnNeed cell(const ContentTableLineShape::Cell& cell) {
    ColumnNeed need;
    for (const auto& nested : cell.items) need = widest(need, item(nested));
    return plus(need, 2.0 * (kCellMargin + kCellBorder));
}

// A table inside a cell squeezes with its cell, as the cells of a page laid out in tables in tables do.
ColumnNeed table(const ContentTable& value) {
    ColumnNeed need;
    for (const auto& column : columns(value)) {
        need.least += column.least;
        need.word += column.word;
        need.natural += column.natural;
    }
    need = widest(need, {kBadgeWidth, kBadgeWidth, kBadgeWidth});
    for (const auto& nested : value.items) need = widest(need, item(ContentRows::measure(nested)));
    return need;
}

// Narrower than its thumbnail, heading and markup button, a card cuts its texts short ("Alte…"): that width is its
// column's word, kept whole while the pane has room, given up only where the pane has none, rather than the whole
// table scrolling. The card's parts are the same for every image, so they are measured once.
ColumnNeed imageCard(bool markupLabel) {
    static const double whole = WebsiteImageCard::leastWidth();
    const ColumnNeed card{kImageCardThumbnail, whole, std::max(whole, kImageCardOnOneLine)};
    return plus(card, markupLabel ? kLabelColumnWidth + kRowSpacing : 0);
}

}  // namespace

ColumnNeed item(const ContentItemMeasure& measured) {
    if (measured.table) return table(*measured.table);
    if (measured.image) return imageCard(measured.markupLabel);
    return textItem(measured);
}

ColumnNeed item(const ContentItemView& view) { return item(ContentRows::measure(view)); }

std::vector<ColumnNeed> columns(const ContentTable& table) {
    std::vector<ColumnNeed> needs;
    for (std::size_t line = 0; line < table.lineCount(); ++line) {
        const auto& cells = table.lines->shape(line).cells;
        if (needs.size() < cells.size()) needs.resize(cells.size());
        for (std::size_t column = 0; column < cells.size(); ++column)
            needs[column] = widest(needs[column], cell(cells[column]));
    }
    return needs;
}

int scrollWidth(const ContentTable& table, const std::vector<ColumnNeed>& columns) {
    return PageLayoutTables::laysOutPage(table) ? TableColumnWidths::leastWidth(columns)
                                                : TableColumnWidths::neededWidth(columns);
}

}  // namespace quiverleaf::ContentTableWidths
