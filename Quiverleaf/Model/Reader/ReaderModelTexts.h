// The reader model's fixed texts, and how an error reads in the banner.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quiverleaf {

inline constexpr std::string_view kAddressError = "Enter an HTTP or HTTPS URL without spaces or credentials.";
inline constexpr std::string_view kLocalFileErrorPrefix = "Could not open this UTF-8 HTML file: ";
inline constexpr std::string_view kSaveErrorPrefix = "Could not save the export: ";
inline constexpr std::string_view kExportMarkdownTitle = "Export Markdown";
inline constexpr std::string_view kExportJSONTitle = "Export JSON";
inline constexpr std::string_view kExportMessage =
    "Exports include extracted page content and URLs. Review them before sharing. Raw HTML and sensitive headers "
    "are excluded.";
inline constexpr std::string_view kOpenHTMLFileTitle = "Open HTML File";
// Errors without a text of their own read like this.
inline constexpr std::string_view kGenericErrorDescription = "The operation could not be completed.";

// The text an error shows in the banner: its own message, the parser's description of what the page exceeded,
// or the generic one.
std::string errorDescription(std::exception_ptr failure);

} // namespace quiverleaf
