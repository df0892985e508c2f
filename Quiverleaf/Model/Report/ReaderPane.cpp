/*
 * Answers lookups about a pane from one constant table indexed by the enum's numeric value. The
 * reverse lookup, from text to pane, tries the panes in turn against the same table, so both
 * directions agree.
 */
#include "Quiverleaf/Model/Report/ReaderPane.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {

namespace {

struct PaneDescription {
    std::string_view rawValue;
    std::string_view titleKey;
    std::string_view systemImage;
};

// One row per pane, in the order of ReaderPane.
constexpr std::array<PaneDescription, 8> kPanes = {{
    {"Overview", "Overview", "checklist"},
    {"Content", "Website Content", "doc.richtext"},
    {"Outline", "Outline", "list.bullet.indent"},
    {"Links", "Links", "link"},
    {"Images", "Images", "photo"},
    {"Schema", "Schema", "curlybraces"},
    {"Access", "Access", "checkmark.shield"},
    {"What to improve", "What to improve", "wand.and.stars"},
}};

// No bounds check: the pane must be one of the declared values, and reordering the enum means
// reordering the table. ReaderPane::content is 1, which gives the row titled "Website Content".
const PaneDescription& describe(ReaderPane pane) { return kPanes[static_cast<std::size_t>(pane)]; }

} // namespace

std::string_view rawValue(ReaderPane pane) { return describe(pane).rawValue; }

// Compares raw values, not titles: "Content" is found, "Website Content" is not.
std::optional<ReaderPane> readerPaneFromRawValue(std::string_view text) {
    for (ReaderPane pane : kAllReaderPanes) {
        if (rawValue(pane) == text) return pane;
    }
    return std::nullopt;
}

std::string_view titleKey(ReaderPane pane) { return describe(pane).titleKey; }

std::string localizedTitle(ReaderPane pane) { return L10n::string(std::string(titleKey(pane))); }

std::string_view systemImage(ReaderPane pane) { return describe(pane).systemImage; }

} // namespace quiverleaf
