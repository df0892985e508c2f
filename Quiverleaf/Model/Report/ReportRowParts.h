// What the report's rows show around and inside their content, apart from the pane views they embed: the frame
// every row sits in, the section rows' headers, counts and empty-state texts, and the label of an outline heading.
// Toolkit-free and pure; the views only draw these values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"

namespace quiverleaf {

// Sizes in points of the frame around every row.
namespace ReportRowLayout {
inline constexpr int kBandHeight = 24;        // the strip above a pane's section row
inline constexpr int kColumnWidth = 1000;     // the row content's column, centred when the report is wider
inline constexpr int kSideMargin = 32;        // on both sides of the column
inline constexpr int kContentItemWidth = 780; // a content row's frame inside the column
} // namespace ReportRowLayout

// The frame of one row: the band above it and the space above and below its content.
struct ReportRowChrome {
    bool band = false;
    int topPadding = 0;
    int bottomPadding = 0;

    bool operator==(const ReportRowChrome&) const = default;
};

// For a row that is or is not a section header, of the pane, that does or does not end its pane's group of rows.
ReportRowChrome reportRowChrome(bool isSectionHeader, ReaderPane pane, bool endsPaneGroup);

struct ReportPaneHeaderText {
    std::string title;
    std::string detail;

    bool operator==(const ReportPaneHeaderText&) const = default;
};

// A section row's own parts, for the panes whose section row the report draws itself; the other panes' section
// rows are their pane views, and only the spacing of the stack that holds them comes from here.
struct ReportSectionRowParts {
    int spacing = 16;  // between the stacked parts; 0 when the pane's view is not wrapped in a stack
    std::optional<ReportPaneHeaderText> header;  // shown verbatim
    std::vector<std::string> linkCountBadges;    // the Links pane's three counts, shown verbatim
    std::optional<std::string> emptyState;       // already looked up in the interface language

    bool operator==(const ReportSectionRowParts&) const = default;
};

// endsPaneGroup: whether the section row is the last row of its pane's group, which for the Outline and Images
// panes means that the filters leave none of their items to show.
ReportSectionRowParts reportSectionRowParts(ReaderPane pane, const quiverbed::PageSnapshot& snapshot,
                                            std::size_t destinationGroupCount, bool endsPaneGroup);

// "N internal links", "N external links", "N destinations": the first two count all of the snapshot's links of
// that classification, whatever the find text; the last counts the destination groups shown.
std::vector<std::string> linkCountBadges(const quiverbed::PageSnapshot& snapshot, std::size_t destinationGroupCount);

// The label of an outline heading's button.
struct ReportHeadingRowParts {
    std::string badge;  // "H" and the level
    std::string text;   // white space collapsed, or "Empty heading"
    int indent = 0;     // points of leading space
    TextDirection direction = TextDirection::leftToRight;  // the heading's, which the row reads in

    bool operator==(const ReportHeadingRowParts&) const = default;
};

// The document, when there is one, tells the direction the heading's element declares.
ReportHeadingRowParts reportHeadingRowParts(const quiverbed::HeadingEntry& heading,
                                            const quiverbed::ParsedDocument* document);

} // namespace quiverleaf
