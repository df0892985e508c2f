// The work of opening a local HTML file, done off the main loop: read it as UTF-8 of at most 5,000,000 bytes,
// analyse it as a page without network evidence, and derive its render cache.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "QuiverbedCore/Model/Values.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"

namespace quiverleaf {

inline constexpr std::size_t kMaximumLocalHTMLBytes = 5'000'000;

// The file is larger than kMaximumLocalHTMLBytes; its message is the user-facing text.
struct LocalHTMLFailure : std::runtime_error {
    LocalHTMLFailure();
};

// The document URL of a file when the address field names no inspectable page: an HTTPS URL whose host can never
// resolve, path "/".
quiverbed::AbsoluteURL placeholderDocumentURL();
// The host of that URL, named in the note on local files.
std::string placeholderDocumentHost();
// What a local file must be and how its links resolve, said with the open dialog and in Help.
std::string localHTMLFileNote();

// How long a FIFO or device whose writer is there may stay silent before the read gives up.
inline constexpr std::chrono::seconds kMaximumLocalFileSilence{20};

// Reads the whole file through one handle, never more than kMaximumLocalHTMLBytes + 1 bytes, and checks that it
// is UTF-8. A FIFO without a writer, like one whose writer sends nothing, is waited for until the stop is
// requested (quiverbed::CancellationError) or for waitForDataBound (std::runtime_error with the user-facing
// text). Throws LocalHTMLFailure when it is too large, std::system_error when it cannot be read, and
// std::runtime_error with the user-facing text when its bytes are not UTF-8.
std::string readLocalHTMLFile(const std::filesystem::path& file, std::stop_token stop = {},
                              std::chrono::seconds waitForDataBound = kMaximumLocalFileSilence);

// Reads, analyses with the local-file provenance (fetched now) and builds the render cache from the document
// the analysis parsed. Throws what readLocalHTMLFile and the analyzer throw.
std::shared_ptr<ReaderRenderCache> analyzeLocalHTML(const std::filesystem::path& file,
                                                    const quiverbed::AbsoluteURL& documentURL,
                                                    std::stop_token stop = {});

} // namespace quiverleaf
