/*
 * Drives the Lighthouse sheet over a real window, from pressing a button to the text it shows, the
 * focus it gives and what it tells a screen reader. A fixture builds the sheet for one test, and
 * its audits go over TLS to a local server that answers with a script. A run has two waits the
 * test controls: the key read, held until readKey() completes it, and then the server's answer. So
 * a test that runs an audit sets the answer, presses Run Lighthouse, gives the key and waits for
 * loading to end.
 */
#include "Quiverleaf/Views/Lighthouse/LighthouseView.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseAnswers.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/AccessibleChoice.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Support/LocalHTTPServer.h"
#include "Support/LocalTLSServer.h"
#include "Support/ThrowawayCertificateAuthority.h"

namespace quiverleaf {
namespace LighthouseViewTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::LocalTLSServer;
using quiverbed::testing::RecordedRequest;
using quiverbed::testing::Script;
using quiverbed::testing::ThrowawayCertificateAuthority;
using testing::forEachWidget;
using testing::showsText;

// Has a path and a query because the notice says both are sent, and the sheet must show the
// address whole.
const std::string kPage = "https://example.com/articles/a-page-with-a-long-path?lang=en";
const std::string kJSON = "Content-Type: application/json; charset=UTF-8";

// Keeps the texts in the order they were copied, so a test can tell which button wrote which.
struct RecordingClipboard final : Clipboard {
    void setText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Answers every save dialog with the path the test chose (none: the user cancelled).
struct ChosenSaveLocation final : FileDialogs {
    // Answers before returning, so the sheet has the path, or the cancellation, while the press
    // that asked is still being handled. The path is read at that moment: a test sets it before
    // pressing the button.
    void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) override {
        requests.push_back(request);
        chosen(path);
    }
    void chooseFileToOpen(OpenDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
    std::optional<std::filesystem::path> path;
    std::vector<SaveDialogRequest> requests;
};

// A button that exists but is not drawn counts as missing. This lets the tests tell whether Run
// Lighthouse or Cancel is on offer at a given moment. With several matches the first one met in
// the walk is kept.
Gtk::Button* visibleButton(Gtk::Widget& root, const std::string& label) {
    Gtk::Button* found = nullptr;
    forEachWidget(root, [&](Gtk::Widget& widget) {
        auto* button = dynamic_cast<Gtk::Button*>(&widget);
        if (!found && button && std::string(button->get_label()) == label && button->is_drawable()) found = button;
    });
    return found;
}

// A fatal assertion in a helper ends the helper alone: after a missing button the test is marked
// failed but goes on to its next line. The same holds for readKey(), waitForTheAudit() and
// screenshot().
void press(Gtk::Widget& root, const std::string& label) {
    auto* button = visibleButton(root, label);
    ASSERT_NE(button, nullptr) << "no visible button " << label;
    testing::click(*button);
}

// The sheet over a main window, its audits answered by a scripted PageSpeed service behind TLS and its key
// read when the test says so.
class LighthouseViewTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture is constructed, which the TLS server's initializer needs
    // since it dereferences the authority. The certificate names the real service host, so a
    // client that checks the name accepts the local server.
    static void SetUpTestSuite() {
        authority_ = std::make_unique<ThrowawayCertificateAuthority>(std::string(LighthouseClient::kServiceHost));
    }
    static void TearDownTestSuite() { authority_.reset(); }

    void SetUp() override {
        parent.set_default_size(1000, 760);
        parent.present();
        // The view takes ownership of the model, so the tests reach it through sheet->model() from
        // here on. The last argument stores the completion of a key read instead of calling it,
        // which holds a run at that stage until the test goes on.
        auto model = std::make_unique<LighthouseAuditModel>(
            scheduler, kPage,
            LighthouseAuditModel::clientAudit(audits, LighthouseClient::configuredTransport(
                {authority_->authorityFile(), front_.port(), 30s})),
            [this](auto done) { keyReads.push_back(std::move(done)); });
        sheet = std::make_unique<LighthouseView>(parent, std::move(model), clipboard, dialogs);
        sheet->present();
        ASSERT_TRUE(testing::waitUntilDrawn(*sheet));
    }
    // The sheet goes first, as it was built over the parent window and uses the clipboard and
    // dialogs of this fixture.
    void TearDown() override {
        sheet.reset();
        parent.close();
    }

    // Replaces the server's answer for the requests that follow, so it is called before the run it
    // is meant for.
    void answer(Script script) {
        backend_.fallback([script = std::move(script)](const RecordedRequest&) { return script; });
    }
    // Needs a run already started, as that is what asks for the key. Completions are not removed
    // once called, so the newest is used: in a test with two runs, the second call answers the
    // second run. With nullopt there is no saved key.
    void readKey(std::optional<std::string> key) {
        ASSERT_FALSE(keyReads.empty());
        keyReads.back()(std::move(key));
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return !sheet->model().loadingKey(); }));
    }
    // Loading ends on failure as well as on success, so a test still has to look at report() or
    // error() afterwards.
    void waitForTheAudit() {
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return !sheet->model().loading(); }));
    }
    // More than one colour rules out an image that is blank; the look itself is not compared.
    void screenshot(const std::string& name) {
        ASSERT_TRUE(testing::waitUntilSettled(*sheet));
        EXPECT_GT(testing::distinctColourCount(testing::saveScreenshot(*sheet, name)), 1u);
    }

    static std::unique_ptr<ThrowawayCertificateAuthority> authority_;
    LocalHTTPServer backend_;
    // Declared after the plain server because it needs that server's port, and so it is also
    // destroyed before it.
    LocalTLSServer front_{backend_.port(), authority_->certificateFile(), authority_->keyFile()};
    std::shared_ptr<MainLoopScheduler> scheduler = std::make_shared<MainLoopScheduler>();
    // Ends before the servers: it waits for an audit still running.
    WorkerPool pool;
    // Taken from the pool, so it is declared after it and released before it.
    std::shared_ptr<BackgroundWorker> audits = pool.lane({.running = 1});
    RecordingClipboard clipboard;
    ChosenSaveLocation dialogs;
    std::vector<std::function<void(PageSpeedKeyOutcome)>> keyReads;
    Gtk::Window parent;
    std::unique_ptr<LighthouseView> sheet;
};

std::unique_ptr<ThrowawayCertificateAuthority> LighthouseViewTest::authority_;

// Compared whole, both as text on the sheet and as the accessible name of the stop that Tab and
// Down come to.
const std::string kNote =
    "An optional PageSpeed API key can be saved in Settings if Google’s shared quota is unavailable. Lab results can "
    "vary between runs and do not measure actual visitors.";

TEST_F(LighthouseViewTest, RunsAnAuditAndShowsItsResult) {
    EXPECT_TRUE(showsText(*sheet, kPage));
    EXPECT_TRUE(showsText(*sheet, kNote)) << "the note until the first run";
    EXPECT_TRUE(keyReads.empty()) << "opening the sheet sends nothing";
    screenshot("lighthouse-sheet-before-run");

    // The delay of 1500ms keeps the audit running while the texts and the screenshot of that stage
    // are checked. With an immediate answer the result could replace them first.
    answer(Script{{{1500ms, Script::head(200, {kJSON}, testing::successAnswer().size()) + testing::successAnswer()}}});
    // No key has been given yet, so the sheet must already offer Cancel and say what it is waiting
    // for.
    press(*sheet, "Run Lighthouse");
    EXPECT_TRUE(visibleButton(*sheet, "Cancel"));
    EXPECT_TRUE(showsText(*sheet, "Waiting for system keyring access…"));
    screenshot("lighthouse-sheet-reading-key");

    readKey("abc");
    EXPECT_TRUE(showsText(*sheet, "Using your saved PageSpeed API key."));
    EXPECT_TRUE(showsText(*sheet, "Google is auditing this page…"));
    EXPECT_FALSE(showsText(*sheet, kNote));
    screenshot("lighthouse-sheet-during-run");

    waitForTheAudit();
    ASSERT_TRUE(sheet->model().report());
    EXPECT_TRUE(visibleButton(*sheet, "Run Lighthouse"));
    EXPECT_TRUE(showsText(*sheet, "91")) << "performance 0.91";
    EXPECT_TRUE(showsText(*sheet, "—")) << "SEO without a score";
    EXPECT_TRUE(showsText(*sheet, "What to investigate"));
    EXPECT_TRUE(showsText(*sheet, "12 resources found"));
    EXPECT_FALSE(showsText(*sheet, kNote));
    screenshot("lighthouse-sheet-with-result");

    press(*sheet, "Copy Fix Prompt");
    press(*sheet, "Copy Report");
    ASSERT_EQ(clipboard.texts.size(), 2u);
    EXPECT_EQ(clipboard.texts[0], sheet->model().report()->fixPrompt());
    EXPECT_EQ(clipboard.texts[1], sheet->model().report()->markdown());
}

// The steps build on one another: the second changes the device through the widget, the third
// changes it back through the model alone. A picker that ignored the model would still show Mobile
// at the end.
TEST_F(LighthouseViewTest, TheDevicePickerReadsAsAChoiceInStepWithTheModel) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool desktop;
    };
    const std::vector<Step> steps{
        {"as opened", [] {}, true},
        {"Mobile pressed", [&] { testing::choiceLabelled(*sheet, "Mobile")->activate(); },
         false},
        {"desktop chosen in the model", [&] { sheet->model().setDevice(LighthouseDevice::desktop); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(testing::choiceMismatch(*sheet, "Desktop", step.desktop), "");
        EXPECT_EQ(testing::choiceMismatch(*sheet, "Mobile", !step.desktop), "");
    }
}

TEST_F(LighthouseViewTest, OpensOnTheChosenDeviceWhichAloneSaysTheAddressAndTheNotice) {
    // The address first, which the notice calls "the URL above" and the focus starts below.
    const std::string notice =
        kPage + ". Run a Chrome lab audit through Google PageSpeed. This sends the URL above to Google, including its "
                "path and query. Your Reader HTML, cookies and headers are not uploaded.";
    // Heard with the sheet's title on its first stop; any other control or the sheet saying it too is heard again.
    auto* desktop = testing::choiceLabelled(*sheet, "Desktop");
    ASSERT_NE(desktop, nullptr);
    forEachWidget(*sheet, [&](Gtk::Widget& widget) {
        // Compares two truths, so it fails in both directions: when the Desktop choice lacks the
        // notice, and when another widget has it.
        EXPECT_EQ(Accessibility::descriptionOf(widget) == notice, &widget == desktop)
            << G_OBJECT_TYPE_NAME(widget.gobj()) << " " << widget.get_name();
    });
    // GTK returns null when the property matches, otherwise a string the caller must free. The
    // message after the expectation is evaluated only on failure, so a null is not streamed, and
    // g_free accepts null.
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(desktop->gobj()),
                                                        GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, notice.c_str());
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return sheet->get_focus() != nullptr; }));
    EXPECT_EQ(sheet->get_focus(), desktop) << "never on Run Lighthouse, which sends the address away";
}

// The notice is heard once, as the sheet opens: the device choice the focus comes back to says only what it is. The
// note below the controls is a stop Tab comes to after them, said whole.
TEST_F(LighthouseViewTest, TheNoticeIsSaidOnceAndTheNoteIsAStopAfterTheControls) {
    auto* desktop = testing::choiceLabelled(*sheet, "Desktop");
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return sheet->get_focus() == desktop; }));
    EXPECT_TRUE(Accessibility::descriptionOf(*desktop).starts_with(kPage + ". Run a Chrome lab audit"));
    // Read, as a screen reader reads the focus, before it moves on.
    ASSERT_TRUE(testing::waitUntilSettled(*sheet));
    std::vector<std::string> heard;
    // Tabs through the sheet until the focus is back on Desktop, collecting the names on the way;
    // the limit of 12 ends the walk if it does not come round. The second call is made only when
    // the first finds no further stop, to start again from the beginning.
    for (int step = 0; step < 12; ++step) {
        ASSERT_TRUE(gtk_widget_child_focus(GTK_WIDGET(sheet->gobj()), GTK_DIR_TAB_FORWARD) ||
                    gtk_widget_child_focus(GTK_WIDGET(sheet->gobj()), GTK_DIR_TAB_FORWARD));
        auto* focus = sheet->get_focus();
        ASSERT_NE(focus, nullptr);
        if (focus == desktop) break;
        heard.push_back(Accessibility::nameOf(*focus));
    }
    const auto run = std::find(heard.begin(), heard.end(), "Run Lighthouse");
    ASSERT_NE(run, heard.end()) << ::testing::PrintToString(heard);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), kNote), 1) << ::testing::PrintToString(heard);
    // A missing note would give the position past the end and still pass here; the count above is
    // what catches that.
    EXPECT_LT(run - heard.begin(), std::find(heard.begin(), heard.end(), kNote) - heard.begin());
    desktop->grab_focus();
    EXPECT_EQ(Accessibility::descriptionOf(*desktop), "") << "the notice a second time";
}

// Down and Up read the sheet on and back, as Tab does, and leave the chosen device as it is: Left and Right choose,
// as across a row of linked buttons. At the note, the sheet's last stop, Down stays.
TEST_F(LighthouseViewTest, DownReadsOnFromTheDeviceChoiceWhichLeftAndRightChange) {
    std::string why;
    if (!testing::canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    auto* desktop = testing::choiceLabelled(*sheet, "Desktop");
    auto* mobile = testing::choiceLabelled(*sheet, "Mobile");
    ASSERT_TRUE(desktop && mobile);
    testing::focusWindowSurface(sheet->gobj());
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return sheet->is_active() && sheet->get_focus() == desktop; }));
    const auto said = [&] { return sheet->get_focus() ? Accessibility::nameOf(*sheet->get_focus()) : ""; };
    // Each row starts where the one before ended. After Right has chosen Mobile, Down and Up come
    // back to Mobile and not to Desktop, which shows that Up returns to the chosen device.
    const struct {
        unsigned key;
        const char* focused;  // the stop's name after the key
        bool desktopChosen;
    } steps[] = {
        {GDK_KEY_Down, "Run Lighthouse", true},
        {GDK_KEY_Up, "Desktop", true},
        {GDK_KEY_Right, "Mobile", false},
        {GDK_KEY_Down, "Run Lighthouse", false},
        {GDK_KEY_Up, "Mobile", false},
        {GDK_KEY_Left, "Desktop", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(gdk_keyval_name(step.key)) + " to " + step.focused);
        ASSERT_TRUE(testing::pressKeysAndWait({step.key}));
        EXPECT_EQ(said(), step.focused);
        EXPECT_EQ(desktop->get_active(), step.desktopChosen);
    }
    // Starts on Desktop, where the last step ended, and presses Down until the name no longer
    // changes. The press that changes nothing is the one made on the last stop.
    std::vector<std::string> heard{said()};
    for (int step = 0; step < 12; ++step) {
        ASSERT_TRUE(testing::pressKeysAndWait({GDK_KEY_Down}));
        if (said() == heard.back()) break;
        heard.push_back(said());
    }
    EXPECT_EQ(heard.back(), kNote) << ::testing::PrintToString(heard);
    EXPECT_TRUE(desktop->get_active());
}

TEST_F(LighthouseViewTest, AFailedAuditShowsItsMessageWithTheSetupLinkAndTheNote) {
    answer(Script::response(429, {kJSON}, R"({"error":{"code":429,"message":"Quota exceeded"}})"));
    press(*sheet, "Run Lighthouse");
    readKey(std::nullopt);
    waitForTheAudit();
    ASSERT_TRUE(sheet->model().error());
    EXPECT_TRUE(showsText(*sheet, *sheet->model().error()));
    EXPECT_TRUE(visibleButton(*sheet, "PageSpeed API setup"));
    EXPECT_TRUE(showsText(*sheet,
                          "No API key is saved. Enter it in Settings and choose Save API Key to use your own quota."));
    EXPECT_TRUE(showsText(*sheet, kNote));
    screenshot("lighthouse-sheet-with-error");
}

TEST_F(LighthouseViewTest, CancelAndClosingLeaveNoErrorAndNoResult) {
    // Ten seconds without an answer keep both runs below unfinished, so it is Cancel and then Done
    // that end them.
    answer(Script{{{10s, "never"}}});
    press(*sheet, "Run Lighthouse");
    readKey(std::nullopt);
    press(*sheet, "Cancel");
    // Checked without turning the main loop: cancelling must take effect within the press.
    EXPECT_FALSE(sheet->model().loading());
    EXPECT_TRUE(visibleButton(*sheet, "Run Lighthouse"));
    EXPECT_TRUE(showsText(*sheet, kNote));
    EXPECT_FALSE(sheet->model().error());

    press(*sheet, "Run Lighthouse");
    readKey(std::nullopt);
    press(*sheet, "Done");
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return !sheet->is_visible(); }));
    EXPECT_FALSE(sheet->model().loading()) << "closing the sheet abandons the audit";
    EXPECT_FALSE(sheet->model().error());
    EXPECT_FALSE(sheet->model().report());
}

TEST_F(LighthouseViewTest, ExportsTheReportAndReportsAWriteThatFailed) {
    // Four categories with an empty set of audits: a valid report with nothing to investigate, for
    // which the sheet has its own sentence.
    answer(Script::response(200, {kJSON}, testing::answer(testing::fourCategories(), "{}")));
    press(*sheet, "Run Lighthouse");
    readKey(std::nullopt);
    waitForTheAudit();
    EXPECT_TRUE(showsText(*sheet,
                          "No scored audit below 100 was returned. Manual and unscored checks still need review."));

    testing::TemporaryDirectory folder("lighthouse-export");
    struct Case {
        std::string name;
        std::optional<std::filesystem::path> chosen;
        bool written;
        bool failureShown;
    };
    // The order matters: the failing export comes last, so its message is still on the sheet for
    // the checks after the loop.
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, false, false},
        {"written", folder.path() / "report.md", true, false},
        {"folder missing", folder.path() / "missing" / "report.md", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.path = c.chosen;
        press(*sheet, "Export Report…");
        ASSERT_FALSE(dialogs.requests.empty());
        EXPECT_EQ(dialogs.requests.back().proposedName, "Quiverleaf-Lighthouse.md");
        if (c.written) {
            std::ifstream file(*c.chosen);
            std::stringstream content;
            content << file.rdbuf();
            EXPECT_EQ(content.str(), sheet->model().report()->markdown());
        }
        EXPECT_EQ(showsText(*sheet, "Could not save the Lighthouse report."), c.failureShown);
    }
    EXPECT_TRUE(visibleButton(*sheet, "PageSpeed API setup"));
    screenshot("lighthouse-sheet-export-failed");

    // The next run removes the export failure.
    answer(Script{{{10s, "never"}}});
    // The key read is left unanswered here, so the message must go as soon as the run starts, not
    // when its result arrives.
    press(*sheet, "Run Lighthouse");
    EXPECT_FALSE(showsText(*sheet, "Could not save the Lighthouse report."));
    sheet->model().cancel();
}

}  // namespace LighthouseViewTests
}  // namespace quiverleaf
