// What the Lighthouse sheet shows for a state of its audit model, as plain values, so the rules are tested
// without a display and the widgets only draw them.
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseReport.h"

namespace quiverleaf {

struct LighthouseSheetPresentation {
    std::optional<std::string> keyStatus;  // whether the saved key is used, once the run has read it
    bool showsCancel = false;              // "Cancel" in place of "Run Lighthouse"
    std::optional<std::string> progress;   // the text beside the busy indicator
    std::optional<std::string> error;      // shown with the setup link
    bool showsResults = false;             // the results and their copy and export buttons
    bool showsNote = false;                // the note about the optional key and lab results

    // The sheet's own export failure, when set, is shown in place of the model's error.
    static LighthouseSheetPresentation of(const LighthouseAuditModel& model,
                                          const std::optional<std::string>& exportError);

    bool operator==(const LighthouseSheetPresentation&) const = default;
};

// A category's score as a whole percent, or an em dash when it has none.
std::string categoryScoreText(const LighthouseCategory& category);

// When the answer came, as the locale writes a numeric date and a short time, in the local time zone. An empty
// locale id stands for the user's locale.
std::string formattedFetchedAt(quiverbed::Timestamp fetchedAt, const std::string& localeID);

// "Lighthouse", the engine version, and when the answer came, already formatted for the user's locale.
std::string lighthouseEngineLine(const LighthouseReport& report, const std::string& formattedFetchedAt);

}  // namespace quiverleaf
