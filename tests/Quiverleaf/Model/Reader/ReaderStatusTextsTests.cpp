/*
 * Checks the status line worked out from a reader model for a fetched page, a page whose WebKit
 * capture has taken over, live mode, a local file and a window with no page. A ReaderModelHarness
 * brings the model into each state, and readerStatusTexts is then asked again, so a text reflects
 * the model as it stands after the last step. Both tests set the answer's HTTP status for the
 * address before the visit that uses it.
 */
#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderStatusTextsTests {

using namespace quiverbed;

using testing::ReaderModelHarness;
using testing::simplePage;
using Origin = ResponseProvenance::Origin;

constexpr const char* kPage = "https://example.com/page";

// A missing status line becomes a readable text, so a comparison fails with a message instead of
// reading an empty optional.
std::string shownProvenance(const ReaderModel& model) {
    const auto texts = readerStatusTexts(model);
    return texts ? texts->provenance : "(no status line)";
}

TEST(ReaderStatusTexts, NamesWhereTheShownPageCameFromAndTheOriginalsFailedAnswerUnderACapture) {
    const struct {
        std::string name;
        std::int64_t status;
        bool captured;
        std::string expected;
    } cases[] = {
        {"original answered 200", 200, false, "Original HTML · HTTP 200"},
        {"original answered 404", 404, false, "Original HTML · HTTP 404"},
        {"capture of a 200 page", 200, true, "WebKit DOM · original HTTP capture retained"},
        {"capture of a 204 page", 204, true, "WebKit DOM · original HTTP capture retained"},
        // The capture has no status of its own: a failed original must not read as a healthy page.
        {"capture of a 404 page", 404, true, "WebKit DOM · original HTTP capture retained · HTTP 404"},
        {"capture of a 410 page", 410, true, "WebKit DOM · original HTTP capture retained · HTTP 410"},
        {"capture of a 500 page", 500, true, "WebKit DOM · original HTTP capture retained · HTTP 500"},
        {"capture of a 301 page", 301, true, "WebKit DOM · original HTTP capture retained · HTTP 301"},
    };
    // Each row gets a harness of its own, so a status or capture from one row cannot colour the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderModelHarness harness(JavaScript::on);
        harness.statuses[kPage] = c.status;
        harness.visit(kPage);
        // Without the origin check, a capture that was not taken up would leave the row judging
        // the original's text. With status 404 the line goes from "Original HTML · HTTP 404" to
        // the capture's wording, which still ends in "HTTP 404".
        if (c.captured) {
            harness.deliverCapture(kPage, simplePage("Rendered"));
            harness.settle();
            ASSERT_EQ(harness.model->snapshot()->provenance.origin, Origin::webKitDOM);
        }
        EXPECT_EQ(shownProvenance(*harness.model), c.expected);
        const auto texts = readerStatusTexts(*harness.model);
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->javaScript, "JavaScript enabled");
        EXPECT_TRUE(texts->fetchTime.has_value());
    }
}

TEST(ReaderStatusTexts, LiveModeLocalFilesAndAnEmptyWindow) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    // Has to come before the first visit, while the model still has no page.
    EXPECT_EQ(readerStatusTexts(model), std::nullopt) << "no page, no status line";

    harness.statuses[kPage] = 404;
    harness.visit(kPage);
    // The page just visited answered 404 and was fetched, yet the live line shows neither a status
    // nor a fetch time.
    model.setBrowserMode(BrowserMode::live);
    const auto live = readerStatusTexts(model);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->provenance, "Stylesheet on · temporary WebKit session");
    EXPECT_EQ(live->javaScript, "JavaScript off");
    EXPECT_EQ(live->fetchTime, std::nullopt);
    // Live mode words the line in its own way, so reader mode is restored before the local page's
    // provenance is read.
    model.setBrowserMode(BrowserMode::reader);

    auto local = testing::analysedSnapshot(simplePage("Local"), "https://local-file.invalid/", Origin::localFixture);
    // The model and the render cache are given the same snapshot object, so the cached rows belong
    // to the page shown.
    auto shared = std::make_shared<const PageSnapshot>(local);
    model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
    EXPECT_EQ(shownProvenance(model), "Local HTML · no HTTP observation");
}

} // namespace ReaderStatusTextsTests
} // namespace quiverleaf
