/*
 * Joins lists of texts with a separator, and shortens a text too long for a label:
 * shortenedForLabel asks fitsALabel first and cuts only what that turns down.
 */
#include "Quiverleaf/Model/Report/Panes/InspectionText.h"

namespace quiverleaf {

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += separator;
        text += texts[i];
    }
    return text;
}

namespace {
constexpr std::string_view kShortenedTextEnd = "…";

bool fitsALabel(std::string_view text) {
    if (text.size() > kMaximumLabelBytes) return false;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        auto lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        if (lineEnd - lineStart > kMaximumLabelLineBytes) return false;
        lineStart = lineEnd + 1;
    }
    return true;
}
}  // namespace

std::optional<std::string> shortenedForLabel(std::string_view text) {
    if (fitsALabel(text)) return std::nullopt;
    // A text turned down has more than 400 bytes whichever limit it broke, so text[end] is in
    // range. A two-byte character starting at byte 399 has its second byte at 400, which moves the
    // cut back to 399.
    std::size_t end = kMaximumLabelLineBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + std::string(kShortenedTextEnd);
}

}  // namespace quiverleaf
