// The parts of the Website Content section's input that read the reader model. They live with the reader, since the
// section's content lies below it and never includes it.
#include "Quiverleaf/Model/Report/Content/ReaderDocumentSectionContent.h"

#include "Quiverleaf/Model/Reader/DocumentSectionSource.h"

namespace quiverleaf {

ReaderDocumentSectionInput ReaderDocumentSectionInput::capture(const DocumentSectionSource& model,
                                                               std::shared_ptr<const PageSnapshot> snapshot,
                                                               std::optional<ReaderContentItem> item, bool headerOnly,
                                                               bool trimsTrailingSpacing) {
    ReaderDocumentSectionInput input;
    input.model = &model;
    input.snapshot = std::move(snapshot);
    if (model.renderCache()) input.cacheID = model.renderCache()->id();
    input.mainOnly = model.mainOnly();
    input.query = model.search();
    input.item = std::move(item);
    input.headerOnly = headerOnly;
    input.trimsTrailingSpacing = trimsTrailingSpacing;
    return input;
}

std::vector<ReaderContentItem> ReaderDocumentSectionInput::items() const {
    if (model && model->renderCache()) return *model->renderCache()->items(mainOnly, query, true);
    if (!snapshot) return {};
    return ReaderPresentation::topLevelItems(
        ReaderPresentation::items(*snapshot, model ? model->parsedDocument() : nullptr, mainOnly, query),
        std::nullopt);
}

}  // namespace quiverleaf
