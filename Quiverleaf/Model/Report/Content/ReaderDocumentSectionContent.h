// The Website Content section without its widgets: what a section captured from the reader model when it was made
// (which decides its item list and whether it equals another), and its header.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

class DocumentSectionSource;

struct ReaderDocumentSectionInput {
    const DocumentSectionSource* model = nullptr;  // compared by identity
    std::shared_ptr<const PageSnapshot> snapshot;
    std::optional<UUID> cacheID;  // the model's render cache when the section was made
    bool mainOnly = true;
    std::string query;  // as typed
    std::optional<ReaderContentItem> item;
    bool headerOnly = false;
    bool trimsTrailingSpacing = false;

    // Captures the model's render cache id, main-content flag and find text now.
    static ReaderDocumentSectionInput capture(const DocumentSectionSource& model,
                                              std::shared_ptr<const PageSnapshot> snapshot,
                                              std::optional<ReaderContentItem> item, bool headerOnly = false,
                                              bool trimsTrailingSpacing = false);

    // The section's top-level items under the captured filter, from the model's current render cache if it has one.
    std::vector<ReaderContentItem> items() const;

    // Same model, a cache id present on the left and equal on both sides, the same filter, item id and flags. A
    // section made without a render cache equals nothing, itself included, so it is redrawn on every update.
    bool operator==(const ReaderDocumentSectionInput& other) const;
};

struct DocumentSectionHeader {
    std::string title;
    std::string markupLabelsTitle;
    bool markupLabelsOn = true;
    std::string mainOnlyTitle;
    std::string mainOnlyHelp;
    bool mainOnlyOn = true;
    bool mainOnlyEnabled = true;
    std::string explanation;
    std::optional<std::string> emptyNote;  // only when the filter leaves no items

    bool operator==(const DocumentSectionHeader&) const = default;
};

namespace DocumentSection {

// Follows the model's current flag, not the one a section captured.
std::string explanation(const PageSnapshot& snapshot, bool mainOnly);
DocumentSectionHeader header(const PageSnapshot& snapshot, bool modelMainOnly, bool markupLabels, bool noItems);

}  // namespace DocumentSection

}  // namespace quiverleaf
