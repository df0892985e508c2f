// What the reader model's source files share: its fixed texts, how an error reads in the banner, and the hand-off
// of work to the worker and back.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "Quiverleaf/Model/Reader/ReaderModel.h"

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

// An HTTP(S) URL with a host and neither a user name nor a password: what the model inspects.
bool isInspectableURL(std::string_view url);
// Whether the URL names a user or a password, even an empty one.
bool hasCredentials(std::string_view url);

// The text an error shows in the banner: its own message, the parser's description of what the page exceeded,
// or the generic one.
std::string errorDescription(std::exception_ptr failure);

// The job runs on the worker and returns what to do with its result on the main loop (nothing when empty). That
// continuation runs only while the model exists.
template <typename Job>
void ReaderModel::runOn(BackgroundWorker& worker, Job job) {
    worker.run([job = std::move(job), scheduler = scheduler_, model = weak_from_this()]() mutable {
        std::function<void(ReaderModel&)> finish = job();
        if (!finish) return;
        scheduler->post([model, finish = std::move(finish)] {
            if (auto self = model.lock()) finish(*self);
        });
    });
}

} // namespace quiverleaf
