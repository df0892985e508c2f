/*
 * Compares the captured inputs of two sections and builds the section's header from a snapshot and
 * the current switches. Titles, help and the empty note go through L10n::string, while the
 * explanation is returned as written here. Whether the snapshot has main content decides both the
 * explanation and whether the main-content switch is enabled, so the two agree.
 */
#include "Quiverleaf/Model/Report/Content/ReaderDocumentSectionContent.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {

namespace {

// Interface-text keys.
constexpr const char* kSectionTitle = "Website Content";
constexpr const char* kMarkupLabels = "Markup labels";
constexpr const char* kMainOnly = "Main content only";
constexpr const char* kMainOnlyHelp = "Filter this section to explicit main, article or role=main elements. Turn off "
                                      "to include navigation, headers and footers.";
constexpr const char* kNoContent = "No content matches this filter.";
// Chosen in code and shown verbatim.
constexpr const char* kShowingMain = "Showing content inside main, article or role=main elements. Turn off Main "
                                     "content only to include navigation, headers and footers.";
constexpr const char* kShowingAll = "All extracted content in document order, including navigation, headers and "
                                    "footers. Main content only filters this section to main, article or role=main "
                                    "elements.";
constexpr const char* kNoMainContent = "All extracted content in document order. Main content only is unavailable "
                                       "because this HTML has no content in explicit main, article or role=main "
                                       "elements.";

}  // namespace

bool ReaderDocumentSectionInput::operator==(const ReaderDocumentSectionInput& other) const {
    // Two absent items match, and two present ones match by id alone. Comparing has_value() first
    // keeps an empty optional from being dereferenced.
    const bool sameItem = item.has_value() == other.item.has_value() && (!item || item->id() == other.item->id());
    // Two empty optionals compare equal, so has_value() is what keeps sections without a cache id
    // apart. The snapshot takes no part: a different one makes inputs unequal only if a compared
    // field differs too.
    return model == other.model && cacheID.has_value() && cacheID == other.cacheID && mainOnly == other.mainOnly &&
           query == other.query && sameItem && headerOnly == other.headerOnly &&
           trimsTrailingSpacing == other.trimsTrailingSpacing;
}

namespace DocumentSection {

std::string explanation(const PageSnapshot& snapshot, bool mainOnly) {
    // Tested before the flag, because without main content there is nothing to filter to: mainOnly
    // true still gets the text about all content.
    if (!snapshot.mainContent) return kNoMainContent;
    return mainOnly ? kShowingMain : kShowingAll;
}

DocumentSectionHeader header(const PageSnapshot& snapshot, bool modelMainOnly, bool markupLabels, bool noItems) {
    DocumentSectionHeader header;
    header.title = L10n::string(kSectionTitle);
    header.markupLabelsTitle = L10n::string(kMarkupLabels);
    header.markupLabelsOn = markupLabels;
    header.mainOnlyTitle = L10n::string(kMainOnly);
    header.mainOnlyHelp = L10n::string(kMainOnlyHelp);
    // Keeps the model's flag even when the snapshot has no main content, so the switch can be on
    // and disabled at once.
    header.mainOnlyOn = modelMainOnly;
    header.mainOnlyEnabled = snapshot.mainContent.has_value();
    header.explanation = explanation(snapshot, modelMainOnly);
    if (noItems) header.emptyNote = L10n::string(kNoContent);
    return header;
}

}  // namespace DocumentSection

}  // namespace quiverleaf
