#include "Quiverleaf/Model/Browser/BrowserController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Quiverleaf/Support/FakeWebEngine.h"
#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf::testing {
namespace BrowserControllerTests {

using namespace std::chrono_literals;
using quiverbed::AbsoluteURL;

constexpr const char* kPage = "https://example.com/start";
constexpr const char* kGateMessage = "Live mode requires an HTTP or HTTPS URL without credentials.";
constexpr const char* kUnsupported =
    "This WebKit mode supports HTML pages. The server returned an unsupported document.";
constexpr const char* kDeadline = "WebKit did not finish loading and capturing this page within 21 seconds.";
constexpr const char* kInvalidCapture =
    "Could not capture the WebKit DOM: WebKit returned an invalid or oversized DOM capture.";

// The page's UTF-8 bytes as the capture script hands them over, one character per byte, and as the engine then
// reads that text out in UTF-8: a byte past ASCII takes two.
std::string characterPerByte(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text.push_back(byte);
        } else {
            text.push_back(static_cast<char>(0xC0 | (value >> 6)));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return text;
}

// A capture's script value as a page of 1280 x 800 returns it.
WebScriptValue captureValue(const std::string& html, std::string url = kPage) {
    WebScriptValue value;
    value.dictionary.emplace();
    auto& members = *value.dictionary;
    members["markupBytes"] = characterPerByte(html);
    members["url"] = std::move(url);
    members["width"] = 1280.0;
    members["height"] = 800.0;
    members["agent"] = std::string("Mozilla/5.0 (X11; Linux x86_64) Sample");
    members["time"] = 1765000000123.0;
    return value;
}

// Keeps the analysis jobs until the test runs them.
class JobList final : public BackgroundWorker {
public:
    explicit JobList(std::vector<std::function<void()>>& jobs) : jobs_(jobs) {}
    void run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }

private:
    std::vector<std::function<void()>>& jobs_;
};

struct Delivered {
    quiverbed::PageSnapshot snapshot;
    quiverbed::ParsedDocument document;
};

class BrowserControllerTest : public ::testing::Test {
protected:
    BrowserControllerTest() : controller(engine, schedulerHandle, std::make_shared<JobList>(jobs)) {
        controller.onState = [this] { ++stateCalls; };
        controller.onCapture = [this](quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document) {
            delivered.push_back({std::move(snapshot), std::move(document)});
        };
    }

    void runJobs() {
        auto pending = std::move(jobs);
        jobs.clear();
        for (auto& job : pending) job();
        scheduler.runPending();
    }

    // A live page that finished loading.
    FakeWebPage& showLive(const std::string& url = kPage) {
        controller.load(url, true, false);
        auto& page = engine.last();
        page.arrive(100, url);
        return page;
    }

    // A capture load whose page finished and settled; its script is waiting for an answer.
    FakeWebPage& captureUntilScript(const std::string& url = kPage) {
        controller.load(url, true, true);
        auto& page = engine.last();
        page.arrive(100, url);
        scheduler.advance(BrowserController::kCaptureSettle);
        return page;
    }

    FakeWebEngine engine;
    std::shared_ptr<ManualScheduler> schedulerHandle = std::make_shared<ManualScheduler>();
    ManualScheduler& scheduler = *schedulerHandle;
    std::vector<std::function<void()>> jobs;
    BrowserController controller;
    int stateCalls = 0;
    std::vector<Delivered> delivered;
};

TEST(BrowserNavigationPolicyTest, AllowsOnlyHTTPURLsWithAHostAndNoCredentials) {
    const struct {
        std::optional<AbsoluteURL> url;
        bool allowed;
    } cases[] = {
        {"https://example.com/", true},
        {"http://example.com/a?b#c", true},
        {"HTTPS://Example.com/", true},
        {"hTtP://127.0.0.1:8080/", true},
        {"https://user@example.com/", false},
        {"https://:secret@example.com/", false},
        {"https://user:secret@example.com/", false},
        {"ftp://example.com/", false},
        {"file:///etc/hosts", false},
        {"mailto:someone@example.com", false},
        {"data:text/html,hello", false},
        {"javascript:alert(1)", false},
        {"https:///path", false},
        {"not a url", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserNavigationPolicy::allows(c.url), c.allowed) << c.url.value_or("(none)");
    }
}

TEST_F(BrowserControllerTest, RejectedURLLeavesNoViewAndCallsNoHook) {
    showLive();
    const int callsBefore = stateCalls;
    for (const char* url : {"https://user:pw@example.com/", "ftp://example.com/", "https:///x"}) {
        controller.load(url, true, false);
        EXPECT_EQ(controller.error(), kGateMessage) << url;
        EXPECT_EQ(controller.webView(), nullptr);
        EXPECT_FALSE(controller.isLoading());
        EXPECT_EQ(controller.currentURL(), std::nullopt);
    }
    EXPECT_TRUE(engine.pages.front()->tornDown);
    EXPECT_EQ(engine.pages.size(), 1u);
    EXPECT_EQ(stateCalls, callsBefore);
    // Nothing was started, so no deadline can fire.
    scheduler.advance(60s);
    EXPECT_EQ(controller.error(), kGateMessage);
}

// The capture's page is never shown: it is made hidden, so that it tells assistive technologies nothing.
TEST_F(BrowserControllerTest, EachPageIsMadeWithItsLoadsScriptSettingDefaultEncodingAndVisibility) {
    const struct {
        bool javaScript;
        bool transient;
        std::string defaultEncoding;
    } cases[] = {{true, true, "utf-8"}, {false, true, "iso-8859-1"}, {true, false, ""}, {false, false, "utf-8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultEncoding);
        controller.load(kPage, c.javaScript, c.transient, c.defaultEncoding);
        EXPECT_EQ(engine.last().javaScript, c.javaScript);
        EXPECT_EQ(engine.last().defaultEncoding, c.defaultEncoding);
        EXPECT_EQ(engine.last().visibility, c.transient ? WebPageVisibility::hidden : WebPageVisibility::shown);
    }
    controller.load(kPage, true, true);
    EXPECT_EQ(engine.last().defaultEncoding, "") << "without one, the engine keeps its own";
}

TEST_F(BrowserControllerTest, LiveLoadFollowsItsPageUntilFinished) {
    controller.load(kPage, false, false);
    ASSERT_EQ(engine.pages.size(), 1u);
    auto& page = engine.last();
    EXPECT_FALSE(page.javaScript);
    EXPECT_EQ(page.loads, std::vector<AbsoluteURL>{kPage});
    EXPECT_TRUE(controller.isLoading());
    EXPECT_EQ(stateCalls, 1);

    page.start(100);
    page.location = "https://example.com/after-redirect";
    page.back = true;
    page.commit(100);
    EXPECT_EQ(controller.currentURL(), "https://example.com/after-redirect");
    EXPECT_TRUE(controller.canGoBack());
    EXPECT_TRUE(controller.isLoading());

    page.finish(100);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_EQ(controller.error(), std::nullopt);
    scheduler.advance(60s);
    EXPECT_EQ(controller.error(), std::nullopt) << "a finished page never shows the deadline";
}

TEST_F(BrowserControllerTest, CurrentURLKeepsItsValueWhenTheViewShowsAURLTheGateRefuses) {
    auto& page = showLive();
    page.location = "about:blank";
    page.commit(100);
    EXPECT_EQ(controller.currentURL(), kPage);
}

TEST_F(BrowserControllerTest, LiveDeadlineCountsFromTheLastProvisionalStart) {
    controller.load(kPage, true, false);
    auto& page = engine.last();
    page.start(100);
    scheduler.advance(10s);
    // A link in the page starts a navigation of its own with its own 21 seconds.
    const auto link = page.start();
    scheduler.advance(20s);
    EXPECT_EQ(controller.error(), std::nullopt);
    EXPECT_TRUE(controller.isLoading());
    scheduler.advance(1s);
    EXPECT_EQ(controller.error(), kDeadline);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_EQ(page.stopCount, 1);
    EXPECT_FALSE(page.tornDown) << "a stopped live view stays on screen";
    page.finish(link);
    EXPECT_FALSE(controller.isLoading()) << "a navigation the stop forgot reports nothing";
}

TEST_F(BrowserControllerTest, CallbacksOfSupersededViewsAndNavigationsAreIgnored) {
    auto& first = showLive();
    controller.load("https://example.com/second", true, false);
    auto& second = engine.last();
    EXPECT_TRUE(first.tornDown);
    first.fail(100, "late failure of the first page");
    first.start();
    EXPECT_TRUE(controller.isLoading());
    EXPECT_EQ(controller.error(), std::nullopt);

    second.arrive(100, "https://example.com/second");
    second.back = true;
    controller.goBack();
    const auto back = second.start(101);
    // Callbacks of the earlier navigation, arriving after the back navigation began, change nothing.
    second.finish(100);
    EXPECT_TRUE(controller.isLoading());
    second.fail(100, "stale");
    EXPECT_EQ(controller.error(), std::nullopt);
    // The back navigation has its own 21 seconds from its start.
    scheduler.advance(20s);
    second.finish(back);
    EXPECT_FALSE(controller.isLoading());
    scheduler.advance(5s);
    EXPECT_EQ(controller.error(), std::nullopt);
}

TEST_F(BrowserControllerTest, FailuresSetTheirTextsAndStop) {
    const struct {
        const char* name;
        std::function<void(FakeWebPage&)> event;
        std::optional<std::string> error;
    } cases[] = {
        {"load failure", [](FakeWebPage& page) { page.fail(100, "Could not connect: Connection refused"); },
         "WebKit could not load this page: Could not connect: Connection refused"},
        {"cancelled by the next navigation", [](FakeWebPage& page) { page.fail(100, "Load cancelled", true); },
         std::nullopt},
        {"process ended", [](FakeWebPage& page) { page.delegate.webContentProcessDidTerminate(page); },
         "The WebKit page process stopped. Reload to try again."},
    };
    for (const auto& c : cases) {
        for (bool transient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (transient ? " (capture)" : " (live)"));
            controller.load(kPage, true, transient);
            auto& page = engine.last();
            page.start(100);
            const int callsBefore = stateCalls;
            c.event(page);
            EXPECT_EQ(controller.error(), c.error);
            EXPECT_EQ(controller.isLoading(), !c.error.has_value());
            if (c.error) {
                EXPECT_EQ(stateCalls, callsBefore + 1);
                EXPECT_EQ(controller.webView() == nullptr, transient) << "only a capture view is torn down";
            }
        }
    }
}

TEST_F(BrowserControllerTest, MainFrameResponsesShowOnlyTheTwoHTMLTypes) {
    const struct {
        std::optional<std::string> mimeType;
        bool mainFrame;
        bool canShow;
        const char* url;
        bool allowed;
    } cases[] = {
        {"text/html", true, true, kPage, true},
        {"application/xhtml+xml", true, true, kPage, true},
        {"Text/HTML", true, true, kPage, false},
        {"application/pdf", true, true, kPage, false},
        {"image/png", true, true, kPage, false},
        {std::nullopt, true, true, kPage, false},
        {"text/html", true, false, kPage, false},
        {"text/html", true, true, "https://user@example.com/", false},
        {"application/pdf", false, true, kPage, true},
        {"image/png", false, true, kPage, true},
        {"image/png", false, false, kPage, false},
        {"text/html", false, true, "data:text/html,x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mimeType.value_or("(none)") + (c.mainFrame ? " main frame " : " subframe ") + c.url);
        controller.clearError();
        auto& page = showLive();
        const auto link = page.start();
        std::optional<bool> decision;
        page.delegate.decideNavigationResponse(page, {c.url, c.mimeType, c.canShow, c.mainFrame},
                                               [&](bool allow) { decision = allow; });
        EXPECT_EQ(decision, c.allowed);
        const bool refusedPage = !c.allowed && c.mainFrame;
        EXPECT_EQ(controller.error(), refusedPage ? std::optional<std::string>(kUnsupported) : std::nullopt);
        EXPECT_EQ(controller.isLoading(), !refusedPage);
        // The engine reports the refusal as a failure of the navigation; the text stays.
        page.fail(link, "Frame load interrupted by policy change");
        if (refusedPage) {
            EXPECT_EQ(controller.error(), kUnsupported);
        }
    }
}

TEST_F(BrowserControllerTest, NavigationActionsPassTheGateAndNeverDownload) {
    auto& page = showLive();
    const struct {
        const char* url;
        bool download;
        bool allowed;
    } cases[] = {
        {"https://example.com/next", false, true},
        {"http://example.com/next", false, true},
        {"https://example.com/file.zip", true, false},
        {"mailto:someone@example.com", false, false},
        {"tel:+1555", false, false},
        {"data:text/html,x", false, false},
        {"https://user:pw@example.com/", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page.delegate.decideNavigationAction(page, {c.url, c.download}), c.allowed) << c.url;
    }
    EXPECT_EQ(controller.error(), std::nullopt);
}

TEST_F(BrowserControllerTest, NewWindowRequestsOpenInPlaceOnlyWhileBrowsing) {
    auto& live = showLive();
    live.delegate.requestNewWindow(live, "https://example.com/popup");
    live.delegate.requestNewWindow(live, "mailto:a@example.com");
    EXPECT_EQ(live.loads, (std::vector<AbsoluteURL>{kPage, "https://example.com/popup"}));
    // The in-place navigation is the one the controller follows now.
    live.arrive(101, "https://example.com/popup");
    EXPECT_EQ(controller.currentURL(), "https://example.com/popup");

    controller.load(kPage, true, true);
    auto& capture = engine.last();
    capture.delegate.requestNewWindow(capture, "https://example.com/popup");
    EXPECT_EQ(capture.loads, std::vector<AbsoluteURL>{kPage});
}

TEST_F(BrowserControllerTest, ErrorSurvivesResetAndStopUntilTheNextStart) {
    controller.load("ftp://example.com/", true, false);
    controller.reset();
    controller.stop();
    EXPECT_EQ(controller.error(), kGateMessage);

    controller.load(kPage, true, false);
    EXPECT_EQ(controller.error(), std::nullopt);
    auto& page = engine.last();
    page.fail(100, "refused");
    ASSERT_TRUE(controller.error());
    page.start();
    EXPECT_EQ(controller.error(), std::nullopt) << "a new provisional start clears it";
    page.fail(101, "refused");
    controller.clearError();
    EXPECT_EQ(controller.error(), std::nullopt);
}

TEST_F(BrowserControllerTest, HooksAreCalledForAcceptedLoadsStopAndRefreshButNotReset) {
    controller.load(kPage, true, false);
    EXPECT_EQ(stateCalls, 1);
    auto& page = engine.last();
    page.start(100);  // refresh
    page.commit(100);  // refresh
    page.finish(100);  // refresh and finish
    EXPECT_EQ(stateCalls, 5);
    controller.stop();
    EXPECT_EQ(stateCalls, 6);
    controller.reset();
    EXPECT_EQ(stateCalls, 6);
}

TEST_F(BrowserControllerTest, CaptureReadsTheDocumentOneSecondAfterTheLastFinish) {
    controller.load(kPage, true, true);
    auto& page = engine.last();
    EXPECT_TRUE(page.javaScript);
    page.arrive(100, kPage);
    scheduler.advance(900ms);
    // A script in the page navigates again before the second passed: the capture waits for that one.
    const auto scripted = page.start();
    scheduler.advance(500ms);
    EXPECT_TRUE(page.scripts.empty());
    page.location = "https://example.com/landed";
    page.commit(scripted);
    page.finish(scripted);
    scheduler.advance(999ms);
    EXPECT_TRUE(page.scripts.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(page.scripts, std::vector<std::string>{BrowserController::kCaptureScript});
    EXPECT_TRUE(controller.isLoading());
}

TEST_F(BrowserControllerTest, CaptureDeadlineCountsFromTheLoadAcrossRedirects) {
    controller.load(kPage, true, true);
    auto& page = engine.last();
    page.start(100);
    scheduler.advance(15s);
    page.start();
    scheduler.advance(6s - 1ms);
    EXPECT_EQ(controller.error(), std::nullopt);
    scheduler.advance(1ms);
    EXPECT_EQ(controller.error(), kDeadline);
    EXPECT_EQ(controller.webView(), nullptr);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(BrowserControllerTest, DeadlineCoversTheSettleScriptAndAnalysis) {
    auto& page = captureUntilScript();
    scheduler.advance(19s);
    page.answerScript(captureValue("<html><body><p>late</p></body></html>"));
    scheduler.advance(1s);
    EXPECT_EQ(controller.error(), kDeadline);
    runJobs();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(BrowserControllerTest, CaptureIsDeliveredWithTheProvenanceOfTheRenderedPage) {
    controller.load("https://example.com/requested", false, true);
    auto& page = engine.last();
    page.arrive(100, "https://example.com/final");
    scheduler.advance(1s);
    page.answerScript(captureValue("<html><head><title>Rendered</title></head><body><p id=added>by script</p>"
                                   "</body></html>",
                                   "https://example.com/final"));
    EXPECT_TRUE(page.tornDown) << "the page stops before the core analyses it";
    EXPECT_EQ(controller.webView(), nullptr);
    EXPECT_TRUE(controller.isLoading());
    const int callsBefore = stateCalls;
    runJobs();

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_EQ(stateCalls, callsBefore + 1);
    const auto& provenance = delivered[0].snapshot.provenance;
    EXPECT_EQ(provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
    EXPECT_EQ(provenance.requestedURL, "https://example.com/requested");
    EXPECT_EQ(provenance.finalURL, "https://example.com/final");
    EXPECT_EQ(quiverbed::formatISO8601Milliseconds(provenance.fetchedAt), "2025-12-06T05:46:40.123Z");
    EXPECT_EQ(provenance.profile,
              (quiverbed::RequestProfile{"WebKit DOM sample", "Mozilla/5.0 (X11; Linux x86_64) Sample", {}}));
    EXPECT_EQ(provenance.status, std::nullopt);
    EXPECT_TRUE(provenance.headers.empty());
    EXPECT_TRUE(provenance.redirects.empty());
    EXPECT_EQ(provenance.contentType, std::nullopt);
    ASSERT_TRUE(provenance.rendering);
    EXPECT_EQ(provenance.rendering->engine, "WebKit \u00B7 Mozilla/5.0 (X11; Linux x86_64) Sample");
    EXPECT_EQ(provenance.rendering->viewportWidth, 1280);
    EXPECT_EQ(provenance.rendering->viewportHeight, 800);
    EXPECT_FALSE(provenance.rendering->javaScriptEnabled);
    EXPECT_EQ(provenance.rendering->waitPolicy, "One second after navigation finished; not network idle");
    EXPECT_EQ(provenance.rendering->limitations.size(), 4u);
    EXPECT_EQ(delivered[0].document.finalURL, "https://example.com/final");
    EXPECT_NE(delivered[0].snapshot.source->decodedHTML.find("by script"), std::string::npos);
    EXPECT_EQ(delivered[0].document.source.pointer(), delivered[0].snapshot.source.pointer())
        << "the snapshot and the document hold one source";

    scheduler.advance(30s);
    EXPECT_EQ(controller.error(), std::nullopt) << "the delivered capture cancelled its deadline";
}

// A load that served the reader has the engine prepare a page like its own for the next one, to start while the
// reader reads; one that failed, or is still loading, asks for nothing.
TEST_F(BrowserControllerTest, ALoadThatEndedWellAsksForTheNextPageLater) {
    using Visibility = WebPageVisibility;
    showLive();
    EXPECT_EQ(engine.laterPreparations, std::vector<Visibility>{Visibility::shown});

    engine.laterPreparations.clear();
    auto& page = captureUntilScript();
    EXPECT_TRUE(engine.laterPreparations.empty()) << "the capture is still to come";
    page.answerScript(captureValue("<html><body><p>captured</p></body></html>"));
    EXPECT_TRUE(engine.laterPreparations.empty()) << "the analysis is still to come";
    runJobs();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(engine.laterPreparations, std::vector<Visibility>{Visibility::hidden});

    for (bool transient : {false, true}) {
        SCOPED_TRACE(transient ? "capture" : "live");
        engine.laterPreparations.clear();
        controller.load(kPage, true, transient);
        engine.last().start(100);
        engine.last().fail(100, "Could not connect: Connection refused");
        EXPECT_TRUE(engine.laterPreparations.empty());
    }
}

TEST_F(BrowserControllerTest, CaptureWithoutAgentSaysTheVersionIsUnavailable) {
    auto& page = captureUntilScript();
    auto value = captureValue("<p>x</p>");
    value.dictionary->erase("agent");
    page.answerScript(value);
    runJobs();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].snapshot.provenance.rendering->engine, "WebKit \u00B7 version unavailable");
    EXPECT_EQ(delivered[0].snapshot.provenance.profile.userAgent, "");
}

TEST_F(BrowserControllerTest, CaptureValuesThatFailAcceptance) {
    const std::string limit(BrowserController::kMaximumCaptureBytes, 'a');
    // Two bytes each in the page, four in the text the engine hands over: the limit counts the page's bytes.
    std::string wideLimit;
    for (std::size_t n = 0; n < BrowserController::kMaximumCaptureBytes / 2; ++n) wideLimit += "\u00E9";
    const auto setMarkupBytes = [](std::string text) {
        return [text = std::move(text)](WebScriptValue& value) { (*value.dictionary)["markupBytes"] = text; };
    };
    const struct {
        const char* name;
        std::function<void(WebScriptValue&)> change;
        bool accepted;
    } cases[] = {
        {"not a dictionary", [](WebScriptValue& value) { value.dictionary.reset(); }, false},
        {"markupBytes missing", [](WebScriptValue& value) { value.dictionary->erase("markupBytes"); }, false},
        {"markupBytes a number", [](WebScriptValue& value) { (*value.dictionary)["markupBytes"] = 1.0; }, false},
        {"markupBytes exactly 8 MiB", setMarkupBytes(limit), true},
        {"markupBytes one byte more", setMarkupBytes(limit + "a"), false},
        {"markupBytes past ASCII, exactly 8 MiB", setMarkupBytes(characterPerByte(wideLimit)), true},
        {"markupBytes past ASCII, one byte more", setMarkupBytes(characterPerByte(wideLimit + "a")), false},
        {"markupBytes with a character past 255", setMarkupBytes("<p>\u0100</p>"), false},
        {"markupBytes with a byte that is no UTF-8", setMarkupBytes("<p>\xE9</p>"), false},
        {"markupBytes ending within a character", setMarkupBytes("<p>\xC3"), false},
        {"url missing", [](WebScriptValue& value) { value.dictionary->erase("url"); }, false},
        {"url not HTTP", [](WebScriptValue& value) { (*value.dictionary)["url"] = std::string("about:blank"); },
         false},
        {"url with credentials",
         [](WebScriptValue& value) { (*value.dictionary)["url"] = std::string("https://u:p@example.com/"); },
         false},
        {"width with a fraction", [](WebScriptValue& value) { (*value.dictionary)["width"] = 1280.5; }, false},
        {"height a string", [](WebScriptValue& value) { (*value.dictionary)["height"] = std::string("800"); },
         false},
        {"time missing", [](WebScriptValue& value) { value.dictionary->erase("time"); }, false},
        {"time not a number", [](WebScriptValue& value) { (*value.dictionary)["time"] = WebScriptValue::Other{}; },
         false},
        {"agent of another type", [](WebScriptValue& value) { (*value.dictionary)["agent"] = true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& page = captureUntilScript();
        auto value = captureValue("<p>x</p>");
        c.change(value);
        page.answerScript(value);
        EXPECT_EQ(controller.error(), c.accepted ? std::nullopt : std::optional<std::string>(kInvalidCapture));
        EXPECT_TRUE(page.tornDown);
        EXPECT_EQ(jobs.size(), c.accepted ? 1u : 0u) << "only an accepted capture is analysed";
        EXPECT_EQ(controller.isLoading(), c.accepted);
        jobs.clear();
    }
}

TEST_F(BrowserControllerTest, CaptureKeepsTheTextOfThePage) {
    const std::string text = "caf\u00E9 \u2019quoted\u2019 \u6F22\u5B57 \U0001F600 \u00FF\u0080";
    auto& page = captureUntilScript();
    page.answerScript(captureValue("<html><body><p>" + text + "</p></body></html>"));
    runJobs();
    ASSERT_EQ(delivered.size(), 1u) << controller.error().value_or("");
    EXPECT_NE(delivered[0].snapshot.source->decodedHTML.find(text), std::string::npos);
}

// The markup of a large page comes over in parts, each a step of the main loop; the page stays until the last.
TEST_F(BrowserControllerTest, ALargeCaptureComesOverInParts) {
    std::string html = "<html><body>";
    while (html.size() < 2 * BrowserController::kCapturePartBytes + 1000) html += "<p>caf\u00E9 and more text</p>";
    html += "</body></html>";
    const auto answerInParts = [&](FakeWebPage& page, std::size_t upTo) {
        auto first = captureValue(html.substr(0, BrowserController::kCapturePartBytes));
        (*first.dictionary)["markupLength"] = static_cast<double>(html.size());
        page.answerScript(first);
        for (std::size_t from = BrowserController::kCapturePartBytes; from < upTo;
             from += BrowserController::kCapturePartBytes) {
            ASSERT_TRUE(page.pendingScript);
            EXPECT_EQ(page.scripts.back(), BrowserController::capturePartScript(from));
            EXPECT_FALSE(page.tornDown);
            WebScriptValue part;
            part.dictionary.emplace();
            (*part.dictionary)["markupBytes"] = characterPerByte(html.substr(from, BrowserController::kCapturePartBytes));
            page.answerScript(part);
        }
    };
    auto& page = captureUntilScript();
    answerInParts(page, html.size());
    EXPECT_EQ(page.scripts.size(), 3u);
    EXPECT_TRUE(page.tornDown);
    runJobs();
    ASSERT_EQ(delivered.size(), 1u) << controller.error().value_or("");
    EXPECT_EQ(delivered[0].snapshot.source->decodedHTML, html);

    // A navigation between the parts leaves the capture to the page's next finish.
    auto& moved = captureUntilScript();
    answerInParts(moved, 2 * BrowserController::kCapturePartBytes);
    moved.start();
    EXPECT_FALSE(moved.tornDown);
    EXPECT_FALSE(controller.error());
    EXPECT_TRUE(controller.isLoading());

    // A part longer than the rest, or empty, is no capture.
    for (const std::string& wrong : {std::string(BrowserController::kCapturePartBytes * 2, 'x'), std::string()}) {
        auto& page = captureUntilScript();
        answerInParts(page, BrowserController::kCapturePartBytes);
        WebScriptValue part;
        part.dictionary.emplace();
        (*part.dictionary)["markupBytes"] = wrong;
        page.answerScript(part);
        EXPECT_EQ(controller.error(), kInvalidCapture);
        EXPECT_TRUE(page.tornDown);
    }
}

TEST_F(BrowserControllerTest, ScriptFailureIsReportedWithItsDescription) {
    auto& page = captureUntilScript();
    page.answerScript(std::string("Error: DOM exceeds the 8 MiB capture limit"));
    EXPECT_EQ(controller.error(), "Could not capture the WebKit DOM: Error: DOM exceeds the 8 MiB capture limit");
    EXPECT_FALSE(controller.isLoading());
    EXPECT_TRUE(page.tornDown);
}

TEST_F(BrowserControllerTest, AnalysisBeyondTheParserLimitFails) {
    std::string html = "<html><body>";
    for (int i = 0; i <= 100000; ++i) html += "<b></b>";
    auto& page = captureUntilScript();
    page.answerScript(captureValue(html + "</body></html>"));
    runJobs();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(controller.error(), "Could not analyze the WebKit DOM: The page has more than 100,000 HTML nodes, the "
                                  "most that can be analyzed.");
    EXPECT_FALSE(controller.isLoading());
}

TEST_F(BrowserControllerTest, ResetAtAnyStageOfACaptureDeliversNothing) {
    const struct {
        const char* stage;
        std::function<void(ManualScheduler&, FakeWebPage&)> reach;
    } stages[] = {
        {"settling", [](ManualScheduler& clock, FakeWebPage&) { clock.advance(500ms); }},
        {"scripting", [](ManualScheduler& clock, FakeWebPage&) { clock.advance(1s); }},
        {"analysing",
         [](ManualScheduler& clock, FakeWebPage& page) {
             clock.advance(1s);
             page.answerScript(captureValue("<p>x</p>"));
         }},
    };
    for (const auto& stage : stages) {
        for (bool byStop : {false, true}) {
            SCOPED_TRACE(std::string(stage.stage) + (byStop ? " then stop" : " then reset"));
            controller.load(kPage, true, true);
            auto& page = engine.last();
            page.arrive(100, kPage);
            stage.reach(scheduler, page);
            byStop ? controller.stop() : controller.reset();
            if (page.pendingScript) page.answerScript(captureValue("<p>x</p>"));
            scheduler.advance(2s);
            runJobs();
            EXPECT_TRUE(delivered.empty());
            EXPECT_EQ(controller.error(), std::nullopt);
        }
    }
}

// A capture's analysis that a new load, a stop, a reset or the controller's end supersedes stops at its stop
// token: its job ends without a result and sends nothing back to the main loop, where the result would only be
// dropped.
TEST_F(BrowserControllerTest, SupersededCaptureAnalysisStopsAndSendsNothingBack) {
    const struct {
        const char* by;
        std::function<void(std::unique_ptr<BrowserController>&)> supersede;
    } cases[] = {
        {"a new load", [](auto& pending) { pending->load("https://example.com/next", true, true); }},
        {"a stop", [](auto& pending) { pending->stop(); }},
        {"a reset", [](auto& pending) { pending->reset(); }},
        {"the controller's end", [](auto& pending) { pending.reset(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.by);
        auto pending = std::make_unique<BrowserController>(
            engine, schedulerHandle, std::make_shared<JobList>(jobs));
        bool reached = false;
        pending->onCapture = [&](quiverbed::PageSnapshot, quiverbed::ParsedDocument) { reached = true; };
        pending->load(kPage, true, true);
        auto& page = engine.last();
        page.arrive(100, kPage);
        scheduler.advance(1s);
        page.answerScript(captureValue("<title>T</title><p>A page <a href=/x>with a link</a></p>"));
        ASSERT_EQ(jobs.size(), 1u);
        row.supersede(pending);
        scheduler.runPending();
        const std::size_t waiting = scheduler.pendingCount();
        auto job = std::move(jobs.front());
        jobs.clear();
        job();
        EXPECT_EQ(scheduler.pendingCount(), waiting);
        scheduler.advance(30s);
        EXPECT_FALSE(reached);
        pending.reset();
        scheduler.advance(30s);
    }
}

// A window that closes takes its scheduler and controller with it while the analysis job still runs.
TEST_F(BrowserControllerTest, SchedulerAndControllerGoneBeforeTheAnalysisReturnsIsHarmless) {
    auto windowScheduler = std::make_shared<ManualScheduler>();
    auto pending = std::make_unique<BrowserController>(
        engine, windowScheduler, std::make_shared<JobList>(jobs));
    bool reached = false;
    pending->onCapture = [&](quiverbed::PageSnapshot, quiverbed::ParsedDocument) { reached = true; };
    pending->load(kPage, true, true);
    auto& page = engine.last();
    page.arrive(100, kPage);
    windowScheduler->advance(1s);
    page.answerScript(captureValue("<p>x</p>"));
    ASSERT_EQ(jobs.size(), 1u);
    pending.reset();
    const std::weak_ptr<ManualScheduler> gone = windowScheduler;
    windowScheduler.reset();
    ASSERT_TRUE(gone.expired());
    runJobs();
    EXPECT_FALSE(reached);
}

}  // namespace BrowserControllerTests
} // namespace quiverleaf::testing
