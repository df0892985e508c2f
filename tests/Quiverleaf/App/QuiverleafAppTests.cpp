// The whole application as a user runs it: a page loaded with JavaScript on until its capture is shown, a second
// window opened and closed, a copy, and every way of quitting, each of which must end the process with status 0,
// during a name lookup that hangs too; the secondary windows opened again, Ctrl+W, and a Lighthouse sheet beside
// another main window; and, when a script names one, the program as installed.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/App/AccessibleWindows.h"
#include "Quiverleaf/App/RunningApplication.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Quiverleaf/Views/MainWindow/ClosedWindowRelease.h"
#include "Support/LocalHTTPServer.h"
#include "Support/WaitUntil.h"

namespace quiverleaf::testing {
namespace {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

// Only the page's script writes this heading, and its source never spells it out: once a copied report holds
// it, the rendered capture has replaced the page's first report.
constexpr const char* kWrittenByScript = "Written by script";
constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>A loopback page</title></head>"
    "<body><h1>A loopback page</h1><p>Served on this computer for a run of the whole application.</p>"
    "<script>const heading = document.createElement('h2');"
    "heading.textContent = ['Written', 'by', 'script'].join(' ');"
    "document.body.appendChild(heading);</script></body></html>";

// A page of 60 KB for the second window, so that what the window holds shows in the process's memory. Its copy
// stays below the size the clipboard hands over in parts.
std::string largePage() {
    std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>A large page</title>"
                       "</head><body><h1>A large page</h1>";
    for (int section = 0; html.size() < 60'000; ++section) {
        const std::string number = std::to_string(section);
        html += "<section><h2>Section " + number + "</h2><p>A paragraph of ordinary prose with a <a href=\"/s" +
                number + "\">link to part " + number + "</a> and an <img src=\"/i" + number +
                ".png\" alt=\"figure " + number + "\"> image, long enough to be read as the page's content.</p>" +
                "<ul><li>The first point of section " + number + "</li><li>The second point</li></ul></section>";
    }
    return html + "</body></html>";
}

// Starting the program, WebKit's processes and a capture take seconds, more under the sanitizers.
constexpr RunningApplication::Seconds kPatience{40};
// Quitting waits on nothing that hangs: the program ends well before the 20 s a page fetch may take, which a quit
// that waited on the fetch would take, however busy the machine.
constexpr RunningApplication::Seconds kQuitting{15};
// WebKit tears parts of a capture down long after it (its JavaScript engine about 25 s on), out of sight of the
// program's own events: the run is watched until those teardowns are due, so that they happen inside it.
constexpr RunningApplication::Seconds kCaptureTeardownsDue{30};

// A load and its capture take seconds, minutes on a machine loaded far beyond its processors; one that has not ended
// in this long is stuck. Only a fault uses it up: the wait ends with the load.
constexpr RunningApplication::Seconds kLoadEnds{600};
using ClosedWindowRelease::kLateRelease;

// Whether the condition comes to hold within the patience. Each look asks the program something over the bus or X,
// or copies its report, which costs it work: a look every `interval`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds interval,
                std::chrono::milliseconds patience = kPatience) {
    return quiverbed::testing::waitUntil(condition, [interval] { std::this_thread::sleep_for(interval); }, patience);
}

// The window of the list that is not the given one.
unsigned long otherThan(const std::vector<unsigned long>& windows, unsigned long window) {
    for (unsigned long candidate : windows) {
        if (candidate != window) return candidate;
    }
    return 0;
}

enum class Quit { byKeyboard, byClosingTheLastWindow };

class QuiverleafAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = RunningApplication::unavailable()) GTEST_SKIP() << *why;
        server.route("/page", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kPage));
        server.route("/second", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, largePage()));
        // Accepts and never answers: a load that is still running.
        server.route("/silent", Script{{}, true});
    }

    RunningApplication& start(const std::vector<std::string>& environment = {},
                              const std::filesystem::path& program = QUIVERLEAF_APP_PROGRAM) {
        application.emplace(program, home.path(), environment);
        const auto windows = application->waitForWindows(1, kPatience);
        if (windows.size() != 1) throw std::runtime_error("the application showed no window");
        mainWindow = windows.front();
        application->focus(mainWindow);
        return *application;
    }

    void load(const std::string& url) {
        application->press({XK_Control_L, XK_l});
        application->type(url);
        application->press({XK_Return});
    }

    // Loads the server's target in the focused window, the `window`th main window opened, and waits until the load
    // has ended and its capture is shown: the window's Stop Loading action is enabled from the moment the address
    // is entered until then, and the page is asked for in between.
    ::testing::AssertionResult loadAndWait(int window, const std::string& target) {
        const std::size_t before = requestsFor(target);
        load(server.url(target));
        std::optional<bool> busy;
        const bool ended = eventually(
            [&] {
                busy = application->windowActionEnabled(window, "stop-loading");
                return busy == false && requestsFor(target) > before;
            },
            100ms, kLoadEnds);
        if (ended) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the load of " << target << " did not end: asked for "
                                             << requestsFor(target) - before << " times, Stop Loading "
                                             << (busy ? (*busy ? "enabled" : "disabled") : "not found");
    }

    std::size_t requestsFor(const std::string& target) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == target ? 1 : 0;
        return count;
    }

    // Copies the focused window's report until the copy holds the text, and not the other.
    ::testing::AssertionResult copyUntilItHolds(const std::string& text, const std::string& notThis = {}) {
        std::optional<std::string> copied;
        const bool holds = eventually(
            [&] {
                application->activateAction("copy-markdown");
                copied = application->clipboardText(10s);
                return copied && copied->find(text) != std::string::npos &&
                       (notThis.empty() || copied->find(notThis) == std::string::npos);
            },
            500ms);
        if (holds) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the last copy: " << copied.value_or("(none)").substr(0, 600);
    }

    bool serverWasAsked(const std::string& target) {
        return eventually([&] { return requestsFor(target) > 0; }, 100ms);
    }

    void quit(Quit how) {
        if (how == Quit::byKeyboard) {
            application->focus(mainWindow);
            application->press({XK_Control_L, XK_q});
        } else {
            application->requestClose(mainWindow);
        }
    }

    LocalHTTPServer server;
    TemporaryDirectory home{"quiverleaf-app"};
    std::optional<RunningApplication> application;
    unsigned long mainWindow = 0;
};

TEST_F(QuiverleafAppTest, QuitsWithStatusZero) {
    const struct {
        const char* name;
        const char* target;  // loaded first; none for a window that never loaded a page
        Quit how;
    } cases[] = {
        {"Ctrl+Q without a page", nullptr, Quit::byKeyboard},
        {"Ctrl+Q with a page shown", "/page", Quit::byKeyboard},
        {"closing the last window with a page shown", "/page", Quit::byClosingTheLastWindow},
        {"Ctrl+Q while a load is running", "/silent", Quit::byKeyboard},
        {"closing the last window while a load is running", "/silent", Quit::byClosingTheLastWindow},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        start();
        if (entry.target && std::string(entry.target) == "/page") {
            ASSERT_TRUE(loadAndWait(1, entry.target));
            ASSERT_TRUE(copyUntilItHolds(kWrittenByScript));
        } else if (entry.target) {
            load(server.url(entry.target));
            ASSERT_TRUE(serverWasAsked(entry.target));
        }
        quit(entry.how);
        EXPECT_EQ(application->waitForExit(kPatience), 0);
        application.reset();
    }
}

// The run a user makes in a minute, under the sanitizers in CI. Also prints what a second window costs in resident
// memory, and what of it remains once that window is closed.
TEST_F(QuiverleafAppTest, CaptureSecondWindowCopyAndQuit) {
    start();
    ASSERT_TRUE(loadAndWait(1, "/page"));
    ASSERT_TRUE(copyUntilItHolds(kWrittenByScript));
    const auto captured = std::chrono::steady_clock::now();
    const std::size_t before = application->residentBytes();

    application->press({XK_Control_L, XK_n});
    const auto windows = application->waitForWindows(2, kPatience);
    ASSERT_EQ(windows.size(), 2u);
    const unsigned long second = windows.back() == mainWindow ? windows.front() : windows.back();
    application->focus(second);
    ASSERT_TRUE(loadAndWait(2, "/second"));
    ASSERT_TRUE(copyUntilItHolds(server.url("/second")));
    const std::size_t open = application->residentBytes();

    application->requestClose(second);
    ASSERT_EQ(application->waitForWindows(1, kPatience).size(), 1u);
    application->focus(mainWindow);
    // The first window's report is the one copied again.
    ASSERT_TRUE(copyUntilItHolds(kWrittenByScript, "/second"));
    const std::size_t closed = application->residentBytes();
    std::printf("resident memory: %zu MiB with one window, %zu MiB with a second, %zu MiB once it closed\n",
                before >> 20, open >> 20, closed >> 20);

    // A look every step, so that a program that ends meanwhile fails the test at once.
    eventually(
        [&] {
            return !application->running() || std::chrono::steady_clock::now() - captured >= kCaptureTeardownsDue;
        },
        200ms, kCaptureTeardownsDue + kPatience);
    ASSERT_TRUE(application->running()) << "the program ended within " << kCaptureTeardownsDue.count()
                                        << " s of its capture";
    quit(Quit::byKeyboard);
    EXPECT_EQ(application->waitForExit(kPatience), 0);
}

TEST_F(QuiverleafAppTest, CtrlWClosesTheMainWindowInFront) {
    start();
    application->press({XK_Control_L, XK_n});
    auto windows = application->waitForWindows(2, kPatience);
    ASSERT_EQ(windows.size(), 2u);
    application->focus(otherThan(windows, mainWindow));
    application->press({XK_Control_L, XK_w});
    EXPECT_EQ(application->waitForWindows(1, kPatience), std::vector<unsigned long>{mainWindow});

    application->focus(mainWindow);
    application->press({XK_Control_L, XK_w});
    EXPECT_EQ(application->waitForExit(kPatience), 0) << "closing the last window ends the application";
}

// A secondary window closed and opened again is still the application's: its shortcuts act, and it keeps the
// application running once the main windows are gone.
TEST_F(QuiverleafAppTest, SecondaryWindowsReopenedKeepTheApplication) {
    for (const char* action : {"settings", "help", "about", "privacy-credits"}) {
        SCOPED_TRACE(action);
        start();
        application->activateAction(action);
        auto windows = application->waitForWindows(2, kPatience);
        ASSERT_EQ(windows.size(), 2u);
        application->focus(otherThan(windows, mainWindow));
        application->press({XK_Control_L, XK_w});
        ASSERT_EQ(application->waitForWindows(1, kPatience).size(), 1u);
        application->activateAction(action);
        windows = application->waitForWindows(2, kPatience);
        ASSERT_EQ(windows.size(), 2u);
        const unsigned long single = otherThan(windows, mainWindow);

        application->focus(single);
        application->press({XK_Control_L, XK_n});
        windows = application->waitForWindows(3, kPatience);
        ASSERT_EQ(windows.size(), 3u) << "Ctrl+N in the reopened window";
        for (unsigned long window : windows) {
            if (window != single) application->requestClose(window);
        }
        EXPECT_EQ(application->waitForWindows(1, kPatience), std::vector<unsigned long>{single});
        // The application answers on its main loop until its late release of the closed windows is due, so it has
        // not ended before; once more after, and so has run that release; and again, and so has not ended after it.
        const auto closed = std::chrono::steady_clock::now();
        EXPECT_TRUE(eventually(
            [&] { return application->answers() && std::chrono::steady_clock::now() - closed > kLateRelease; }, 100ms));
        EXPECT_TRUE(application->answers());
        EXPECT_TRUE(application->answers());
        ASSERT_TRUE(application->running()) << "the application ended with the main windows";

        application->focus(single);
        application->press({XK_Control_L, XK_q});
        EXPECT_EQ(application->waitForExit(kPatience), 0);
        application.reset();
    }
}

// The sheet is modal on its own window only: the other main window takes typing and loads its page.
TEST_F(QuiverleafAppTest, ALighthouseSheetLeavesTheOtherWindowUsable) {
    start();
    ASSERT_TRUE(loadAndWait(1, "/page"));
    ASSERT_TRUE(copyUntilItHolds(kWrittenByScript));
    application->press({XK_Control_L, XK_n});
    auto windows = application->waitForWindows(2, kPatience);
    ASSERT_EQ(windows.size(), 2u);
    const unsigned long second = otherThan(windows, mainWindow);

    application->activateWindowAction(1, "lighthouse");
    windows = application->waitForWindows(3, kPatience);
    ASSERT_EQ(windows.size(), 3u) << "the sheet did not open";
    // The sheet takes the focus as it opens; the user then clicks into the other window.
    unsigned long sheet = 0;
    for (unsigned long window : windows) {
        if (window != mainWindow && window != second) sheet = window;
    }
    EXPECT_TRUE(application->waitForFocus(sheet, kPatience));
    application->focus(second);
    ASSERT_TRUE(loadAndWait(2, "/second"));
    EXPECT_TRUE(copyUntilItHolds(server.url("/second")));

    application->focus(second);
    application->press({XK_Control_L, XK_q});
    EXPECT_EQ(application->waitForExit(kPatience), 0);
}

// The application's shortcuts reach each of its windows: Ctrl+Q in a Lighthouse sheet quits.
TEST_F(QuiverleafAppTest, CtrlQInALighthouseSheetQuits) {
    start();
    load(server.url("/page"));
    ASSERT_TRUE(copyUntilItHolds(kWrittenByScript));
    application->activateAction("lighthouse");
    const auto windows = application->waitForWindows(2, kPatience);
    ASSERT_EQ(windows.size(), 2u) << "the sheet did not open";
    ASSERT_TRUE(application->waitForFocus(otherThan(windows, mainWindow), kPatience));
    application->press({XK_Control_L, XK_q});
    EXPECT_EQ(application->waitForExit(kQuitting), 0);
}

// What a screen reader finds of the windows: every one a frame or dialog, showing and named by its title, the
// second main window and a Lighthouse sheet too, and the application still there once the sheet has gone.
::testing::AssertionResult windowsReadAs(RunningApplication& application, const std::vector<std::string>& titles) {
    std::optional<std::vector<AccessibleWindow>> windows;
    const bool read = eventually(
        [&] {
            windows = accessibleWindows(application.pid());
            if (!windows || windows->size() != titles.size()) return false;
            bool all = true;
            for (std::size_t index = 0; index < titles.size(); ++index) {
                const auto& window = (*windows)[index];
                all = all && (window.role == "frame" || window.role == "dialog") && window.showing &&
                      window.name == titles[index];
            }
            return all;
        },
        200ms);
    if (read) return ::testing::AssertionSuccess();
    if (!windows) return ::testing::AssertionFailure() << "the application is not on the accessibility bus";
    auto failure = ::testing::AssertionFailure() << "the windows read as:";
    for (const auto& window : *windows) {
        failure << " [" << window.role << "] '" << window.name << "'" << (window.showing ? " showing" : "");
    }
    return failure;
}

// Nothing in any window, open menus included, reads by a type name: neither our containers nor the parts GTK
// builds inside its own widgets.
::testing::AssertionResult nothingReadsByATypeName(RunningApplication& application) {
    const auto named = typeNamedObjects(application.pid());
    if (!named) return ::testing::AssertionFailure() << "the application is not on the accessibility bus";
    if (named->empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << named->size() << " objects read by a type name:";
    for (const auto& path : *named) failure << "\n  " << path;
    return failure;
}

// Whether the menus the application shows come to be these ({} once all are closed).
::testing::AssertionResult menusBecome(RunningApplication& application, const std::vector<std::string>& names) {
    std::optional<std::vector<std::string>> menus;
    if (eventually([&] { return (menus = namesOfRole(application.pid(), "menu")) == names; }, 200ms)) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "the menus shown:";
    for (const auto& menu : menus.value_or(std::vector<std::string>{})) failure << " '" << menu << "'";
    return failure;
}

TEST_F(QuiverleafAppTest, EveryWindowReadsAsAFrameNamedByItsTitle) {
    start();
    ASSERT_TRUE(loadAndWait(1, "/page"));
    ASSERT_TRUE(copyUntilItHolds(kWrittenByScript));
    EXPECT_TRUE(nothingReadsByATypeName(*application)) << "a window with a report";
    // F10 opens the menu bar's first menu, which reads the title it opened from.
    application->press({XK_F10});
    EXPECT_TRUE(menusBecome(*application, {"File"}));
    EXPECT_TRUE(nothingReadsByATypeName(*application)) << "the File menu open";
    application->press({XK_Escape});
    ASSERT_TRUE(menusBecome(*application, {}));
    application->press({XK_Control_L, XK_n});
    ASSERT_EQ(application->waitForWindows(2, kPatience).size(), 2u);
    EXPECT_TRUE(windowsReadAs(*application, {"Quiverleaf", "Quiverleaf"}));

    application->activateWindowAction(1, "lighthouse");
    const auto windows = application->waitForWindows(3, kPatience);
    ASSERT_EQ(windows.size(), 3u) << "the sheet did not open";
    EXPECT_TRUE(windowsReadAs(*application, {"Quiverleaf", "Quiverleaf", "Lighthouse"}));
    EXPECT_TRUE(nothingReadsByATypeName(*application)) << "two main windows and the Lighthouse sheet";

    application->press({XK_Escape});
    ASSERT_EQ(application->waitForWindows(2, kPatience).size(), 2u) << "Escape did not close the sheet";
    EXPECT_TRUE(windowsReadAs(*application, {"Quiverleaf", "Quiverleaf"}));

    // The single windows, all open at once.
    for (const char* action : {"settings", "help", "about", "privacy-credits"}) application->activateAction(action);
    ASSERT_EQ(application->waitForWindows(6, kPatience).size(), 6u);
    EXPECT_TRUE(nothingReadsByATypeName(*application)) << "with Settings, Help, About and Privacy & Credits";

    application->press({XK_Control_L, XK_q});
    EXPECT_EQ(application->waitForExit(kPatience), 0);
}

// A name lookup that never returns: a test library preloaded into the program makes every lookup of hang.invalid
// hang, and notes each in a file. Quitting while the load waits on one ends the program at once, with status 0.
TEST_F(QuiverleafAppTest, QuitsAtOnceWhileANameLookupHangs) {
    const auto noted = home.path() / "hanging-lookups";
    const std::vector<std::string> environment = {"LD_PRELOAD=" QUIVERLEAF_HANGING_LOOKUP_PRELOAD,
                                                  "QUIVERLEAF_HANGING_LOOKUP_LOG=" + noted.string()};
    const struct {
        const char* name;
        Quit how;
    } cases[] = {
        {"Ctrl+Q", Quit::byKeyboard},
        {"closing the last window", Quit::byClosingTheLastWindow},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove(noted);
        start(environment);
        load("http://hang.invalid/");
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(noted); }, 100ms))
            << "no lookup of hang.invalid began";
        quit(entry.how);
        EXPECT_EQ(application->waitForExit(kQuitting), 0);
        application.reset();
    }
}

// The program installed under a prefix, with its build tree moved away (tools/check-installed sets this up and
// names the program): it finds its image helper, its vocabulary and its icons where the install put them.
constexpr const char* kInstalledProgramVariable = "QUIVERLEAF_INSTALLED_PROGRAM";
constexpr const char* kInstalledPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>An installed run</title>"
    "<meta property=\"og:image\" content=\"/square.svg\">"
    "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"Person\","
    "\"name\":\"Ada\",\"favouriteColour\":\"green\"}</script></head>"
    "<body><h1>An installed run</h1><p><img src=\"/square.svg\" alt=\"A magenta square\"></p>"
    "<p>Served on this computer for a run of the installed application.</p></body></html>";
// Only the image helper draws images, and nothing else in the window is this colour.
constexpr unsigned long kSquareColour = 0xFF00FF;
constexpr const char* kSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                                "<rect width=\"64\" height=\"64\" fill=\"#ff00ff\"/></svg>";
// Only the vocabulary knows that this property is not Schema.org's.
constexpr const char* kVocabularyFinding = "favouriteColour is not a known Schema.org property";

TEST_F(QuiverleafAppTest, TheInstalledProgramRunsFromItsPrefix) {
    const char* program = std::getenv(kInstalledProgramVariable);
    if (!program || !*program) GTEST_SKIP() << kInstalledProgramVariable << " names no installed program";
    server.route("/installed", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, kInstalledPage));
    server.route("/square.svg", Script::response(200, {"Content-Type: image/svg+xml"}, kSquare));
    // An empty name is no name: the program looks for its helper itself.
    start({"QUIVERLEAF_IMAGE_HELPER="}, program);
    ASSERT_TRUE(loadAndWait(1, "/installed"));
    ASSERT_TRUE(copyUntilItHolds(kVocabularyFinding));

    std::size_t drawn = 0;
    EXPECT_TRUE(eventually([&] { return (drawn = application->pixelsOfColour(mainWindow, kSquareColour)) >= 1000; },
                           200ms))
        << "the image's thumbnail was not drawn: " << drawn << " pixels of its colour";

    application->activateAction("help");
    EXPECT_EQ(application->waitForWindows(2, kPatience).size(), 2u) << "the Help window did not open";
    quit(Quit::byKeyboard);
    EXPECT_EQ(application->waitForExit(kPatience), 0);
}

} // namespace
} // namespace quiverleaf::testing
