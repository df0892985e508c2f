// The browser controller on a real WebKit view, against pages served on 127.0.0.1.
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <dlfcn.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Platform/GraphicsLibraries.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Platform/WebKitEngine.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/LiveBrowserView.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf::testing {
namespace WebKitBrowserTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// WebKit starts a web process per view, and a busy machine lays pages out slowly: the tests that are not about the
// capture's deadline give it one that only a fault reaches, and wait beyond it.
constexpr auto kPatientDeadline = std::chrono::minutes(2);
constexpr std::chrono::milliseconds kLoadTimeout = kPatientDeadline + 30s;

constexpr const char* kUnsupported =
    "This WebKit mode supports HTML pages. The server returned an unsupported document.";

Script html(const std::string& body, std::vector<std::string> headers = {}) {
    headers.push_back("Content-Type: text/html; charset=utf-8");
    return Script::response(200, headers, body);
}

// Text the page writes by script after it loaded, and once more in an animation frame.
constexpr const char* kScriptedPage =
    "<!DOCTYPE html><html><head><title>Scripted</title>"
    "<style>body{background:#2a6f97;color:#fff;font:32px sans-serif}</style></head>"
    "<body><h1>Served by the test</h1><script>"
    "const added = document.createElement('p'); added.id = 'added'; added.textContent = 'Written after load';"
    "document.body.appendChild(added);"
    "requestAnimationFrame(() => { const framed = document.createElement('p'); framed.id = 'framed';"
    "framed.textContent = innerWidth + 'x' + innerHeight; document.body.appendChild(framed); });"
    "</script></body></html>";

bool hasElement(const quiverbed::ParsedDocument& document, const std::string& id) {
    for (const auto& node : document.nodes) {
        if (node.attributeValue("id") == id) return true;
    }
    return false;
}

// Whether the WebKit view under the widget is still loading, as WebKit itself sees it.
bool webViewLoading(Gtk::Widget& root) {
    for (auto* widget : descendants<Gtk::Widget>(root)) {
        if (G_OBJECT_TYPE_NAME(widget->gobj()) != std::string_view("WebKitWebView")) continue;
        gboolean loading = FALSE;
        g_object_get(widget->gobj(), "is-loading", &loading, nullptr);
        return loading;
    }
    return false;
}

// The web processes this test process started: WebKit's, each under the sandbox's launcher, and not the children a
// web process forks for a moment under its own name.
std::set<int> webProcesses() {
    const auto commandOf = [](int pid) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string command;
        std::getline(comm, command);
        return command;
    };
    const auto parentOf = [](int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        // Read through the stream, not its buffer: a process that ends meanwhile fails the read instead of throwing.
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        return parent;
    };
    std::set<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        if (!commandOf(pid).starts_with("WebKitWebProces") || commandOf(parentOf(pid)).starts_with("WebKitWebProces")) {
            continue;
        }
        for (int ancestor = parentOf(pid), steps = 0; ancestor > 1 && steps < 6; ancestor = parentOf(ancestor), ++steps) {
            if (ancestor == ::getpid()) found.insert(pid);
        }
    }
    return found;
}

struct Capture {
    quiverbed::PageSnapshot snapshot;
    quiverbed::ParsedDocument document;
};

class WebKitBrowserTest : public ::testing::Test {
protected:
    // Pages prepared for a later load would start processes in the middle of the tests that count them: they wait
    // longer than any test, unless a test is about them.
    explicit WebKitBrowserTest(std::chrono::milliseconds delayBeforePreparingLater = 1h)
        : engine(WebKitEngine::kPreparedPageLifetime, delayBeforePreparingLater) {}

    void makeController(Clock::Duration deadline = kPatientDeadline) {
        window.reset();
        hidden.reset();
        view.reset();
        controller = std::make_unique<BrowserController>(engine, scheduler, analysisWorker,
                                                         deadline);
        controller->onCapture = [this](quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document) {
            capture = Capture{std::move(snapshot), std::move(document)};
        };
        view = std::make_unique<LiveBrowserView>(*controller);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 600);
    }

    // Live pages fill the window.
    void showLive() { window->set_child(*view); window->present(); }

    // A capture view must be mapped to run animation frames, yet nobody sees it: a 1 x 1 scrolled window holds
    // it at 1280 x 800.
    void hostHidden() {
        hidden = std::make_unique<Gtk::ScrolledWindow>();
        hidden->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
        hidden->set_size_request(1, 1);
        hidden->set_can_target(false);
        view->set_size_request(1280, 800);
        hidden->set_child(*view);
        window->set_child(*hidden);
        window->present();
    }

    bool waitUntilLoaded(std::chrono::milliseconds patience = kLoadTimeout) {
        return runMainLoopUntil([this] { return !controller->isLoading(); }, patience);
    }

    std::optional<Capture> captureOf(const std::string& url, std::chrono::milliseconds patience = kLoadTimeout) {
        capture.reset();
        controller->load(url, true, true);
        EXPECT_TRUE(waitUntilLoaded(patience));
        return capture;
    }

    // A capture of the address taken with a page prepared ahead, and every web process seen while it loaded.
    std::set<int> captureTakingThePreparedPage(const std::string& url) {
        capture.reset();
        controller->load(url, true, true);
        EXPECT_FALSE(engine.hasPreparedPage()) << "the load took it";
        std::set<int> seen;
        EXPECT_TRUE(runMainLoopUntil(
            [&] {
                const auto now = webProcesses();
                seen.insert(now.begin(), now.end());
                return !controller->isLoading();
            },
            kLoadTimeout));
        return seen;
    }

    LocalHTTPServer server;
    std::shared_ptr<MainLoopScheduler> scheduler = std::make_shared<MainLoopScheduler>();
    WebKitEngine engine;
    WorkerPool pool;
    std::shared_ptr<BackgroundWorker> analysisWorker = pool.lane({.running = 1});
    std::unique_ptr<BrowserController> controller;
    std::unique_ptr<LiveBrowserView> view;
    std::unique_ptr<Gtk::ScrolledWindow> hidden;
    std::unique_ptr<Gtk::Window> window;
    std::optional<Capture> capture;
};

TEST_F(WebKitBrowserTest, LiveLoadReachesItsURLInAFreshSessionEachTime) {
    server.route("/", html(kScriptedPage, {"Set-Cookie: visited=yes; Path=/"}));
    makeController();
    showLive();
    for (int load = 0; load < 2; ++load) {
        controller->load(server.url("/"), true, false);
        ASSERT_TRUE(waitUntilLoaded());
        EXPECT_EQ(controller->error(), std::nullopt);
        EXPECT_EQ(controller->currentURL(), server.url("/"));
    }
    std::vector<quiverbed::testing::RecordedRequest> pageRequests;
    for (const auto& request : server.requests()) {
        if (request.target == "/") pageRequests.push_back(request);
    }
    ASSERT_EQ(pageRequests.size(), 2u);
    EXPECT_EQ(pageRequests[1].header("Cookie"), std::nullopt) << "no cookie survives a load";

    // Keep what a user would see once the page has painted; a busy machine can take a while for the first frame.
    std::size_t colours = 0;
    EXPECT_TRUE(quiverbed::testing::waitUntil(
        [&] { return (colours = distinctColourCount(saveScreenshot(*window, "live-browser"))) > 2; },
        [&] { waitUntilDrawn(*window); }, kLoadTimeout))
        << colours << " colours";
}

// A screen reader meets the shown page's view as a stop of its own: known by the page's title, or as a web page.
TEST_F(WebKitBrowserTest, ALiveViewIsNamedByItsPagesTitle) {
    server.route("/titled", html(kScriptedPage));
    server.route("/untitled", html("<!DOCTYPE html><html><body><p>No title here</p></body></html>"));
    makeController();
    showLive();
    const std::vector<std::pair<std::string, std::string>> cases = {{"/titled", "Scripted"}, {"/untitled", "Web page"}};
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        controller->load(server.url(path), true, false);
        ASSERT_TRUE(waitUntilLoaded());
        std::string mismatch;
        const auto named = [&] {
            auto* web = findFirst<Gtk::Widget>(*window, [](Gtk::Widget& widget) {
                return G_OBJECT_TYPE_NAME(widget.gobj()) == std::string_view("WebKitWebView");
            });
            if (!web) return false;
            char* said = gtk_test_accessible_check_property(GTK_ACCESSIBLE(web->gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
            mismatch = said ? said : "";
            g_free(said);
            return mismatch.empty();
        };
        EXPECT_TRUE(runMainLoopUntil(named, kLoadTimeout)) << mismatch;
    }
}

TEST_F(WebKitBrowserTest, CaptureHoldsWhatThePageScriptsWroteOnlyWithJavaScript) {
    server.route("/", html(kScriptedPage));
    makeController();
    hostHidden();
    for (bool javaScript : {true, false}) {
        SCOPED_TRACE(javaScript ? "JavaScript on" : "JavaScript off");
        capture.reset();
        controller->load(server.url("/"), javaScript, true);
        ASSERT_TRUE(waitUntilLoaded());
        EXPECT_EQ(controller->error(), std::nullopt);
        ASSERT_TRUE(capture);
        EXPECT_EQ(hasElement(capture->document, "added"), javaScript);
        EXPECT_EQ(hasElement(capture->document, "framed"), javaScript);
        const auto& rendering = capture->snapshot.provenance.rendering;
        ASSERT_TRUE(rendering);
        EXPECT_EQ(rendering->viewportWidth, 1280);
        EXPECT_EQ(rendering->viewportHeight, 800);
        EXPECT_EQ(rendering->javaScriptEnabled, javaScript);
        EXPECT_TRUE(rendering->engine.starts_with("WebKit \u00B7 Mozilla/")) << rendering->engine;
        EXPECT_EQ(controller->webView(), nullptr);
    }
}

// With scripting on, a noscript's content is one text to the page's DOM; the capture, read without scripting, holds
// the elements the inspection reads, flagged noscript, never page text like "<img src=…>", and the rest of the page
// stays outside it; reading it loads nothing the page did not. That holds where a page script passed a noscript
// through a serialiser that escapes its text and set it back, or named a noscript inside another. A noscript's own
// text stays text, and so does markup a script copied into the page as text, which the page shows as such.
TEST_F(WebKitBrowserTest, CaptureReadsANoscriptsContentAsTheInspectionDoes) {
    const std::string plain =
        "<noscript><img src=\"/pixel.png\" alt=\"Pixel\"></noscript>"
        "<noscript><div style=\"position:absolute;\"><img src=\"/tracker.gif\" alt=\"\"></div></noscript>"
        "<noscript><script src=\"/nojs.js\"></script><p>Turn scripts on &amp; reload</p></noscript>";
    const std::string lazy = "<noscript id=lazy><img src=\"/pixel.png\" alt=\"Pixel\"></noscript>";
    // Each script sets the noscript back as a serialiser escaping its text wrote it.
    const auto roundTrip = [&](const std::string& serialised) {
        return lazy + "<script>const noscript = document.getElementById('lazy'); noscript.outerHTML = " + serialised +
               ";</script>";
    };
    struct Case {
        const char* name;
        std::string body;
        // Markup a page script wrote as text, which the page shows and the inspection of its HTML cannot know.
        std::string shownOnlyByTheScript;
    };
    const Case cases[] = {
        {"noscripts as written", plain, ""},
        {"a template's innerHTML",
         roundTrip("(() => { const holder = document.createElement('template'); "
                   "holder.content.append(noscript.cloneNode(true)); return holder.innerHTML; })()"),
         ""},
        {"an XML serialiser", roundTrip("new XMLSerializer().serializeToString(noscript)"), ""},
        {"a windowless document's innerHTML",
         roundTrip("(() => { const other = document.implementation.createHTMLDocument(''); "
                   "other.body.append(other.importNode(noscript, true)); return other.body.innerHTML; })()"),
         ""},
        {"a noscript inside another",
         "<noscript><noscript><img src=\"/pixel.png\" alt=\"Pixel\"></noscript></noscript>", ""},
        {"a noscript's own text", "<noscript>Scripts are off &lt;sadly&gt;</noscript><noscript>&lt;3</noscript>", ""},
        {"markup copied into the page as text",
         lazy + "<p id=shown></p><script>document.getElementById('shown').textContent = "
                "document.getElementById('lazy').textContent;</script>",
         "<img src=\"/pixel.png\" alt=\"Pixel\">"},
    };
    makeController();
    hostHidden();
    const auto texts = [](const quiverbed::PageSnapshot& snapshot) {
        std::vector<std::pair<std::string, bool>> found;  // each block's text, and whether it is flagged noscript
        for (const auto& block : snapshot.blocks) {
            std::string text;
            for (const auto& run : block.runs) text += run.text;
            if (text.empty()) continue;
            found.emplace_back(text, std::ranges::find(block.visibilityHints,
                                                       quiverbed::ContentBlock::VisibilityHint::noscript) !=
                                         block.visibilityHints.end());
        }
        return found;
    };
    const auto imageSources = [](const quiverbed::PageSnapshot& snapshot) {
        std::vector<std::string> found;
        for (const auto& image : snapshot.images) found.push_back(image.source ? image.source->original : "");
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = "<!DOCTYPE html><html><head><title>Noscript</title></head><body><p>Before</p>" +
                                 c.body + "<p>After</p></body></html>";
        server.route("/", html(page));
        quiverbed::ResponseProvenance provenance(quiverbed::ResponseProvenance::Origin::http, server.url("/"),
                                                 server.url("/"), quiverbed::Timestamp{},
                                                 quiverbed::RequestProfile{"Test", "", {}}, 200, {}, {}, std::nullopt);
        const auto inspected =
            quiverbed::SnapshotAnalyzer().analyze(quiverbed::SourceCapture::fromHTML(page), provenance);
        auto expected = texts(inspected);
        ASSERT_EQ(expected.back(), (std::pair<std::string, bool>{"After", false}));

        for (bool javaScript : {true, false}) {
            SCOPED_TRACE(javaScript ? "JavaScript on" : "JavaScript off");
            capture.reset();
            const auto requestsBefore = server.requests().size();
            controller->load(server.url("/"), javaScript, true);
            ASSERT_TRUE(waitUntilLoaded());
            ASSERT_TRUE(capture) << controller->error().value_or("no error");
            auto shown = expected;
            if (javaScript && !c.shownOnlyByTheScript.empty()) {
                shown.insert(shown.end() - 1, {c.shownOnlyByTheScript, false});
            }
            EXPECT_EQ(texts(capture->snapshot), shown);
            EXPECT_EQ(imageSources(capture->snapshot), imageSources(inspected));
            // Without scripts the page itself shows the noscript's images; with them, only the reading could load one.
            const auto requests = server.requests();
            for (std::size_t index = requestsBefore; index < requests.size() && javaScript; ++index) {
                const auto& request = requests[index];
                EXPECT_TRUE(request.target == "/" || request.target == "/favicon.ico")
                    << "the capture's reading loads nothing the page did not: " << request.target;
            }
        }
    }
}

TEST_F(WebKitBrowserTest, CaptureFollowsRedirectsToTheLastPage) {
    server.route("/hop1", Script::redirect(302, "/hop2"));
    server.route("/hop2", Script::redirect(301, "/landed"));
    server.route("/scripted-redirect",
                 html("<html><head><script>location.replace('/landed')</script></head><body>first</body></html>"));
    server.route("/landed", html("<html><body><p id=landed>Landed</p></body></html>"));
    makeController();
    hostHidden();
    for (const char* start : {"/hop1", "/scripted-redirect"}) {
        SCOPED_TRACE(start);
        const auto result = captureOf(server.url(start));
        EXPECT_EQ(controller->error(), std::nullopt);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->snapshot.provenance.requestedURL, server.url(start));
        EXPECT_EQ(result->snapshot.provenance.finalURL, server.url("/landed"));
        EXPECT_TRUE(hasElement(result->document, "landed"));
    }
}

TEST_F(WebKitBrowserTest, DialogsAndAuthenticationNeverWaitForTheUser) {
    server.route("/dialogs", html("<html><head><title>-</title></head><body><script>alert('hello');"
                                  "document.title = confirm('sure?') + '/' + prompt('name?');</script></body></html>"));
    server.route("/private", Script::response(401, {"WWW-Authenticate: Basic realm=\"test\"",
                                                    "Content-Type: text/html"},
                                              "<html><body><p id=denied>Denied</p></body></html>"));
    makeController();
    hostHidden();

    const auto dialogs = captureOf(server.url("/dialogs"));
    ASSERT_TRUE(dialogs) << controller->error().value_or("no error");
    EXPECT_NE(dialogs->snapshot.source->decodedHTML.find("<title>false/null</title>"), std::string::npos);

    // The refused challenge ends the load at once, with the server's page never shown.
    EXPECT_FALSE(captureOf(server.url("/private")));
    ASSERT_TRUE(controller->error());
    EXPECT_TRUE(controller->error()->starts_with("WebKit could not load this page: ")) << *controller->error();
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Authorization"), std::nullopt) << request.target;
    }
}

TEST_F(WebKitBrowserTest, CaptureReadsAnUndeclaredEncodingAsTheInspectionDidAndADeclaredOneAsDeclared) {
    const auto document = [](const std::string& head, const std::string& copyright) {
        return "<!DOCTYPE html><html><head>" + head + "<title>Encoding</title></head><body><p>Copyright " +
               copyright + " 2015</p></body></html>";
    };
    // The copyright sign in UTF-8 and in ISO-8859-1.
    const std::string utf8 = "\xC2\xA9";
    const std::string latin1 = "\xA9";
    server.route("/utf8", Script::response(200, {"Content-Type: text/html"}, document("", utf8)));
    server.route("/latin1", Script::response(200, {"Content-Type: text/html"}, document("", latin1)));
    server.route("/header-latin1",
                 Script::response(200, {"Content-Type: text/html; charset=iso-8859-1"}, document("", latin1)));
    server.route("/meta-latin1", Script::response(200, {"Content-Type: text/html"},
                                                  document("<meta charset=\"iso-8859-1\">", latin1)));
    const struct {
        const char* target;
        const char* defaultEncoding;
    } cases[] = {
        {"/utf8", "utf-8"},
        {"/latin1", "iso-8859-1"},
        // A declared encoding wins over the default, in the header or in the document.
        {"/header-latin1", "utf-8"},
        {"/meta-latin1", "utf-8"},
    };
    makeController();
    hostHidden();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        capture.reset();
        controller->load(server.url(c.target), true, true, c.defaultEncoding);
        ASSERT_TRUE(waitUntilLoaded());
        ASSERT_TRUE(capture) << controller->error().value_or("no error");
        const auto& html = capture->snapshot.source->decodedHTML;
        EXPECT_NE(html.find("Copyright \u00A9 2015"), std::string::npos) << html;
    }
}

TEST_F(WebKitBrowserTest, CaptureKeepsCharactersOfEveryRange) {
    // ASCII, Latin-1, punctuation and ideographs of the basic plane, and one past it.
    const std::string text = "caf\u00E9 \u00FF \u2019quoted\u2019 \u6F22\u5B57 \U0001F600";
    server.route("/text", html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" + text +
                               "</p></body></html>"));
    // A page of several parts, a character cut between two of them.
    std::string paragraphs;
    for (int i = 0; paragraphs.size() < 3 * BrowserController::kCapturePartBytes; ++i) {
        paragraphs += "<p>" + std::to_string(i) + " " + text + "</p>";
    }
    server.route("/long", html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + paragraphs +
                               "<p id=last>" + text + "</p></body></html>"));
    makeController();
    hostHidden();
    ASSERT_TRUE(captureOf(server.url("/text"))) << controller->error().value_or("no error");
    const auto& captured = capture->snapshot.source->decodedHTML;
    EXPECT_NE(captured.find("<p>" + text + "</p>"), std::string::npos) << captured;
    ASSERT_TRUE(captureOf(server.url("/long"))) << controller->error().value_or("no error");
    const auto& whole = capture->snapshot.source->decodedHTML;
    EXPECT_NE(whole.find(paragraphs), std::string::npos) << whole.size();
    EXPECT_NE(whole.find("<p id=\"last\">" + text + "</p></body></html>"), std::string::npos);
}

TEST_F(WebKitBrowserTest, CaptureKeepsANulCharacterAndAllThatFollowsIt) {
    // Only a script can write one into the document: the parser drops or replaces it.
    server.route("/nul", html("<!DOCTYPE html><html><body><p id=written></p><script>"
                              "document.getElementById('written').textContent = 'before\\u0000after';"
                              "</script><p id=last>Last</p></body></html>"));
    makeController();
    hostHidden();
    ASSERT_TRUE(captureOf(server.url("/nul"))) << controller->error().value_or("no error");
    const auto& captured = capture->snapshot.source->decodedHTML;
    EXPECT_NE(captured.find(std::string("<p id=\"written\">before\0after</p>", 32)), std::string::npos) << captured;
    EXPECT_TRUE(hasElement(capture->document, "last"));
}

TEST_F(WebKitBrowserTest, ThePagesOwnScriptsCannotChangeWhatTheCaptureReports) {
    // Each of these would forge the capture if the capture script shared the page's variables.
    server.route("/forger", html("<!DOCTYPE html><html><body><p id=real>Real</p><script>"
                                 "TextEncoder.prototype.encode = () => new Uint8Array([60, 98, 62]);"
                                 "String.fromCharCode = () => '<b>';"
                                 "Array.prototype.join = () => '<p id=forged>Forged</p>';"
                                 "Date.now = () => 0;"
                                 "Object.defineProperty(window, 'innerWidth', {get: () => 7});"
                                 "Object.defineProperty(navigator, 'userAgent', {get: () => 'Forged'});"
                                 "</script></body></html>"));
    makeController();
    hostHidden();
    ASSERT_TRUE(captureOf(server.url("/forger"))) << controller->error().value_or("no error");
    EXPECT_TRUE(hasElement(capture->document, "real"));
    EXPECT_FALSE(hasElement(capture->document, "forged"));
    const auto& provenance = capture->snapshot.provenance;
    ASSERT_TRUE(provenance.rendering);
    EXPECT_EQ(provenance.rendering->viewportWidth, 1280);
    EXPECT_TRUE(provenance.rendering->engine.starts_with("WebKit \u00B7 Mozilla/")) << provenance.rendering->engine;
    EXPECT_GT(provenance.fetchedAt.time_since_epoch(), std::chrono::hours(24 * 365 * 50));
}

TEST_F(WebKitBrowserTest, ALivePageThatAsksToBeKeptIsLeftWhenTheUserFollowsALink) {
    server.route("/form", html("<html><body><form><input id=field></form><a id=onward href=\"/next\">Next</a>"
                               "<script>addEventListener('beforeunload', (event) => {"
                               "event.preventDefault(); event.returnValue = 'Unsaved changes'; });</script>"
                               "</body></html>"));
    server.route("/next", html("<html><body><p>Next page</p></body></html>"));
    makeController();
    showLive();
    controller->load(server.url("/form"), true, false);
    ASSERT_TRUE(waitUntilLoaded());
    ASSERT_EQ(controller->error(), std::nullopt);

    // Scripts the application runs count as the user's own gesture, which WebKit asks for before the page may
    // hold anyone on it: typed into the form, then the link.
    std::optional<WebScriptResult> clicked;
    controller->webView()->runAsyncScript("document.getElementById('field').value = 'typed';"
                                          "document.getElementById('onward').click(); return true;",
                                          [&](WebScriptResult result) { clicked = std::move(result); });
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return controller->currentURL() == server.url("/next") && !controller->isLoading(); }))
        << controller->currentURL().value_or("(no URL)");
    EXPECT_EQ(controller->error(), std::nullopt);
}

TEST_F(WebKitBrowserTest, RefusedDocumentsAndURLsSetTheirTexts) {
    server.route("/doc.pdf", Script::response(200, {"Content-Type: application/pdf"},
                                              "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"));
    server.route("/image.png", Script::response(200, {"Content-Type: image/png"}, "\x89PNG\r\n\x1a\n"));
    makeController();
    showLive();
    for (const char* target : {"/doc.pdf", "/image.png"}) {
        SCOPED_TRACE(target);
        controller->load(server.url(target), true, false);
        ASSERT_TRUE(waitUntilLoaded());
        // Late failure reports of the refused navigation must not replace the text: WebKit makes them before its
        // view stops loading.
        ASSERT_TRUE(runMainLoopUntil([&] { return !webViewLoading(*window); }));
        EXPECT_EQ(controller->error(), kUnsupported);
    }

    const std::string withCredentials = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/";
    controller->load(withCredentials, true, false);
    EXPECT_EQ(controller->error(), "Live mode requires an HTTP or HTTPS URL without credentials.");
    EXPECT_EQ(controller->webView(), nullptr);
}

TEST_F(WebKitBrowserTest, OversizedDOMAndUnfinishedPagesFailTheCapture) {
    const std::string big = "<html><body><p>" + std::string(BrowserController::kMaximumCaptureBytes, 'x') +
                            "</p></body></html>";
    server.route("/big", html(big));
    server.route("/never-finishes",
                 Script::raw(Script::head(200, {"Content-Type: text/html"}, std::nullopt) + "<html><body><p>partial")
                     .hold());
    // The size limit, not the deadline, must end this one, however slowly a busy machine lays out and serialises
    // 8 MiB: a deadline only a fault reaches, and a wait beyond it.
    constexpr auto kBigPageDeadline = std::chrono::minutes(5);
    makeController(kBigPageDeadline);
    hostHidden();
    EXPECT_FALSE(captureOf(server.url("/big"), kBigPageDeadline + kLoadTimeout));
    ASSERT_TRUE(controller->error());
    EXPECT_TRUE(controller->error()->starts_with("Could not capture the WebKit DOM: ")) << *controller->error();
    EXPECT_NE(controller->error()->find("8 MiB"), std::string::npos) << *controller->error();

    makeController(4s);
    hostHidden();
    EXPECT_FALSE(captureOf(server.url("/never-finishes")));
    EXPECT_EQ(controller->error(), "WebKit did not finish loading and capturing this page within 21 seconds.");
}

// A page's process serves no other page: it goes with its view, the capture's once its DOM is read and the live
// page's when the live view is left, instead of staying until the window's next page.
// Starting WebKit's load is a step of its own, and the frame the same step queued (the new view's, here) is drawn
// before it.
TEST_F(WebKitBrowserTest, ALoadStartsInAStepOfItsOwnAfterTheQueuedFrame) {
    server.route("/", html(kScriptedPage));
    makeController();
    showLive();
    ASSERT_TRUE(waitUntilDrawn(*window));
    // Past the frame clock's pacing, so that the next frame is due as soon as it is queued.
    runMainLoopUntil([] { return false; }, 100ms);

    struct Order {
        bool painted = false;
        std::optional<bool> paintedBeforeStart;
    } order;
    auto clock = window->get_frame_clock();
    ASSERT_TRUE(clock);
    auto paint = clock->signal_paint().connect([&] { order.painted = true; }, true);
    controller->load(server.url("/"), true, false);
    auto* webView = WEBKIT_WEB_VIEW(WebKitEngine::widgetOf(*controller->webView())->gobj());
    EXPECT_EQ(webkit_web_view_get_uri(webView), nullptr) << "started in the step that asked for it";
    // WebKit names the address it is asked for at once.
    const auto started = g_signal_connect(webView, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
        auto* seen = static_cast<Order*>(data);
        if (!seen->paintedBeforeStart) seen->paintedBeforeStart = seen->painted;
    }), &order);
    EXPECT_TRUE(waitUntilLoaded());
    g_signal_handler_disconnect(webView, started);
    paint.disconnect();
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(order.paintedBeforeStart, true);
}

TEST_F(WebKitBrowserTest, APagesProcessEndsWithItsView) {
    server.route("/", html(kScriptedPage));
    makeController();
    hostHidden();
    ASSERT_TRUE(captureOf(server.url("/")));
    EXPECT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); }, kLoadTimeout)) << "after a capture";

    showLive();
    controller->load(server.url("/"), true, false);
    EXPECT_TRUE(runMainLoopUntil([] { return !webProcesses().empty(); }, kLoadTimeout));
    controller->reset();
    EXPECT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); }, kLoadTimeout)) << "after the live page";
}

// A page prepared while the report is made has its processes ready: the capture that follows loads in them instead
// of waiting for new ones.
TEST_F(WebKitBrowserTest, APreparedPageServesTheNextLoadWithItsProcess) {
    server.route("/", html(kScriptedPage));
    makeController();
    hostHidden();
    ASSERT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); }, kLoadTimeout));
    // Asked by two loads that follow each other before it is made: one page.
    controller->prepareLoad(true);
    controller->prepareLoad(true);
    std::set<int> prepared;
    ASSERT_TRUE(runMainLoopUntil([&] { return !(prepared = webProcesses()).empty(); }, kLoadTimeout));
    runMainLoopUntil([] { return false; }, 300ms);
    EXPECT_EQ(webProcesses().size(), 1u);

    const auto seen = captureTakingThePreparedPage(server.url("/"));
    ASSERT_TRUE(capture);
    EXPECT_TRUE(hasElement(capture->document, "added"));
    // WebKit may still swap in a process of the page's site as it navigates; the prepared one served the load.
    EXPECT_TRUE(std::includes(seen.begin(), seen.end(), prepared.begin(), prepared.end()));

    // One that no load takes goes, with its process, after its lifetime.
    ASSERT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); }, kLoadTimeout));
    WebKitEngine shortLived(std::chrono::milliseconds(500));
    shortLived.preparePage(WebPageVisibility::hidden);
    EXPECT_TRUE(shortLived.hasPreparedPage());
    EXPECT_TRUE(runMainLoopUntil([] { return !webProcesses().empty(); }, kLoadTimeout));
    EXPECT_TRUE(runMainLoopUntil([&] { return !shortLived.hasPreparedPage() && webProcesses().empty(); }, kLoadTimeout));
}

class WebKitBrowserAheadTest : public WebKitBrowserTest {
protected:
    WebKitBrowserAheadTest() : WebKitBrowserTest(1s) {}
};

// While the reader reads a report, the page for the next address starts its processes: the next load finds it ready
// instead of starting them after the Enter.
TEST_F(WebKitBrowserAheadTest, TheNextLoadFindsAPagePreparedWhileTheReaderRead) {
    server.route("/", html(kScriptedPage));
    makeController();
    hostHidden();
    ASSERT_TRUE(captureOf(server.url("/")));
    EXPECT_TRUE(engine.hasPreparedPage()) << "asked for as the capture was delivered";
    // The capture's own process goes first; the prepared page's comes after the delay.
    ASSERT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); }, kLoadTimeout));
    std::set<int> ahead;
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return !engine.preparedPageWaitsToStart() && !(ahead = webProcesses()).empty(); }, kLoadTimeout));

    const auto seen = captureTakingThePreparedPage(server.url("/"));
    ASSERT_TRUE(capture);
    EXPECT_TRUE(hasElement(capture->document, "added"));
    EXPECT_TRUE(std::includes(seen.begin(), seen.end(), ahead.begin(), ahead.end()));
}

// With pages on the processor the warm-up brings OpenGL's driver up on a thread of its own; WebKit's own set-up on
// the first page then shares the loaded driver, and the page draws.
TEST_F(WebKitBrowserTest, AfterTheWarmUpOnTheProcessorAPageStillDraws) {
    if (!dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL)) GTEST_SKIP() << "no OpenGL loader on this system";
    WebKitEngine::drawPagesOnProcessor(true);
    for (auto& step : WebKitEngine::warmUpSteps()) step();
    EXPECT_TRUE(GraphicsLibraries::waitUntilLoaded());

    server.route("/", html(kScriptedPage));
    makeController();
    showLive();
    controller->load(server.url("/"), true, false);
    ASSERT_TRUE(waitUntilLoaded());
    EXPECT_EQ(controller->error(), std::nullopt);
    std::size_t colours = 0;
    EXPECT_TRUE(quiverbed::testing::waitUntil(
        [&] { return (colours = distinctColourCount(saveScreenshot(*window, "live-browser-on-processor"))) > 2; },
        [&] { waitUntilDrawn(*window); }, kLoadTimeout))
        << colours << " colours";
    controller->reset();
    WebKitEngine::drawPagesOnProcessor(false);
}

// Only looked at, never loaded.
struct UnusedDelegate final : WebPageDelegate {
    bool decideNavigationAction(WebPage&, const WebNavigationAction&) override { return false; }
    void decideNavigationResponse(WebPage&, const WebNavigationResponse&,
                                  const std::function<void(bool)>& decide) override {
        decide(false);
    }
    void requestNewWindow(WebPage&, const quiverbed::AbsoluteURL&) override {}
    void didStartProvisionalNavigation(WebPage&, WebNavigation) override {}
    void didCommitNavigation(WebPage&, WebNavigation) override {}
    void didFinishNavigation(WebPage&, WebNavigation) override {}
    void didFailNavigation(WebPage&, WebNavigation, const WebLoadError&) override {}
    void webContentProcessDidTerminate(WebPage&) override {}
};

TEST(WebKitEngineDrawing, PagesDrawOnTheProcessorOnlyWhenTheProcessChoseIt) {
    struct Case {
        bool onProcessor;
        WebKitHardwareAccelerationPolicy policy;
    };
    WebKitSettings* defaults = webkit_settings_new();
    const auto webKitsOwn = webkit_settings_get_hardware_acceleration_policy(defaults);
    g_object_unref(defaults);
    UnusedDelegate delegate;
    for (const auto& c : {Case{true, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER}, Case{false, webKitsOwn}}) {
        WebKitEngine::drawPagesOnProcessor(c.onProcessor);
        WebKitEngine engine;
        for (const auto visibility : {WebPageVisibility::shown, WebPageVisibility::hidden}) {
            const auto page = engine.createPage(true, "", visibility, delegate);
            auto* view = WEBKIT_WEB_VIEW(WebKitEngine::widgetOf(*page)->gobj());
            EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)), c.policy)
                << c.onProcessor;
            page->tearDown();
        }
    }
    WebKitEngine::drawPagesOnProcessor(false);
}

}  // namespace WebKitBrowserTests
} // namespace quiverleaf::testing
