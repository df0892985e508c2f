/*
 * Adapts a DocumentSectionSource to the interface the image cards use, passing each call straight
 * on and keeping no state of its own.
 */
#pragma once

#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"
#include "Quiverleaf/Model/Reader/DocumentSectionSource.h"

namespace quiverleaf {

// The window's reader model as the image cards see it.
class ReaderModelImageCards final : public ImageCardReaderModel {
public:
    explicit ReaderModelImageCards(DocumentSectionSource& model) : model_(model) {}

    const ReaderRenderCache* renderCache() const override { return model_.renderCache().get(); }
    const ParsedDocument* parsedDocument() const override { return model_.parsedDocument(); }
    void inspectMarkup(const ReaderSelection& selection) override { model_.inspectMarkup(selection); }

private:
    // Not owned: the source must outlive this adapter.
    DocumentSectionSource& model_;
};

} // namespace quiverleaf
