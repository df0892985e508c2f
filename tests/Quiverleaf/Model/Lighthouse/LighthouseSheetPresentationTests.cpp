#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Lighthouse/PendingLighthouseServices.h"
#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf {
namespace LighthouseSheetPresentationTests {

using testing::ManualScheduler;
using testing::PendingServices;

const std::string kUsing = "Using your saved PageSpeed API key.";
const std::string kNotSaved =
    "No API key is saved. Enter it in Settings and choose Save API Key to use your own quota.";
const std::string kWaiting = "Waiting for system keyring access…";
const std::string kAuditing = "Google is auditing this page…";
const std::string kOffline = "Could not connect to Google PageSpeed. Check your internet connection and try again.";
const std::string kExportFailed = "Could not save the Lighthouse report.";

LighthouseReport aReport() {
    LighthouseReport report;
    report.requestedURL = "https://example.com/";
    return report;
}

// Each row brings a fresh model into one state and names what the sheet shows then.
TEST(LighthouseSheetPresentation, FollowsTheAuditState) {
    using Step = std::function<void(LighthouseAuditModel&, PendingServices&, ManualScheduler&)>;
    const auto readKey = [](PageSpeedKeyOutcome key) {
        return [key](LighthouseAuditModel&, PendingServices& services, ManualScheduler& scheduler) {
            services.keyReads.back()(key);
            scheduler.runPending();
        };
    };
    const auto answer = [](LighthouseAuditModel::AuditOutcome outcome) {
        return [outcome](LighthouseAuditModel&, PendingServices& services, ManualScheduler& scheduler) {
            services.audits.back().done(outcome);
            scheduler.runPending();
        };
    };
    const Step run = [](LighthouseAuditModel& model, PendingServices&, ManualScheduler&) { model.run(); };
    const Step cancel = [](LighthouseAuditModel& model, PendingServices&, ManualScheduler&) { model.cancel(); };
    const auto offline = std::make_exception_ptr(LighthouseClientError(LighthouseClientError::Offline{}));
    const auto keyring = std::make_exception_ptr(PageSpeedKeyStore::KeyError());

    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::optional<std::string> exportError;
        LighthouseSheetPresentation shown;
    };
    const std::vector<Case> cases = {
        {"idle, never run", {}, {}, {{}, false, {}, {}, false, true}},
        {"reading the key", {run}, {}, {{}, true, kWaiting, {}, false, false}},
        {"auditing with a key", {run, readKey("abc")}, {}, {kUsing, true, kAuditing, {}, false, false}},
        {"auditing without a key", {run, readKey({})}, {}, {kNotSaved, true, kAuditing, {}, false, false}},
        {"done", {run, readKey({}), answer(aReport())}, {}, {kNotSaved, false, {}, {}, true, false}},
        {"failed reading the key", {run, readKey(keyring)}, {},
         {{}, false, {}, "The PageSpeed API key could not be accessed in this computer’s keyring.", false, true}},
        {"failed auditing", {run, readKey("abc"), answer(offline)}, {}, {kUsing, false, {}, kOffline, false, true}},
        {"cancelled while auditing", {run, readKey("abc"), cancel}, {}, {kUsing, false, {}, {}, false, true}},
        {"export failed", {run, readKey({}), answer(aReport())}, kExportFailed,
         {kNotSaved, false, {}, kExportFailed, true, false}},
        {"export failure over an audit error", {run, readKey({}), answer(offline)}, kExportFailed,
         {kNotSaved, false, {}, kExportFailed, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
        PendingServices services;
        LighthouseAuditModel model(scheduler, "https://example.com/", services.audit(), services.keyLoader());
        for (const auto& step : c.steps) step(model, services, *scheduler);
        const auto shown = LighthouseSheetPresentation::of(model, c.exportError);
        EXPECT_EQ(shown.keyStatus, c.shown.keyStatus);
        EXPECT_EQ(shown.showsCancel, c.shown.showsCancel);
        EXPECT_EQ(shown.progress, c.shown.progress);
        EXPECT_EQ(shown.error, c.shown.error);
        EXPECT_EQ(shown.showsResults, c.shown.showsResults);
        EXPECT_EQ(shown.showsNote, c.shown.showsNote);
    }
}

TEST(LighthouseSheetPresentation, ScoresAndEngineLine) {
    struct ScoreCase {
        std::optional<double> score;
        std::string text;
    };
    for (const auto& c : std::vector<ScoreCase>{{0.875, "88"}, {0.5, "50"}, {1.0, "100"}, {0.004, "0"}, {{}, "—"}}) {
        EXPECT_EQ(categoryScoreText({"performance", "Performance", c.score}), c.text);
    }

    auto report = aReport();
    report.engineVersion = "12.3.0";
    EXPECT_EQ(lighthouseEngineLine(report, "14/12/2026 23:05"), "Lighthouse 12.3.0 · 14/12/2026 23:05");
    report.engineVersion = "%2$s";
    EXPECT_EQ(lighthouseEngineLine(report, "then"), "Lighthouse %2$s · then");
    report.engineVersion.reset();
    EXPECT_EQ(lighthouseEngineLine(report, "then"), "Lighthouse version unavailable · then");
}

TEST(LighthouseSheetPresentation, FetchedAtFollowsTheLocale) {
    // Noon UTC is the same calendar day in every time zone but the farthest ones; the date's order is the point.
    const auto noon = quiverbed::Timestamp(std::chrono::seconds(1'797'249'600));  // 2026-12-14T12:00:00Z
    const auto american = formattedFetchedAt(noon, "en_US");
    const auto german = formattedFetchedAt(noon, "de_DE");
    EXPECT_NE(american.find("12/14/26"), std::string::npos) << american;
    EXPECT_NE(german.find("14.12.26"), std::string::npos) << german;
    EXPECT_EQ(german.find(":00:00"), std::string::npos) << "a short time has no seconds: " << german;
}

}  // namespace LighthouseSheetPresentationTests
}  // namespace quiverleaf
