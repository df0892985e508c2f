/*
 * Turns the shown page into the texts of the status line. Without a snapshot there are none, and
 * live mode returns early with a fixed provenance and no fetch time. In reading mode the
 * snapshot's origin chooses the provenance, and the time it was fetched is added last.
 */
#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"

#include <chrono>
#include <ctime>

#include "QuiverbedCore/Review/PageReview.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {
namespace {

using Origin = quiverbed::ResponseProvenance::Origin;

constexpr const char* kStatusSeparator = " \u00B7 ";

// Reads "HTTP 404", or "HTTP unknown" when the response carries no status.
std::string httpStatusText(const quiverbed::ResponseProvenance& response) {
    return "HTTP " + (response.status ? std::to_string(*response.status) : std::string("unknown"));
}

// Hours and minutes in the user's locale.
std::string shortTime(quiverbed::Timestamp time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%R", &local);
    // The count leaves out the closing null; it is 0 if the text did not fit, which gives an empty
    // string.
    return std::string(text, length);
}

} // namespace

std::optional<ReaderStatusTexts> readerStatusTexts(const ShownPage& model) {
    const auto& snapshot = model.snapshot();
    if (!snapshot) return std::nullopt;
    ReaderStatusTexts texts;
    texts.javaScript = L10n::string(model.javaScriptEnabled() ? "JavaScript enabled" : "JavaScript off");
    if (model.browserMode() == BrowserMode::live) {
        texts.provenance = L10n::string("Stylesheet on · temporary WebKit session");
        return texts;
    }
    const auto& provenance = snapshot->provenance;
    switch (provenance.origin) {
        case Origin::http:
            texts.provenance = L10n::string("Original HTML") + kStatusSeparator + httpStatusText(provenance);
            break;
        case Origin::localFixture: texts.provenance = L10n::string("Local HTML · no HTTP observation"); break;
        case Origin::webKitDOM:
            texts.provenance = L10n::string("WebKit DOM · original HTTP capture retained");
            // The capture has no response of its own: a page whose server answered with a failure, or forbade
            // indexing or crawling, must not read as a healthy one. What to improve holds the same issues.
            if (const auto* original = model.originalResponse()) {
                // Each issue is appended in turn. A failed answer shows its code instead of the
                // issue's title, so a 503 adds "HTTP 503" after the separator.
                for (const auto& issue : quiverbed::PageReview::responseIssues(*original)) {
                    texts.provenance += kStatusSeparator;
                    texts.provenance += issue.id == quiverbed::PageReview::kHTTPNonSuccessID
                                            ? httpStatusText(original->provenance)
                                            : issue.title;
                }
            }
            break;
    }
    texts.fetchTime = shortTime(provenance.fetchedAt);
    return texts;
}

} // namespace quiverleaf
