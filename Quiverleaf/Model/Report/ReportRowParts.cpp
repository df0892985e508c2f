/*
 * Turns a pane, a page snapshot or a heading into the plain values a report row is drawn from:
 * paddings, spacing, header texts, badges and indents. The functions keep no state and do not
 * depend on an order of calls. The section row's parts draw on the link badges and the empty-state
 * helper below, while the frame and the heading label are worked out on their own.
 */
#include "Quiverleaf/Model/Report/ReportRowParts.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf {

namespace {

constexpr int kSectionTopPadding = 40;
constexpr int kOverviewTopPadding = 20;
constexpr int kGroupEndPadding = 40;
constexpr int kRowPadding = 8;
constexpr int kOverviewSpacing = 18;
constexpr int kOutlineSpacing = 10;
constexpr int kPaneSpacing = 16;
constexpr int kIndentPerLevel = 12;
// HTML knows six heading levels; an imported snapshot may claim any, which must not push a row off the list.
constexpr std::int64_t kDeepestIndentedLevel = 6;

using Classification = quiverbed::LinkOccurrence::Classification;

constexpr CountedText kInternalLinks{"%lld internal link", "%lld internal links"};
constexpr CountedText kExternalLinks{"%lld external link", "%lld external links"};
constexpr CountedText kDestinations{"%lld destination", "%lld destinations"};

// Counts over the whole snapshot, so no filter changes the result. A link of neither counted
// classification appears in no badge, so the two link counts need not add up to the number of
// links.
std::size_t countLinks(const quiverbed::PageSnapshot& snapshot, Classification classification) {
    return static_cast<std::size_t>(
        std::count_if(snapshot.links.begin(), snapshot.links.end(),
                      [&](const auto& link) { return link.classification == classification; }));
}

// The empty-state text, looked up, when the pane has nothing to list.
std::optional<std::string> emptyState(bool empty, const char* key) {
    // No value means the pane has something to list; the key is looked up only when the text will
    // be shown.
    if (!empty) return std::nullopt;
    return L10n::string(key);
}

} // namespace

ReportRowChrome reportRowChrome(bool isSectionHeader, ReaderPane pane, bool endsPaneGroup) {
    ReportRowChrome chrome;
    chrome.band = isSectionHeader;
    // The header test comes before the pane test, so a section header of the overview pane gets 40
    // points above it, not 20. Rows that are neither keep a top padding of 0.
    if (isSectionHeader) {
        chrome.topPadding = kSectionTopPadding;
    } else if (pane == ReaderPane::overview) {
        chrome.topPadding = kOverviewTopPadding;
    }
    // Independent of the choice above: a section header that is also the last row of its group
    // gets 40 points above and 40 below.
    chrome.bottomPadding = endsPaneGroup ? kGroupEndPadding : kRowPadding;
    return chrome;
}

std::vector<std::string> linkCountBadges(const quiverbed::PageSnapshot& snapshot, std::size_t destinationGroupCount) {
    // The counted texts are filled through %lld, which takes a signed 64-bit value, hence the cast
    // from size_t.
    const auto count = [](std::size_t value) { return static_cast<std::int64_t>(value); };
    return {localizedCount(kInternalLinks, count(countLinks(snapshot, Classification::sameOrigin))),
            localizedCount(kExternalLinks, count(countLinks(snapshot, Classification::external))),
            localizedCount(kDestinations, count(destinationGroupCount))};
}

ReportSectionRowParts reportSectionRowParts(ReaderPane pane, const quiverbed::PageSnapshot& snapshot,
                                            std::size_t destinationGroupCount, bool endsPaneGroup) {
    // Starts from the struct's defaults: the links and images panes set no spacing and keep 16.
    // The switch has no default branch, so a pane added to the enum without a case here would get
    // 16 and no other parts.
    ReportSectionRowParts content;
    switch (pane) {
        case ReaderPane::overview:
            content.spacing = kOverviewSpacing;
            break;
        case ReaderPane::outline:
            content.spacing = kOutlineSpacing;
            // Header texts are stored as written here, whereas the empty-state text is passed
            // through the string lookup.
            content.header = ReportPaneHeaderText{
                "Heading structure",
                "A map of how the document is organised. A heading’s level matters more than how large the "
                "website makes it look."};
            // A section row that also ends its group has no item rows after it, which is how an
            // empty list is recognised here.
            content.emptyState = emptyState(endsPaneGroup, "No headings extracted for this selection.");
            break;
        case ReaderPane::links:
            content.header = ReportPaneHeaderText{
                "Links & destinations",
                "Repeated destinations are grouped. Relation tokens describe declared behaviour; nofollow is not "
                "automatically an SEO problem."};
            content.linkCountBadges = linkCountBadges(snapshot, destinationGroupCount);
            // Only a page without any link: links the find text hides still show in the counts above.
            content.emptyState = emptyState(snapshot.links.empty(), "No anchor elements extracted.");
            break;
        case ReaderPane::images:
            content.header = ReportPaneHeaderText{
                "Images & alternative text",
                "Alt text describes meaningful images for text consumers. Empty alt can be the correct choice for "
                "a decorative image."};
            content.emptyState = emptyState(endsPaneGroup, "No image elements extracted for this selection.");
            break;
        case ReaderPane::schema:
            content.spacing = 0;
            break;
        case ReaderPane::content:
        case ReaderPane::access:
        case ReaderPane::improvements:
            content.spacing = kPaneSpacing;
            break;
    }
    return content;
}

ReportHeadingRowParts reportHeadingRowParts(const quiverbed::HeadingEntry& heading,
                                            const quiverbed::ParsedDocument* document) {
    ReportHeadingRowParts content;
    // The badge shows the level as given, while the indent below uses the clamped one. Level 9
    // reads "H9" and is indented like level 6.
    content.badge = "H" + std::to_string(heading.level);
    content.text = quiverbed::collapseUnicodeWhiteSpace(heading.text);
    // Tested after collapsing, so a heading made only of white space gets the placeholder too.
    if (content.text.empty()) content.text = "Empty heading";
    // Clamping before the narrowing cast keeps the product small whatever level is claimed. Level
    // 3 gives (3 - 1) * 12 = 24 points, level 0 or below gives 0, and level 6 or above gives 60.
    const auto level = std::clamp<std::int64_t>(heading.level, 1, kDeepestIndentedLevel);
    content.indent = static_cast<int>(level - 1) * kIndentPerLevel;
    content.direction = TextDirections::ofHeading(heading, document);
    return content;
}

} // namespace quiverleaf
