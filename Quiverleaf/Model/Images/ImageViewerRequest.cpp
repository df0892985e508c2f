/*
 * Turns a viewer request into the texts its window shows, and an image payload into a save
 * request. The optional title, description and caption count as missing when they are empty;
 * inlineSVG and url are tested only for being set. Nothing here keeps state or fails.
 */
#include "Quiverleaf/Model/Images/ImageViewerRequest.h"

namespace quiverleaf {

namespace {

constexpr const char* kDefaultWindowTitle = "Image";
constexpr const char* kEmptyAltTitle = "Empty alt text";
constexpr const char* kEmptyAltImageLabel = "Image with empty alt text";
constexpr const char* kURLUnavailable = "Image URL unavailable";
constexpr const char* kSaveDialogTitle = "Download Image";
constexpr const char* kSaveFailed = "Could not save the image: ";

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::string ImageViewerRequest::windowTitle() const { return present(title) ? *title : kDefaultWindowTitle; }

std::vector<DetailRow> ImageViewerRequest::detailRows() const {
    std::vector<DetailRow> rows;
    if (present(title)) rows.push_back({ImageTexts::kTitle, *title});
    // An empty inlineSVG string still selects the accessible label, as it still selects the inline
    // source in sourceLine().
    rows.push_back({inlineSVG ? ImageTexts::kAccessibleLabel : ImageTexts::kAlternativeText,
                    alt.empty() ? kEmptyAltTitle : alt});
    if (present(description)) rows.push_back({ImageTexts::kDescription, *description});
    if (present(caption)) rows.push_back({ImageTexts::kCaption, *caption});
    return rows;
}

// Inline markup wins when the request carries both it and a URL.
std::string ImageViewerRequest::sourceLine() const {
    if (inlineSVG) return ImageTexts::kInlineSVGSource;
    if (url) return *url;
    return kURLUnavailable;
}

std::string ImageViewerRequest::imageAccessibilityLabel() const { return alt.empty() ? kEmptyAltImageLabel : alt; }

namespace ImageViewerSaving {

SaveDialogRequest saveDialogRequest(const ImagePreviewPayload& payload) {
    SaveDialogRequest request{payload.filename, {}, kSaveDialogTitle};
    // Without a MIME type the filter list stays empty, so the dialog is not limited to a type that
    // has no name.
    if (!payload.mimeType.empty()) request.filters.push_back({payload.mimeType, {payload.mimeType}, {}});
    return request;
}

std::string saveErrorText(const std::string& reason) { return kSaveFailed + reason; }

}  // namespace ImageViewerSaving

}  // namespace quiverleaf
