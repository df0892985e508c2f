/*
 * Turns the state of the audit model into the values the sheet draws, and formats a report's
 * scores, time and engine line. The result of of() is a snapshot, so it has to be built again
 * after the model changes. Fixed texts are English keys looked up through L10n::string on each
 * call. The text from formattedFetchedAt() is meant to be passed on to lighthouseEngineLine().
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {
namespace {

constexpr const char* kUsingSavedKey = "Using your saved PageSpeed API key.";
constexpr const char* kNoSavedKey =
    "No API key is saved. Enter it in Settings and choose Save API Key to use your own quota.";
constexpr const char* kWaitingForKeyring = "Waiting for system keyring access…";
constexpr const char* kAuditing = "Google is auditing this page…";
// One key with two places, so a translation may reorder them.
constexpr const char* kEngineLine = "Lighthouse %1$s · %2$s";
constexpr const char* kVersionUnavailable = "version unavailable";
constexpr const char* kMissingScore = "—";

// Without the placeholder the text stays as it is, so a translation that drops one just omits that
// value.
void replaceFirst(std::string& text, std::string_view placeholder, std::string_view value) {
    if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

// Progress and results are decided separately: a report the model still holds while loading stays
// visible beside the progress text. The note needs both to be absent, but an error does not hide
// it.
LighthouseSheetPresentation LighthouseSheetPresentation::of(const LighthouseAuditModel& model,
                                                            const std::optional<std::string>& exportError) {
    LighthouseSheetPresentation shown;
    // Three states: no value leaves the status unset, while a present false gives the text about
    // no saved key.
    if (const auto used = model.usedSavedKey()) shown.keyStatus = L10n::string(*used ? kUsingSavedKey : kNoSavedKey);
    shown.showsCancel = model.loading();
    if (model.loading()) shown.progress = L10n::string(model.loadingKey() ? kWaitingForKeyring : kAuditing);
    shown.error = exportError ? exportError : model.error();
    shown.showsResults = model.report().has_value();
    shown.showsNote = !shown.showsResults && !model.loading();
    return shown;
}

std::string categoryScoreText(const LighthouseCategory& category) {
    return category.score ? scorePercent(*category.score) : kMissingScore;
}

std::string formattedFetchedAt(quiverbed::Timestamp fetchedAt, const std::string& localeID) {
    // The factory hands over ownership of the formatter and may return null, in which case the
    // result is an empty string.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kShort,
        localeID.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeID.c_str())));
    if (!format) return {};
    // ICU's UDate is a count of milliseconds since 1970 held in a double, so finer parts of the
    // timestamp are dropped.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(fetchedAt.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    std::string utf8;
    return text.toUTF8String(utf8);
}

// With version "1.2.3" and the English text, the first replacement leaves "Lighthouse %1$s · "
// plus the date, and the second puts "1.2.3" in the remaining place.
std::string lighthouseEngineLine(const LighthouseReport& report, const std::string& formattedFetchedAt) {
    std::string line = L10n::string(kEngineLine);
    // The date first: the version comes from the service and is never searched for a placeholder.
    replaceFirst(line, "%2$s", formattedFetchedAt);
    replaceFirst(line, "%1$s", report.engineVersion ? *report.engineVersion : L10n::string(kVersionUnavailable));
    return line;
}

}  // namespace quiverleaf
