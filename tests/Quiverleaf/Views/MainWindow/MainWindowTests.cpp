#include "Quiverleaf/Views/MainWindow/MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/settings.h>

#include <gtkmm/expander.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Review/PageReview.h"
#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/AccessibleChoice.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"
#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf::testing {
namespace MainWindowTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// The texts of every label under the widget, one per line, to look for a text in.
std::string labelLines(Gtk::Widget& root) {
    std::string text;
    for (const auto& label : labelTexts(root)) text += label + "\n";
    return text;
}

// Inspection, analysis and a WebKit web process per load: a busy machine needs time.
constexpr auto kLoadTimeout = 90s;

constexpr const char* kPage =
    "<!doctype html><html><head><title>Loopback garden</title></head><body><main>"
    "<h1>Loopback garden</h1><p>Tomatoes grow best in full sun.</p>"
    "<h2>Watering</h2><p>Water deeply twice a week.</p></main></body></html>";

// Reveals the first block holding the text through the report's own navigation, as a heading click does, and
// returns what the report shows once the navigation has ended.
std::string revealedText(MainWindow& window, const std::string& text) {
    for (const auto& block : window.model().snapshot()->blocks) {
        std::string blockText;
        for (const auto& run : block.runs) blockText += run.text;
        if (blockText.find(text) == std::string::npos) continue;
        window.model().revealBlock(block.id);
        break;
    }
    EXPECT_TRUE(runMainLoopUntil([&] { return !window.model().reportNavigation().has_value(); }));
    EXPECT_TRUE(waitUntilSettled(window));
    return labelLines(window.mainArea().report());
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : bookmarks(settings) {
        window = std::make_unique<MainWindow>(
            MainWindow::Shared{bookmarks, settings, images, pool->lane({.running = 2}), {}, {}});
        window->present();
    }
    ~MainWindowTest() override {
        window->close();
        window.reset();
    }

    void submit(const std::string& address) {
        window->toolbar().addressBar().field().set_text(address);
        g_signal_emit_by_name(window->toolbar().addressBar().field().gobj(), "activate");  // Enter in the field
    }

    // The rendered capture has replaced the original on display and nothing is loading.
    bool waitForTheCapture() {
        return runMainLoopUntil(
            [&] {
                const auto& shown = window->model().snapshot();
                return shown && shown->provenance.origin == quiverbed::ResponseProvenance::Origin::webKitDOM &&
                       !window->model().isBusy();
            },
            kLoadTimeout);
    }

    MemorySettingsStore settings;
    BookmarkStore bookmarks;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, ANewWindowShowsTheStartScreenWithEverythingPageBoundDisabled) {
    ASSERT_TRUE(waitUntilDrawn(*window));
    EXPECT_EQ(window->mainArea().shownContent(), "start");
    EXPECT_FALSE(window->errorBanner().get_visible());
    EXPECT_FALSE(window->findBar().get_visible());
    EXPECT_FALSE(window->statusLine().get_visible());
    const std::vector<Gtk::Widget*> pageBound = {&window->toolbar().backButton(), &window->toolbar().forwardButton(),
                                                 &window->toolbar().bookmarkButton(), &window->toolbar().exportMenu(),
                                                 &window->toolbar().inspectorButton()};
    for (Gtk::Widget* control : pageBound) {
        EXPECT_FALSE(control->get_sensitive()) << control->get_tooltip_text();
    }
    EXPECT_EQ(window->toolbar().addressBar().inspectButton().get_tooltip_text(), "Inspect URL");
    // The capture view's host is mapped with the window but covers no more than a pixel.
    EXPECT_TRUE(window->mainArea().captureHost().get_mapped());
    EXPECT_LE(window->mainArea().captureHost().get_width(), 1);
    ASSERT_TRUE(waitUntilSettled(*window));
    EXPECT_GT(distinctColourCount(saveScreenshot(*window, "main-window-start")), 2u);
}

// The first frame shows the window drawn before the parts it does not need are built; they follow behind it.
TEST_F(MainWindowTest, TheFirstFrameComesBeforeThePartsItDoesNotShow) {
    const auto reportBuilt = [&] { return findFirst<WebsiteReport>(*window) != nullptr; };
    auto clock = window->get_frame_clock();
    ASSERT_TRUE(clock);
    std::optional<bool> reportBuiltAtFirstFrame;
    auto painted = clock->signal_paint().connect([&] {
        if (!reportBuiltAtFirstFrame) reportBuiltAtFirstFrame = reportBuilt();
    });
    ASSERT_TRUE(waitUntilDrawn(*window));
    painted.disconnect();
    ASSERT_TRUE(reportBuiltAtFirstFrame.has_value());
    EXPECT_FALSE(*reportBuiltAtFirstFrame);
    EXPECT_TRUE(runMainLoopUntil(reportBuilt));
    EXPECT_EQ(window->mainArea().shownContent(), "start");
}

// A page asked for before the later parts are built is shown in full: its report, built as it arrives, and the
// capture, whose web view runs in a host that did not exist yet. A window not shown yet never starts its later
// steps, so nothing else builds them.
TEST_F(MainWindowTest, APageAskedForBeforeTheLaterPartsAreBuiltIsShownAndCaptured) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    MainWindow unshown(MainWindow::Shared{bookmarks, settings, images, pool->lane({.running = 2}), {}, {}});
    ASSERT_EQ(findFirst<WebsiteReport>(unshown), nullptr);
    unshown.toolbar().addressBar().field().set_text(server.url("/"));
    g_signal_emit_by_name(unshown.toolbar().addressBar().field().gobj(), "activate");
    ASSERT_TRUE(runMainLoopUntil([&] { return unshown.mainArea().shownContent() == "report"; }, kLoadTimeout))
        << unshown.errorBanner().text().get_text();
    unshown.present();
    EXPECT_NE(revealedText(unshown, "Tomatoes grow best in full sun.").find("Tomatoes"), std::string::npos);
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
            const auto& shown = unshown.model().snapshot();
            return shown && shown->provenance.origin == quiverbed::ResponseProvenance::Origin::webKitDOM;
        },
        kLoadTimeout))
        << unshown.errorBanner().text().get_text();
    unshown.close();
}

TEST_F(MainWindowTest, TheViewModesReadAsAChoiceWithTheShownOneChecked) {
    ASSERT_TRUE(waitUntilDrawn(*window));
    EXPECT_EQ(choiceMismatch(*window, "Barepage", true), "");
    EXPECT_EQ(choiceMismatch(*window, "Stylesheet on", false), "");
}

TEST_F(MainWindowTest, TypedLoopbackAddressIsInspectedAndItsReportAndCaptureShown) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit(server.url("/"));

    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report"; }, kLoadTimeout))
        << window->errorBanner().text().get_text();
    const auto report = [&] { return revealedText(*window, "Tomatoes grow best in full sun."); };
    EXPECT_NE(report().find("Tomatoes grow best in full sun."), std::string::npos) << report();
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "main-window-report");
    // Inspecting the revealed block opens the source inspector beside the report.
    ASSERT_TRUE(window->model().selection().has_value());
    window->model().inspectMarkup(*window->model().selection());
    EXPECT_TRUE(window->mainArea().sourceInspector().get_visible());
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "main-window-report-inspector");
    window->model().closeInspector();
    EXPECT_FALSE(window->mainArea().sourceInspector().get_visible());
    EXPECT_TRUE(window->statusLine().get_visible());
    EXPECT_TRUE(window->toolbar().exportMenu().get_sensitive());
    EXPECT_TRUE(window->toolbar().bookmarkButton().get_sensitive());
    // The export menu is built as it opens, naming the prompt the shown report calls for.
    EXPECT_FALSE(window->toolbar().exportMenu().get_menu_model());
    window->toolbar().exportMenu().popup();
    const auto menu = window->toolbar().exportMenu().get_menu_model();
    ASSERT_TRUE(menu);
    ASSERT_GT(menu->get_n_items(), 0);
    const auto prompt = menu->get_item_link(0, Gio::MenuModel::Link::SECTION);
    ASSERT_TRUE(prompt);
    const auto promptTitle = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(
        prompt->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING)).get();
    EXPECT_EQ(promptTitle, window->model().reviewIssues().empty() ? "Copy Review Prompt" : "Copy Fix Prompt");
    window->toolbar().exportMenu().popdown();

    // With JavaScript on, the rendered capture follows and takes the original's place on display.
    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    EXPECT_EQ(window->statusLine().provenance().get_text(), "WebKit DOM · original HTTP capture retained");
    EXPECT_NE(revealedText(*window, "Watering").find("Watering"), std::string::npos);
    EXPECT_FALSE(window->errorBanner().get_visible()) << window->errorBanner().text().get_text();

    // The toggle acts on the original, its state follows the shown capture under the same address.
    g_signal_emit_by_name(window->toolbar().bookmarkButton().gobj(), "clicked");
    ASSERT_EQ(bookmarks.bookmarks().size(), 1u);
    EXPECT_EQ(bookmarks.bookmarks()[0].url, window->model().originalSnapshot()->provenance.finalURL);
    EXPECT_EQ(window->toolbar().bookmarkButton().get_icon_name(), "starred-symbolic");
    g_signal_emit_by_name(window->toolbar().bookmarkButton().gobj(), "clicked");
    EXPECT_TRUE(bookmarks.bookmarks().empty());

    ASSERT_TRUE(waitUntilSettled(*window));
    EXPECT_GT(distinctColourCount(saveScreenshot(*window, "main-window-report")), 2u);
}

// The capture lands while the user types the next address: the field keeps what was typed, until Escape gives it up.
TEST_F(MainWindowTest, WhatIsTypedInTheAddressFieldOutlastsTheCaptureUntilEscape) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    LocalHTTPServer server;
    // The picture holds the page's load, and so its capture, back for a while after the report shows.
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                       "<title>Slow garden</title><h1>Slow garden</h1><img src=/slow.png alt=Bed>"));
    server.route("/slow.png", Script{{{3000ms, Script::head(404, {"Content-Type: text/plain"}, 4) + "gone"}}, false});
    ASSERT_TRUE(waitUntilDrawn(*window));
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    submit(server.url("/"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report"; }, kLoadTimeout))
        << window->errorBanner().text().get_text();

    auto& field = window->toolbar().addressBar().field();
    field.grab_focus();
    field.select_region(0, -1);
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_n}));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_e}));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_x}));
    ASSERT_EQ(field.get_text().raw(), "nex");
    ASSERT_NE(window->model().snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM)
        << "the capture came before the typing";
    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    EXPECT_EQ(field.get_text().raw(), "nex");

    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Escape}));
    EXPECT_EQ(field.get_text().raw(), window->model().snapshot()->provenance.finalURL);
    EXPECT_TRUE(window->get_focus() == &field || window->get_focus()->is_ancestor(field));
}

TEST_F(MainWindowTest, AFocusedRowKeepsTheFocusWhenTheCaptureReplacesTheReport) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit(server.url("/"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report"; }, kLoadTimeout))
        << window->errorBanner().text().get_text();
    auto& list = window->mainArea().report().list();
    // The report's first rows, which the capture draws anew: the first control in view, then Down.
    ASSERT_TRUE(waitUntilDrawn(*window));
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    ASSERT_TRUE(list.focus().focusInView());
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    ASSERT_TRUE(runMainLoopUntil([&] { return list.focused().focusedRow().has_value(); }))
        << "the focus is on the list, not on a row";
    const auto rowID = list.rows()->id(*list.focused().focusedRow());
    ASSERT_FALSE(window->model().snapshot()->provenance.origin == quiverbed::ResponseProvenance::Origin::webKitDOM)
        << "the capture came before the focus";

    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    ASSERT_TRUE(waitUntilSettled(*window));
    const auto row = list.focused().focusedRow();
    ASSERT_TRUE(row) << "the focus fell to " << (window->get_focus() ? G_OBJECT_TYPE_NAME(window->get_focus()->gobj())
                                                                     : "nothing");
    EXPECT_EQ(list.rows()->id(*row), rowID);
}

TEST_F(MainWindowTest, ACaptureOfAPageThatAnsweredWithAFailureKeepsTheFailureInView) {
    LocalHTTPServer server;
    server.route("/", Script::response(404, {"Content-Type: text/html; charset=utf-8"}, kPage));
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit(server.url("/"));
    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    EXPECT_EQ(window->statusLine().provenance().get_text(), "WebKit DOM · original HTTP capture retained · HTTP 404");
    window->model().selectPane(ReaderPane::improvements);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    ASSERT_TRUE(waitUntilSettled(*window));
    const std::string report = labelLines(window->mainArea().report());
    EXPECT_NE(report.find("Review the observed HTTP response"), std::string::npos) << report;
    EXPECT_NE(report.find("This machine received HTTP 404 for the requested page."), std::string::npos) << report;
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "main-window-capture-of-404");
}

TEST_F(MainWindowTest, ACaptureKeepsWhatTheServerAnsweredAboutIndexingAndCrawlingInView) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8", "X-Robots-Tag: noindex"},
                                       kPage));
    server.route("/robots.txt", Script::response(200, {"Content-Type: text/plain"}, "User-agent: *\nDisallow: /\n"));
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit(server.url("/"));
    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    const std::string expected =
        "WebKit DOM · original HTTP capture retained · Googlebot crawling is disallowed · Confirm indexing intent · "
        "OAI-SearchBot crawling is disallowed";
    EXPECT_EQ(window->statusLine().provenance().get_text().raw(), expected);
    EXPECT_EQ(window->statusLine().provenance().get_tooltip_text().raw(), expected);
    ASSERT_TRUE(waitUntilDrawn(*window));
    EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(window->statusLine().provenance().gobj())))
        << "the line shows whole at the window's default width";
    window->model().selectPane(ReaderPane::improvements);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    ASSERT_TRUE(waitUntilSettled(*window));
    const std::string report = labelLines(window->mainArea().report());
    for (const char* title :
         {"Googlebot crawling is disallowed", "Confirm indexing intent", "OAI-SearchBot crawling is disallowed"}) {
        EXPECT_NE(report.find(title), std::string::npos) << title;
    }
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "main-window-capture-of-noindex");

    // The Access section shows the crawler verdicts of the original response, and its developer details the
    // header's directives, each with its source.
    window->model().selectPane(ReaderPane::access);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    ASSERT_TRUE(waitUntilSettled(*window));
    auto* details = findFirst<Gtk::Expander>(window->mainArea().report(), [](Gtk::Expander& expander) {
        return expander.get_label_widget() &&
               labelLines(*expander.get_label_widget()).starts_with("Developer details");
    });
    ASSERT_NE(details, nullptr) << labelLines(window->mainArea().report());
    details->set_expanded(true);
    ASSERT_TRUE(waitUntilSettled(*window));
    const std::string access = labelLines(*details->get_parent());
    for (const char* text : {"GPTBot · training crawler", "Disallowed",
                             "Read from robots.txt with the original HTTP response.",
                             "The original HTTP response (X-Robots-Tag header)",
                             "robots.txt, read with the original HTTP response"}) {
        EXPECT_NE(access.find(text), std::string::npos) << text << "\n" << access;
    }
    EXPECT_EQ(access.find("local document"), std::string::npos) << access;
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "main-window-capture-access");
}

TEST_F(MainWindowTest, TheAddressBarInvitesAWebsiteURLAndStaysAtMost640Wide) {
    window->hide();
    window->set_default_size(1900, 900);
    window->present();
    ASSERT_TRUE(waitUntilDrawn(*window));
    runMainLoopUntil([&] { return window->get_width() > 1500; });
    ASSERT_GT(window->get_width(), 1500);
    EXPECT_EQ(window->toolbar().addressBar().field().get_placeholder_text(), "Enter a website URL");
    // The bar: the globe, the field and the inspect button.
    auto* bar = window->toolbar().addressBar().field().get_parent();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->get_width(), 640);
    EXPECT_GE(bar->get_width(), 240);
}

// A tooltip is a control's description: each one set again is told again to assistive technologies, and the toolbar
// updates on every change of the model, dozens in a load.
TEST_F(MainWindowTest, TheToolbarSetsATooltipOnlyWhenItChanges) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    ASSERT_TRUE(waitUntilDrawn(*window));
    std::vector<Gtk::Widget*> buttons = {&window->toolbar().addressBar().inspectButton(),
            &window->toolbar().bookmarkButton(),
                                         &window->toolbar().inspectorButton(), &window->toolbar().backButton(),
                                                 &window->toolbar().forwardButton()};
    std::map<Gtk::Widget*, std::vector<std::string>> set;
    std::vector<sigc::connection> watches;
    for (auto* button : buttons) {
        watches.push_back(button->property_tooltip_text().signal_changed().connect(
            [&set, button] { set[button].push_back(button->get_tooltip_text()); }));
    }
    submit(server.url("/"));
    ASSERT_TRUE(waitForTheCapture()) << window->errorBanner().text().get_text();
    for (auto& watch : watches) watch.disconnect();
    for (auto* button : buttons) {
        const auto& texts = set[button];
        SCOPED_TRACE(button->get_tooltip_text());
        const auto again = std::ranges::adjacent_find(texts);
        EXPECT_EQ(again, texts.end()) << ::testing::PrintToString(texts);
    }
    // Stop while loading, Inspect once done.
    EXPECT_FALSE(set[&window->toolbar().addressBar().inspectButton()].empty());
    EXPECT_EQ(window->toolbar().addressBar().inspectButton().get_tooltip_text(), "Inspect URL");
}

TEST_F(MainWindowTest, AtTheSmallestSizeTheStatusLineShowsWhole) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    window->model().setJavaScriptEnabled(false);
    window->set_default_size(820, 530);
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit(server.url("/"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report" &&
            !window->model().isBusy(); },
                                 kLoadTimeout))
        << window->errorBanner().text().get_text();
    window->model().showFind();  // the tallest set of bars
    ASSERT_TRUE(waitUntilSettled(*window));
    saveScreenshot(*window, "main-window-smallest");

    EXPECT_LE(window->get_width(), 820 + 60) << "the window keeps about its smallest size";
    EXPECT_LE(window->get_height(), 530 + 60) << "the window keeps about its smallest size";
    auto& status = window->statusLine();
    ASSERT_TRUE(status.get_mapped());
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    status.measure(Gtk::Orientation::VERTICAL, status.get_width(), minimum, natural, minimumBaseline, naturalBaseline);
    // The bounds hold the line's padding, as its measured height does.
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(status.gobj()), GTK_WIDGET(window->gobj()), &bounds));
    EXPECT_GE(bounds.size.height, minimum);
    EXPECT_LE(bounds.origin.y + bounds.size.height, window->get_height());
    EXPECT_LE(bounds.origin.x + bounds.size.width, window->get_width());
}

TEST_F(MainWindowTest, BadAddressShowsTheBannerUntilDismissed) {
    ASSERT_TRUE(waitUntilDrawn(*window));
    submit("https://user:secret@example.com/");
    ASSERT_TRUE(runMainLoopUntil([&] { return window->errorBanner().get_visible(); }));
    EXPECT_EQ(window->errorBanner().text().get_text().raw(), window->model().error().value_or("(none)"));
    EXPECT_EQ(window->mainArea().shownContent(), "start");
    ASSERT_TRUE(waitUntilSettled(*window));
    saveScreenshot(*window, "main-window-error-banner");

    window->model().setError(std::nullopt);
    EXPECT_FALSE(window->errorBanner().get_visible());
}

TEST_F(MainWindowTest, FindBarTakesTheFocusAndKeepsItWhenAskedAgain) {
    ASSERT_TRUE(waitUntilDrawn(*window));
    window->model().showFind();
    ASSERT_TRUE(window->findBar().get_visible());
    const auto findFocused = [&] {
        auto* focus = window->get_focus();
        return focus && (focus == &window->findBar().field() || focus->is_ancestor(window->findBar().field()));
    };
    ASSERT_TRUE(runMainLoopUntil(findFocused));
    window->findBar().field().set_text("garden");
    EXPECT_EQ(window->model().search(), "garden");
    ASSERT_TRUE(waitUntilSettled(*window));
    saveScreenshot(*window, "main-window-find-bar");

    // Asking again while the field has the focus leaves it there.
    window->model().showFind();
    ASSERT_TRUE(waitUntilSettled(*window));
    EXPECT_TRUE(findFocused());
}

// The keys that move between the window's regions, typed as a user types them.
// The window's pixels as drawn now.
std::vector<guchar> drawnPixels(Gtk::Widget& window, const std::string& name) {
    const auto file = saveScreenshot(window, name);
    GdkTexture* texture = gdk_texture_new_from_filename(file.c_str(), nullptr);
    if (!texture) return {};
    const int width = gdk_texture_get_width(texture);
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * gdk_texture_get_height(texture) * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    return pixels;
}

// The warm-up is never seen: the start screen is drawn pixel for pixel the same while it runs and after it, and
// nothing of the reader's window changes.
TEST_F(MainWindowTest, TheWarmUpIsNeverSeenAndLeavesTheWindowAsItWas) {
    // Nothing else may change the picture meanwhile: no caret blinking, no focus ring fading in as the window
    // becomes the active one.
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_cursor_blink() = false;
    settings->property_gtk_enable_animations() = false;
    const std::unique_ptr<void, std::function<void(void*)>> restore(this, [settings](void*) {
        settings->property_gtk_cursor_blink() = true;
        settings->property_gtk_enable_animations() = true;
    });
    ASSERT_TRUE(waitUntilDrawn(*window));
    window->toolbar().addressBar().field().grab_focus();
    ASSERT_TRUE(waitUntilDrawn(*window));
    const auto before = drawnPixels(*window, "start-screen-before-warm-up");
    ASSERT_FALSE(before.empty());
    window->warmUpReport();
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().warmingUp(); }));
    int looks = 0;
    while (window->mainArea().warmingUp() && looks < 50) {
        ASSERT_TRUE(waitUntilDrawn(*window));
        EXPECT_EQ(drawnPixels(*window, "start-screen-during-warm-up"), before) << "look " << looks;
        ++looks;
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->mainArea().warmingUp(); }, kLoadTimeout));
    ASSERT_TRUE(waitUntilDrawn(*window));
    EXPECT_EQ(drawnPixels(*window, "start-screen-after-warm-up"), before);
    EXPECT_EQ(window->mainArea().shownContent(), "start");
    EXPECT_FALSE(window->model().snapshot());
    EXPECT_TRUE(window->model().history().entries().empty());
    EXPECT_EQ(window->model().address(), "");
    EXPECT_EQ(window->toolbar().addressBar().field().get_text(), "");
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == &window->toolbar().addressBar().field() || focus->is_ancestor(window->toolbar().addressBar().field()));
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = true;
}

TEST_F(MainWindowTest, APageAskedForDuringTheWarmUpEndsItAndIsShown) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
    ASSERT_TRUE(waitUntilDrawn(*window));
    window->warmUpReport();
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().warmingUp(); }));
    submit(server.url("/"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report"; }, kLoadTimeout))
        << window->errorBanner().text().get_text();
    EXPECT_FALSE(window->mainArea().warmingUp());
    EXPECT_EQ(window->model().snapshot()->provenance.finalURL, server.url("/"));
    EXPECT_EQ(window->model().history().entries().size(), 1u);
}

// The sample stands for real pages only if it has their shapes, and it must never reach the network.
TEST(ReportWarmUpSample, HasTheShapesOfRealPagesAndNothingToFetch) {
    const auto analysis = quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(
        quiverbed::SourceCapture::fromHTML(ReportWarmUp::samplePage()),
        quiverbed::ResponseProvenance(quiverbed::ResponseProvenance::Origin::http, "https://warm-up.invalid/article",
                                      "https://warm-up.invalid/article", quiverbed::Timestamp{},
                                      quiverbed::RequestProfile{"Test", "", {}}, 200, {}, {}, std::nullopt));
    const auto& page = analysis.snapshot;
    std::set<quiverbed::ReviewIssue::Priority> priorities;
    for (const auto& issue : quiverbed::PageReview::issues(page)) priorities.insert(issue.priority);
    EXPECT_EQ(priorities.size(), 3u) << "a card of each priority";
    std::set<std::int64_t> levels;
    for (const auto& heading : page.headings) levels.insert(heading.level);
    EXPECT_EQ(levels, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6}));
    const auto has = [&](auto kind) {
        return std::any_of(page.blocks.begin(), page.blocks.end(), [&](const quiverbed::ContentBlock& block) {
            return std::holds_alternative<decltype(kind)>(block.kind.value);
        });
    };
    EXPECT_TRUE(has(quiverbed::ContentBlock::Kind::Table{}));
    EXPECT_TRUE(has(quiverbed::ContentBlock::Kind::List{}));
    EXPECT_TRUE(has(quiverbed::ContentBlock::Kind::Quotation{}));
    EXPECT_TRUE(has(quiverbed::ContentBlock::Kind::Preformatted{}));
    EXPECT_GE(page.links.size(), 20u);
    EXPECT_FALSE(page.structuredData.empty());
    ASSERT_FALSE(page.images.empty());
    for (const auto& image : page.images) {
        EXPECT_FALSE(image.source.has_value());
        EXPECT_TRUE(image.candidates.empty());
    }
    for (const auto& metadata : page.metadata) {
        EXPECT_FALSE(metadata.name == "og:image" || metadata.name == "icon") << metadata.name;
    }
}

TEST(MainWindowKeyboardTest, ANewWindowStartsInTheAddressFieldAndF6GoesRoundItsRegions) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    MemorySettingsStore settings;
    BookmarkStore bookmarks(settings);
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    const std::string page = "<title>Garden</title><main><h1>Garden</h1><p>Tomatoes want <a href=/sun>sun</a>.</p>"
                             "<p>And <a href=/water>water</a>.</p></main>";
    auto window = std::make_unique<MainWindow>(MainWindow::Shared{
        bookmarks, settings, images, pool->lane({.running = 2}), {},
        [page](const quiverbed::AbsoluteURL& url, std::stop_token) { return analysedSnapshot(page, url); }});
    window->set_default_size(1200, 800);
    window->present();
    ASSERT_TRUE(waitUntilDrawn(*window));
    const auto focusIn = [&](Gtk::Widget& region) {
        auto* focus = window->get_focus();
        return focus && (focus == &region || focus->is_ancestor(region));
    };
    EXPECT_TRUE(focusIn(window->toolbar().addressBar().field())) << "a new window is for typing an address";

    window->model().setJavaScriptEnabled(false);
    window->model().load(std::string("https://example.com/garden"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report" &&
            !window->model().isBusy(); }));
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    ASSERT_TRUE(waitUntilSettled(*window));
    window->toolbar().addressBar().field().grab_focus();

    struct Step {
        std::vector<unsigned> keys;
        Gtk::Widget* region;
        const char* name;
    };
    const Step steps[] = {
        {{GDK_KEY_F6}, &window->sidebar(), "F6 to the sidebar"},
        {{GDK_KEY_F6}, &window->mainArea().report().list(), "F6 to the report"},
        {{GDK_KEY_F6}, &window->toolbar().addressBar().field(), "F6 round to the address field"},
        {{GDK_KEY_Shift_L, GDK_KEY_F6}, &window->mainArea().report().list(), "Shift+F6 back to the report"},
    };
    for (const auto& step : steps) {
        pressKeys(step.keys);
        EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(*step.region); })) << step.name;
    }
    // The focused link's outline, as a keyboard user sees it.
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Tab}));
    ASSERT_TRUE(waitUntilSettled(*window));
    saveScreenshot(*window, "main-window-report-keyboard-focus");
    // The export menu says what an export holds.
    window->toolbar().exportMenu().popup();
    ASSERT_TRUE(waitUntilDrawn(*window->toolbar().exportMenu().get_popover()));
    ASSERT_TRUE(waitUntilSettled(*window));
    saveScreenshot(*window, "main-window-export-menu");
    window->toolbar().exportMenu().popdown();

    // Escape in the find bar closes it and returns to what it filtered.
    window->model().showFind();
    ASSERT_TRUE(runMainLoopUntil([&] { return focusIn(window->findBar().field()); }));
    pressKeys({GDK_KEY_Escape});
    EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(window->mainArea().report().list()) &&
            !window->findBar().get_visible(); }))
        << "the focus goes back to the report";
    window->close();
}

// The first focusable text of the report's rows on screen: a paragraph with a link.
Gtk::Label* focusableTextIn(Gtk::Widget& root) {
    return findFirst<Gtk::Label>(root, [](Gtk::Label& label) { return label.get_focusable() && label.get_mapped(); });
}

class ReportKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
        window = std::make_unique<MainWindow>(MainWindow::Shared{
            bookmarks, settings, images, pool->lane({.running = 2}), {},
            [](const quiverbed::AbsoluteURL& url, std::stop_token) {
                return analysedSnapshot(url == "https://example.com/other" ? kOtherPage : kLinkedPage, url);
            }});
        window->set_default_size(1200, 800);
        window->present();
        ASSERT_TRUE(waitUntilDrawn(*window));
        window->model().setJavaScriptEnabled(false);
        window->model().load(std::string("https://example.com/garden"));
        ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report" &&
                !window->model().isBusy(); }));
        focusWindowSurface(window->gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
        ASSERT_TRUE(waitUntilSettled(*window));
    }
    void TearDown() override {
        if (window) window->close();
    }

    // Presses the keys, then waits until the report has done and drawn what they asked for.
    void press(const std::vector<unsigned>& keys) {
        EXPECT_TRUE(pressKeysAndWait(keys)) << "the keys reached no window";
        EXPECT_TRUE(waitUntilSettled(*window));
    }
    ReportListView& list() { return window->mainArea().report().list(); }
    // The start of the section that holds the row.
    std::size_t sectionOf(std::size_t row) {
        while (row > 0 && !list().rows()->startsSection(row)) --row;
        return row;
    }

    static constexpr const char* kLinkedPage =
        "<title>Garden</title><main><h1>Garden</h1><p>Tomatoes want <a href=/sun>sun</a>.</p>"
        "<p>And <a href=https://water.example.org/>water</a>.</p><h2>Soil</h2><p>Loam, <a href=/loam>mostly</a>.</p>"
        "<img src=/bed.png alt='A raised bed'></main>";

    static constexpr const char* kOtherPage =
        "<title>Orchard</title><main><h1>Orchard</h1><p>Apples want <a href=/rain>rain</a>.</p></main>";

    MemorySettingsStore settings;
    BookmarkStore bookmarks{settings};
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::unique_ptr<MainWindow> window;
};

// GTK 4.8 cannot announce: the control with the focus says a report's arrival, with the page's title, as its
// description, which a screen reader reads when it changes; once the focus has moved on it says nothing of it.
TEST_F(ReportKeysTest, TheArrivalOfAReportIsSaidWithThePagesTitleByTheControlWithTheFocus) {
    auto& address = window->toolbar().addressBar().field();
    EXPECT_TRUE(Accessibility::descriptionOf(address).starts_with("Report ready: Garden"))
        << Accessibility::descriptionOf(address);
    ASSERT_TRUE(list().focus().focusInView());
    EXPECT_EQ(Accessibility::descriptionOf(address), "");
    window->model().load(std::string("https://example.com/other"));
    ASSERT_TRUE(runMainLoopUntil([&] {
        return Accessibility::descriptionOf(*window->get_focus()).starts_with("Report ready: Orchard");
    }, 10s)) << Accessibility::descriptionOf(*window->get_focus());

    // Heard once: coming back from another window, the reader does not hear of the arrival again.
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    Gtk::Window other;
    other.present();
    focusWindowSurface(other.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->is_active(); }));
    const auto description = Accessibility::descriptionOf(*window->get_focus());
    EXPECT_EQ(description.find("Report ready"), std::string::npos) << description;
    other.close();
}

// Enter and Down in the find field go to the first row the text keeps; Escape, in the field or in the report,
// ends the find with the reader on the row they were on, and the field is out of the focus before its text goes
// (a screen reader would read the deletion).
TEST_F(ReportKeysTest, TheFindFieldLeadsToTheFirstResultAndEscapeLeavesTheReaderOnTheirRow) {
    const auto findFocused = [&] {
        auto* focus = window->get_focus();
        return focus && (focus == &window->findBar().field() || focus->is_ancestor(window->findBar().field()));
    };
    const auto focusedID = [&]() -> std::string {
        const auto row = list().focused().focusedRow();
        return row ? list().rows()->id(*row) : std::string();
    };
    bool clearedInFocus = false;
    window->findBar().field().signal_changed().connect([&] {
        if (window->findBar().field().get_text().empty() && findFocused()) clearedInFocus = true;
    });
    const auto find = [&](const char* text) {
        window->model().showFind();
        ASSERT_TRUE(runMainLoopUntil(findFocused));
        window->findBar().field().set_text(text);
        ASSERT_TRUE(waitUntilSettled(*window));
    };

    // The reader starts in the report; the find text keeps rows of every pane.
    ASSERT_TRUE(list().focus().focusInView());
    ASSERT_NO_FATAL_FAILURE(find("o"));
    press({GDK_KEY_Return});
    ASSERT_FALSE(focusedID().empty()) << "Enter goes into the report";
    const auto first = *list().focused().focusedRow();
    EXPECT_FALSE(list().rows()->startsSection(first)) << focusedID();
    EXPECT_NE(focusedID(), "sharing-previews");
    for (std::size_t row = 0; row < first; ++row) {
        EXPECT_TRUE(list().rows()->startsSection(row) || list().rows()->id(row) == "sharing-previews")
            << list().rows()->id(row) << " is a result above the one Enter went to";
    }
    const auto result = focusedID();

    window->model().showFind();
    ASSERT_TRUE(runMainLoopUntil(findFocused));
    press({GDK_KEY_Down});
    EXPECT_EQ(focusedID(), result) << "Down goes to the first result too";

    // Escape in the report: the bar closes and the reader stays on the row, among all the rows.
    press({GDK_KEY_Escape});
    EXPECT_FALSE(window->model().finding());
    EXPECT_EQ(window->model().search(), "");
    EXPECT_EQ(focusedID(), result);

    // Escape in the field: back to the row the reader was on.
    ASSERT_NO_FATAL_FAILURE(find("o"));
    clearedInFocus = false;
    press({GDK_KEY_Escape});
    EXPECT_TRUE(runMainLoopUntil([&] { return !focusedID().empty(); })) << "the focus goes back to the report";
    EXPECT_FALSE(window->findBar().get_visible());
    EXPECT_EQ(focusedID(), result);
    EXPECT_FALSE(clearedInFocus) << "the field's text went while it had the focus";
}

TEST_F(ReportKeysTest, CtrlUpFromWhereCtrlDownLandsGoesToTheSectionBefore) {
    ASSERT_TRUE(list().focus().focusInView());
    // Down by sections into one past the Website Content section. Each section opens on a heading that is a stop, so
    // Ctrl+Down lands on the section's own row.
    std::optional<std::size_t> landed;
    for (int step = 0; step < 10 && !landed; ++step) {
        press({GDK_KEY_Control_L, GDK_KEY_Down});
        const auto row = list().focused().focusedRow();
        if (row && list().rows()->id(sectionOf(*row)) == rawValue(ReaderPane::outline)) landed = row;
    }
    ASSERT_TRUE(landed) << "Ctrl+Down never came to the Outline";
    EXPECT_EQ(*landed, sectionOf(*landed)) << "the section's heading is its first stop";
    const auto section = sectionOf(*landed);
    press({GDK_KEY_Control_L, GDK_KEY_Up});
    const auto after = list().focused().focusedRow();
    EXPECT_TRUE(after ? *after < section : list().has_focus()) << "Ctrl+Up stayed in the section at row " << section;
    EXPECT_LT(list().rowsInRect(list().visibleRect()).first, section);
}

TEST_F(ReportKeysTest, HomeAndEndOnATextRowGoToTheFirstAndLastRow) {
    window->model().selectPane(ReaderPane::content);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    auto* text = focusableTextIn(list());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->grab_focus());
    press({GDK_KEY_End});
    EXPECT_NE(window->get_focus(), text);
    EXPECT_EQ(list().rowsInRect(list().visibleRect()).second, list().rowCount()) << "End shows the last row";
    press({GDK_KEY_Home});
    EXPECT_EQ(list().rowsInRect(list().visibleRect()).first, 0u) << "Home shows the first row";
}

TEST_F(ReportKeysTest, F6IntoTheSidebarLandsOnThePaneInView) {
    window->model().selectPane(ReaderPane::links);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    ASSERT_TRUE(waitUntilSettled(*window));
    const auto highlighted = window->sidebar().highlightedPaneRows();
    ASSERT_EQ(highlighted.size(), 1u);
    window->toolbar().addressBar().field().grab_focus();
    press({GDK_KEY_F6});
    auto* row = window->sidebar().paneList().get_row_at_index(highlighted.front());
    EXPECT_TRUE(runMainLoopUntil([&] { return window->get_focus() == row; })) << "F6 left the pane in view";
}

// F6 from the sidebar comes into the report at the top of the pane chosen there, where Down reads on: at a section
// row of text alone, read by the list standing for it, not at the first control below it; and at a short last pane,
// which cannot scroll to the top of the view, not at the end of the pane above it.
TEST_F(ReportKeysTest, F6FromTheSidebarComesToTheTopOfThePaneChosenThere) {
    for (const auto pane : {ReaderPane::outline, ReaderPane::links, ReaderPane::improvements}) {
        const std::string id(rawValue(pane));
        window->model().selectPane(pane);
        ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); })) << id;
        ASSERT_TRUE(waitUntilSettled(*window));
        window->toolbar().addressBar().field().grab_focus();
        press({GDK_KEY_F6});
        ASSERT_TRUE(runMainLoopUntil([&] {
            return window->get_focus() && window->get_focus()->is_ancestor(window->sidebar());
        })) << id;
        press({GDK_KEY_F6});
        const auto focused = list().focused().focusedRow();
        ASSERT_TRUE(focused) << "F6 did not come to a row of " << id;
        EXPECT_EQ(list().rows()->id(*focused), id);
        if (pane == ReaderPane::improvements) {
            EXPECT_LT(list().rowsInRect(list().visibleRect()).first, *focused) << "the pane reached the view's top";
        }
    }
}

TEST_F(ReportKeysTest, TheSourceInspectorTakesTheFocusIsAStopOfF6AndHandsTheFocusBackToTheRowItLeft) {
    const auto focusIn = [&](Gtk::Widget& region) {
        auto* focus = window->get_focus();
        return focus && (focus == &region || focus->is_ancestor(region));
    };
    ASSERT_TRUE(list().focus().focusInView());
    // A row two below the first in view, which the focus comes back to.
    ASSERT_TRUE(list().focused().focusedRow());
    const auto first = *list().focused().focusedRow();
    for (int move = 0; move < 20 && list().focused().focusedRow() && *list().focused().focusedRow() < first + 2; ++move)
        press({GDK_KEY_Down});
    ASSERT_TRUE(list().focused().focusedRow());
    ASSERT_GE(*list().focused().focusedRow(), first + 2);
    const auto left = list().rows()->id(*list().focused().focusedRow());
    window->model().toggleInspector();
    EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(window->mainArea().sourceInspector()); })) << "it opened unfocused";
    press({GDK_KEY_F6});
    EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(window->toolbar().addressBar().field()); }));
    press({GDK_KEY_Shift_L, GDK_KEY_F6});
    EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(window->mainArea().sourceInspector()); })) << "Shift+F6 skipped it";
    window->model().closeInspector();
    EXPECT_TRUE(runMainLoopUntil([&] { return focusIn(list()); }))
        << "the focus went to " << (window->get_focus() ? window->get_focus()->get_name() : "nothing");
    const auto row = list().focused().focusedRow();
    ASSERT_TRUE(row) << "the focus is on the list, not on a row";
    EXPECT_EQ(list().rows()->id(*row), left);
}

// Escape closes the inspector from wherever in it the focus is, and the focus comes back to the row it left.
TEST_F(ReportKeysTest, EscapeInsideTheSourceInspectorClosesItAndReturnsToTheRowItLeft) {
    auto& inspector = window->mainArea().sourceInspector();
    const std::vector<std::pair<const char*, std::function<Gtk::Widget*()>>> places = {
        {"the close button", [&]() -> Gtk::Widget* { return &inspector.closeButton(); }},
        {"the mode choice", [&]() -> Gtk::Widget* {
             return findFirst<Gtk::CheckButton>(inspector, [](Gtk::CheckButton& b) { return b.get_active(); });
         }},
        {"the whole source", [&]() -> Gtk::Widget* {
             inspector.setFullSource(true);
             return &inspector.sourceText().textView();
         }},
    };
    ASSERT_TRUE(list().focus().focusInView());
    ASSERT_TRUE(list().focused().focusedRow());
    press({GDK_KEY_Down});
    ASSERT_TRUE(list().focused().focusedRow());
    const auto left = list().rows()->id(*list().focused().focusedRow());
    for (const auto& [name, place] : places) {
        SCOPED_TRACE(name);
        window->model().toggleInspector();
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto* focus = window->get_focus();
            return focus && focus->is_ancestor(inspector);
        }));
        auto* widget = place();
        ASSERT_TRUE(widget);
        ASSERT_TRUE(runMainLoopUntil([&] { return widget->get_mapped(); }));
        ASSERT_TRUE(widget->grab_focus());
        press({GDK_KEY_Escape});
        EXPECT_FALSE(window->model().inspector()) << "Escape left it open";
        EXPECT_TRUE(runMainLoopUntil([&] { return window->get_focus() && window->get_focus()->is_ancestor(list()); }));
        const auto row = list().focused().focusedRow();
        ASSERT_TRUE(row) << "the focus is not on a row";
        EXPECT_EQ(list().rows()->id(*row), left);
    }
}

TEST_F(ReportKeysTest, BackReturnsTheFocusToTheRowItLeft) {
    window->model().selectPane(ReaderPane::links);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    ASSERT_TRUE(list().focus().focusInView());
    press({GDK_KEY_Down});
    ASSERT_TRUE(list().focused().focusedRow());
    const auto left = list().rows()->id(*list().focused().focusedRow());

    window->model().load(std::string("https://example.com/other"));
    ASSERT_TRUE(runMainLoopUntil([&] {
        return !window->model().isBusy() && window->model().address() == "https://example.com/other";
    }));
    ASSERT_TRUE(waitUntilSettled(*window));
    list().focus().focusInView();
    window->model().navigateHistory(-1);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().isBusy() && window->model().history().index() == 0; }));
    ASSERT_TRUE(waitUntilSettled(*window));
    const auto row = list().focused().focusedRow();
    ASSERT_TRUE(row) << "the focus is on the list, not on a row";
    EXPECT_EQ(list().rows()->id(*row), left);
}

// The destination groups' cards of the rows on screen.
void collectCards(Gtk::Widget& root, std::vector<DestinationGroupCard*>& cards) {
    const auto found = descendants<DestinationGroupCard>(root);
    cards.insert(cards.end(), found.begin(), found.end());
}

TEST_F(ReportKeysTest, EnterOnALinkRowFollowsTheLink) {
    window->model().selectPane(ReaderPane::links);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
    std::vector<DestinationGroupCard*> cards;
    collectCards(list(), cards);
    const auto sun = std::find_if(cards.begin(), cards.end(), [](DestinationGroupCard* card) {
        return card->content().inspectableDestination &&
               *card->content().inspectableDestination == "https://example.com/sun";
    });
    ASSERT_NE(sun, cards.end());
    auto* link = (*sun)->link();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(link->gobj())), GTK_ACCESSIBLE_ROLE_LINK);
    ASSERT_TRUE(link->grab_focus());
    press({GDK_KEY_Return});
    EXPECT_TRUE(runMainLoopUntil([&] { return window->model().address() == "https://example.com/sun"; }))
        << "the address is " << window->model().address();
}

// Ctrl+. is Stop. With nothing to stop it reaches the field with the focus, which must not open the emoji chooser:
// that keeps every key (Ctrl+L, Alt+Left) until Escape. A letter typed after it lands in the field.
TEST_F(ReportKeysTest, ControlPeriodWithNothingToStopLeavesTheKeysWithTheField) {
    window->model().showFind();
    for (Gtk::Entry* field : {&window->toolbar().addressBar().field(), &window->findBar().field()}) {
        SCOPED_TRACE(Accessibility::nameOf(*field));
        field->grab_focus();
        field->set_text("");
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto* focus = window->get_focus();
            return focus && focus->is_ancestor(*field);
        }));
        auto* text = window->get_focus();
        press({GDK_KEY_Control_L, GDK_KEY_period});
        press({GDK_KEY_x});
        EXPECT_TRUE(runMainLoopUntil([&] { return std::string(field->get_text()).ends_with("x"); }, 10s))
            << "the keys went elsewhere";
        EXPECT_EQ(g_object_get_data(G_OBJECT(text->gobj()), "gtk-emoji-chooser"), nullptr);
    }
}

}  // namespace MainWindowTests
} // namespace quiverleaf::testing
