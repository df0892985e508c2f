// What an image viewer window is opened with, and the texts and save request it derives from that.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/FileDialogs.h"
#include "Quiverleaf/Model/Images/ImagePreviewSource.h"

namespace quiverleaf {

// Texts the viewer shares with the image card.
namespace ImageTexts {
inline constexpr const char* kTitle = "Title";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kCaption = "Caption";
inline constexpr const char* kAlternativeText = "Alternative text";
inline constexpr const char* kAccessibleLabel = "Accessible label";
inline constexpr const char* kInlineSVGSource = "Inline SVG · recovered DOM markup";
}  // namespace ImageTexts

// A label and its value.
struct DetailRow {
    std::string label;
    std::string value;

    bool operator==(const DetailRow&) const = default;
};

struct ImageViewerRequest {
    std::optional<AbsoluteURL> url;
    std::optional<std::string> inlineSVG;
    std::string alt;  // may be empty
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> caption;

    ImagePreviewSource source() const { return {url, inlineSVG}; }

    // The title when present and not empty, else "Image".
    std::string windowTitle() const;
    // Title, alternative text (or accessible label), description and caption; empty texts leave their row out,
    // except the alternative text, which is always there.
    std::vector<DetailRow> detailRows() const;
    std::string sourceLine() const;
    std::string imageAccessibilityLabel() const;

    bool operator==(const ImageViewerRequest&) const = default;
};

namespace ImageViewerSaving {

// The save dialog for the payload: its file name proposed, limited to its type when it has one.
SaveDialogRequest saveDialogRequest(const ImagePreviewPayload& payload);
// What a failed save shows, after the reason.
std::string saveErrorText(const std::string& reason);

}  // namespace ImageViewerSaving

}  // namespace quiverleaf
