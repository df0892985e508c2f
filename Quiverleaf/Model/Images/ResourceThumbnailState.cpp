/*
 * Derives what a thumbnail shows and says from its three fields alone, each method choosing by a
 * fixed precedence.
 */
#include "Quiverleaf/Model/Images/ResourceThumbnailState.h"

namespace quiverleaf {

namespace {

constexpr const char* kImagePreview = "Image preview";
constexpr const char* kImageUnavailable = "Image unavailable";
constexpr const char* kAnonymousRequestHelp = "Image preview · anonymous request";
constexpr const char* kInlineSVGHelp = "Inline SVG preview · no request";

}  // namespace

ResourceThumbnailState::Layer ResourceThumbnailState::layer() const {
    // An image wins over loading, so a picture already present stays visible during a reload.
    if (hasImage) return Layer::image;
    if (loading) return Layer::progress;
    return Layer::symbol;
}

Symbol ResourceThumbnailState::symbol(Symbol placeholder) const {
    return error && placeholder == Symbol::photo ? Symbol::photoFailed : placeholder;
}

std::string ResourceThumbnailState::accessibilityLabel() const {
    // The error comes first, even when an image is present, so the failure is still announced.
    if (error) return *error;
    return hasImage ? kImagePreview : kImageUnavailable;
}

std::string ResourceThumbnailState::helpText(bool inlineSVG) const {
    if (error) return *error;
    return inlineSVG ? kInlineSVGHelp : kAnonymousRequestHelp;
}

}  // namespace quiverleaf
