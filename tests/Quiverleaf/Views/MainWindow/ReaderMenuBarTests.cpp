#include "Quiverleaf/Views/MainWindow/ReaderMenuBar.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>

#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/text.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/Windows/SettingsWindow.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf::testing {
namespace ReaderMenuBarTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

constexpr const char* kFirst = "https://example.com/first";
constexpr const char* kSecond = "https://example.com/second";
// Its inspection runs until it is stopped.
constexpr const char* kSlow = "https://example.com/slow";

// Holds an inspection until the test opens it or the inspection is stopped.
class InspectionGate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // False when the inspection was stopped first.
    bool waitUntilOpen(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        return changed_.wait(lock, stop, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
};

bool hasFocusIn(Gtk::Window& window, Gtk::Widget& widget) {
    auto* focus = window.get_focus();
    return focus && (focus == &widget || focus->is_ancestor(widget));
}


std::string stringAttribute(const Glib::RefPtr<Gio::MenuModel>& menu, int item, Gio::MenuModel::Attribute attribute) {
    const auto value = menu->get_item_attribute(item, attribute, Glib::VARIANT_TYPE_STRING);
    return value ? Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw() : std::string();
}

// The action named by the menu bar's item of this title, whatever its menu and section.
std::string menuItemAction(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& title) {
    for (int item = 0; item < menu->get_n_items(); ++item) {
        if (stringAttribute(menu, item, Gio::MenuModel::Attribute::LABEL) == title) {
            return stringAttribute(menu, item, Gio::MenuModel::Attribute::ACTION);
        }
        for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
            const auto inner = menu->get_item_link(item, link);
            if (!inner) continue;
            if (auto found = menuItemAction(inner, title); !found.empty()) return found;
        }
    }
    return {};
}

// A registered application is exported on the session bus for as long as it lives: one serves every test, and
// each test adds its own menu bar.
Glib::RefPtr<Gtk::Application> sharedApplication() {
    static const auto application = [] {
        auto created = Gtk::Application::create("org.quiverleaf.MenuBarTests", Gio::Application::Flags::NON_UNIQUE);
        created->register_application();
        return created;
    }();
    return application;
}

class ReaderMenuBarTest : public ::testing::Test {
protected:
    ReaderMenuBarTest() : bookmarks(settings) {
        application = sharedApplication();
        menuBar = std::make_unique<ReaderMenuBar>(
            *application,
            ReaderMenuBar::Hooks{[this](const std::string& id) { opened.push_back(id); }, [] {}, [this] { ++quits; },
                                 {}});
    }
    ~ReaderMenuBarTest() override {
        for (auto& window : windows) window->close();
        windows.clear();
        other.reset();
        menuBar.reset();
    }

    void SetUp() override {
        std::string why;
        if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    }

    MainWindow& openMainWindow(ReaderModel::Inspection inspect = {}) {
        if (!inspect) {
            inspect = [this](const quiverbed::AbsoluteURL& url, std::stop_token stop) {
                ++inspections;
                if (url == kSlow) InspectionGate().waitUntilOpen(stop);  // never opened: until stopped
                if (stop.stop_requested()) throw std::runtime_error("stopped");
                return analysedSnapshot(simplePage(url), url);
            };
        }
        windows.push_back(
            std::make_unique<MainWindow>(MainWindow::Shared{bookmarks, settings, images, worker, {}, std::move(inspect)}));
        auto& window = *windows.back();
        application->add_window(window);
        window.present();
        EXPECT_TRUE(waitUntilDrawn(window));
        return window;
    }

    // Brings the window in front, as a click on it would.
    void bringToFront(Gtk::Window& window) {
        window.present();
        focusWindowSurface(window.gobj());
        EXPECT_TRUE(runMainLoopUntil([&] { return window.is_active(); })) << "the window never became active";
    }

    void visit(MainWindow& window, const std::string& url) {
        window.model().load(url);
        EXPECT_TRUE(runMainLoopUntil([&] {
            return !window.model().isBusy() && window.model().snapshot() &&
                   window.model().snapshot()->provenance.finalURL == url;
        })) << url;
    }

    void press(const std::vector<unsigned>& keys) { EXPECT_TRUE(pressKeysAndWait(keys)) << "the keys reached no window"; }

    MemorySettingsStore settings;
    BookmarkStore bookmarks;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::shared_ptr<BackgroundWorker> worker = pool->lane({.running = 2});
    Glib::RefPtr<Gtk::Application> application;
    std::unique_ptr<ReaderMenuBar> menuBar;
    std::vector<std::unique_ptr<MainWindow>> windows;
    std::unique_ptr<Gtk::Window> other;
    std::vector<std::string> opened;
    std::atomic<int> inspections = 0;
    int quits = 0;
};

// A menu command reached by its shortcut: what to set up, the keys, and what shows it acted.
struct Shortcut {
    const char* name;
    std::vector<unsigned> keys;
    std::function<std::function<bool()>(MainWindow&, BookmarkStore&, std::atomic<int>&)> arm;
};

const std::vector<Shortcut>& shortcuts() {
    static const std::vector<Shortcut> table = {
        {"Ctrl+[ goes back", {GDK_KEY_Control_L, GDK_KEY_bracketleft},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w] { return w.model().history().index() == 0 && !w.model().isBusy(); };
         }},
        {"Ctrl+] goes forward", {GDK_KEY_Control_L, GDK_KEY_bracketright},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w] { return w.model().history().index() == 1 && !w.model().isBusy(); };
         }},
        {"Alt+Left goes back", {GDK_KEY_Alt_L, GDK_KEY_Left},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w] { return w.model().history().index() == 0 && !w.model().isBusy(); };
         }},
        {"Alt+Right goes forward", {GDK_KEY_Alt_L, GDK_KEY_Right},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             // From the first page, so that only the key can bring the second back.
             w.model().navigateHistory(-1);
             runMainLoopUntil([&w] { return w.model().history().index() == 0 && !w.model().isBusy(); });
             return [&w] { return w.model().history().index() == 1 && !w.model().isBusy(); };
         }},
        {"Ctrl+Alt+I toggles the source inspector", {GDK_KEY_Control_L, GDK_KEY_Alt_L, GDK_KEY_i},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w, before = w.model().inspector()] { return w.model().inspector() != before; };
         }},
        {"Ctrl+D toggles the bookmark", {GDK_KEY_Control_L, GDK_KEY_d},
         [](MainWindow&, BookmarkStore& b, std::atomic<int>&) -> std::function<bool()> {
             return [&b, before = b.bookmarks().size()] { return b.bookmarks().size() != before; };
         }},
        {"Ctrl+R reloads", {GDK_KEY_Control_L, GDK_KEY_r},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>& count) -> std::function<bool()> {
             return [&w, &count, before = count.load()] { return count > before && !w.model().isBusy(); };
         }},
        {"Ctrl+. stops loading", {GDK_KEY_Control_L, GDK_KEY_period},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             w.model().load(std::string(kSlow));
             return [&w] { return !w.model().isBusy(); };
         }},
        {"Ctrl+F shows the find bar", {GDK_KEY_Control_L, GDK_KEY_f},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w, before = w.model().findFocusToken()] {
                 return w.model().finding() && w.model().findFocusToken() != before && hasFocusIn(w,
                         w.findBar().field());
             };
         }},
        {"Ctrl+L moves the focus to the address", {GDK_KEY_Control_L, GDK_KEY_l},
         [](MainWindow& w, BookmarkStore&, std::atomic<int>&) -> std::function<bool()> {
             return [&w, before = w.model().addressFocusToken()] {
                 return w.model().addressFocusToken() != before && hasFocusIn(w, w.toolbar().addressBar().field());
             };
         }},
    };
    return table;
}

class ReaderMenuBarShortcutTest : public ReaderMenuBarTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReaderMenuBarShortcutTest, ShortcutsReachTheFocusedWindowsCommandsFromTheTextField) {
    const std::string field = GetParam();
    auto& window = openMainWindow();
    window.model().setJavaScriptEnabled(false);  // no capture: this is about keys, not WebKit
    bringToFront(window);
    ASSERT_EQ(menuBar->focusedWindow(), &window);
    visit(window, kFirst);
    visit(window, kSecond);

    for (const auto& shortcut : shortcuts()) {
        // Back at the second page for the steps through history.
        if (window.model().history().index() == 0) window.model().navigateHistory(1);
        ASSERT_TRUE(runMainLoopUntil([&] { return !window.model().isBusy(); }));
        // What the last shortcut put off to a later turn (the source inspector takes the focus as it opens) is
        // done before the focus is placed.
        ASSERT_TRUE(waitUntilSettled(window));
        Gtk::Entry& target = field == "address" ? window.toolbar().addressBar().field() : window.findBar().field();
        if (field == "find") window.model().showFind();
        else target.grab_focus();
        // The find field takes the focus on a later turn.
        ASSERT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, target); })) << shortcut.name;

        const auto acted = shortcut.arm(window, bookmarks, inspections);
        press(shortcut.keys);
        EXPECT_TRUE(runMainLoopUntil(acted)) << shortcut.name << " with the focus in the " << field << " field";
    }
    ASSERT_TRUE(waitUntilSettled(window));
    saveScreenshot(window, "main-window-menu-bar-sidebar-" + field);
}

INSTANTIATE_TEST_SUITE_P(Fields, ReaderMenuBarShortcutTest, ::testing::Values("address", "find"));

TEST_F(ReaderMenuBarTest, CommandsFollowTheWindowInFront) {
    auto& first = openMainWindow();
    auto& second = openMainWindow();
    for (auto* window : {&first, &second}) window->model().setJavaScriptEnabled(false);
    bringToFront(first);
    visit(first, kFirst);
    ASSERT_EQ(menuBar->focusedWindow(), &first);
    EXPECT_NE(findByTypeName(first, "GtkPopoverMenuBar"), nullptr) << "every main window shows the menu bar";
    const auto enabled = [&](const char* action) { return application->lookup_action(action)->get_enabled(); };
    EXPECT_TRUE(enabled("copy-markdown"));

    // The second window has no page: its page-bound commands are off, and a shortcut acts on it alone.
    bringToFront(second);
    ASSERT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == &second; }));
    EXPECT_FALSE(enabled("copy-markdown"));
    second.toolbar().addressBar().field().grab_focus();
    press({GDK_KEY_Control_L, GDK_KEY_f});
    EXPECT_TRUE(runMainLoopUntil([&] { return second.model().finding(); }));
    EXPECT_FALSE(first.model().finding());

    // Another kind of window in front: no main window is focused.
    other = std::make_unique<Gtk::Window>();
    other->set_default_size(300, 200);
    application->add_window(*other);
    bringToFront(*other);
    ASSERT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == nullptr; }));
    for (const char* action : {"copy-markdown", "back", "reload", "stop-loading", "toggle-bookmark",
                               "toggle-source-inspector"}) {
        EXPECT_FALSE(enabled(action)) << action;
    }
    for (const char* action : {"open-file", "find", "open-location", "pane-links", "about", "help"}) {
        EXPECT_TRUE(enabled(action)) << action;
    }
    second.model().setFinding(false);
    press({GDK_KEY_Control_L, GDK_KEY_f});
    press({GDK_KEY_Control_L, GDK_KEY_comma});
    EXPECT_FALSE(first.model().finding());
    EXPECT_FALSE(second.model().finding());
    EXPECT_EQ(opened, std::vector<std::string>{"settings"});

    // Closing the window in front leaves no main window focused, also before it is gone.
    bringToFront(first);
    ASSERT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == &first; }));
    first.close();
    EXPECT_EQ(menuBar->focusedWindow(), nullptr);
}

// A window command is one action of the window: the menu bar's item, the window's own button or switch, and the
// application's command that automation reaches over the session bus all name it, so they are enabled together and
// a state set through any of them shows in all.
TEST_F(ReaderMenuBarTest, EachWindowCommandIsOneActionBehindItsControlsAndItsMenuItem) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                       "<!doctype html><title>Garden</title><body><h1>Garden</h1></body>"));
    auto& window = openMainWindow([](const quiverbed::AbsoluteURL& url, std::stop_token) {
        return analysedSnapshot(simplePage(url), url);
    });
    window.model().setJavaScriptEnabled(false);
    bringToFront(window);
    const auto bar = menuBar->menu();
    auto switches = descendants<Gtk::Switch>(window.modeBar());
    ASSERT_EQ(switches.size(), 1u);
    Gtk::Switch& javaScript = *switches.front();
    const auto mode = [&](const char* label) -> Gtk::CheckButton& {
        for (auto* button : descendants<Gtk::CheckButton>(window.modeBar())) {
            if (button->get_label() == label) return *button;
        }
        throw std::runtime_error(std::string("no button ") + label);
    };
    Gtk::CheckButton& reading = mode("Barepage");
    Gtk::CheckButton& live = mode("Stylesheet on");

    struct Command {
        const char* title;  // in the menu bar, or none for a control no menu shows
        const char* action;
        Gtk::Widget* control;
    };
    const Command commands[] = {
        {"Back", "back", &window.toolbar().backButton()},
        {"Forward", "forward", &window.toolbar().forwardButton()},
        {"Toggle Bookmark", "toggle-bookmark", &window.toolbar().bookmarkButton()},
        {"Toggle Source Inspector", "toggle-source-inspector", &window.toolbar().inspectorButton()},
        {"Copy Markdown", "copy-markdown", nullptr},
        {nullptr, "javascript", &javaScript},
        {nullptr, "view-mode", &reading},
        {nullptr, "view-mode", &live},
    };
    // Each part shows the one action's enabled state.
    const auto agree = [&](bool enabled, const std::set<std::string>& actions) {
        for (const auto& command : commands) {
            if (!actions.contains(command.action)) continue;
            SCOPED_TRACE(command.action);
            if (command.title) {
                EXPECT_EQ(menuItemAction(bar, command.title), std::string("win.") + command.action);
            }
            EXPECT_EQ(window.get_action_enabled(command.action), enabled);
            EXPECT_EQ(application->lookup_action(command.action)->get_enabled(), enabled);
            if (command.control) {
                EXPECT_EQ(command.control->get_sensitive(), enabled);
            }
        }
    };
    agree(false, {"back", "forward", "toggle-bookmark", "toggle-source-inspector", "copy-markdown", "javascript",
                  "view-mode"});
    visit(window, server.url("/"));
    visit(window, server.url("/?second"));
    agree(true, {"back", "toggle-bookmark", "toggle-source-inspector", "copy-markdown", "javascript", "view-mode"});
    agree(false, {"forward"});

    // The state chosen from the menu bar moves the toolbar's toggle, and the toggle's moves the state.
    window.Gtk::Widget::activate_action("win.toggle-source-inspector");
    EXPECT_TRUE(window.model().inspector());
    EXPECT_TRUE(window.toolbar().inspectorButton().get_active());
    g_signal_emit_by_name(window.toolbar().inspectorButton().gobj(), "clicked");
    EXPECT_FALSE(window.model().inspector());
    EXPECT_FALSE(window.toolbar().inspectorButton().get_active());

    // The application's command, as automation runs it, moves the switch; the switch turned moves the model.
    application->activate_action("javascript");
    EXPECT_TRUE(window.model().javaScriptEnabled());
    EXPECT_TRUE(javaScript.get_active());
    javaScript.set_active(false);
    EXPECT_FALSE(window.model().javaScriptEnabled());
    bool scripts = true;
    window.get_action_state("javascript", scripts);
    EXPECT_FALSE(scripts);
    // A state asked for over the session bus goes through the model too.
    window.change_action_state("javascript", Glib::Variant<bool>::create(true));
    EXPECT_TRUE(window.model().javaScriptEnabled());
    EXPECT_TRUE(javaScript.get_active());

    // The two view buttons are the one choice.
    EXPECT_TRUE(reading.get_active());
    EXPECT_FALSE(live.get_active());
    application->activate_action("view-mode", Glib::Variant<Glib::ustring>::create("live"));
    EXPECT_EQ(window.model().browserMode(), BrowserMode::live);
    EXPECT_TRUE(live.get_active());
    EXPECT_FALSE(reading.get_active());
    agree(false, {"toggle-bookmark", "toggle-source-inspector", "copy-markdown"});
    reading.activate();
    EXPECT_EQ(window.model().browserMode(), BrowserMode::reader);
    EXPECT_TRUE(reading.get_active());
    EXPECT_FALSE(live.get_active());
}

// Keys typed right after a shortcut go where the shortcut put the focus, also when a report lands in between.
TEST_F(ReaderMenuBarTest, CtrlLThenTypingReplacesTheAddressWhileAReportIsApplied) {
    constexpr const char* kRedirecting = "https://example.com/redirecting";
    // Shared with the inspection, which may outlive the test's body when it fails.
    const auto redirected = std::make_shared<InspectionGate>();
    auto& window = openMainWindow([redirected](const quiverbed::AbsoluteURL& url, std::stop_token stop) {
        if (url == kRedirecting && !redirected->waitUntilOpen(stop)) throw std::runtime_error("stopped");
        // The page ends at another address, which the report brings to the address field.
        const std::string final = url == kRedirecting ? std::string(kSecond) : std::string(url);
        return analysedSnapshot(simplePage(final), final);
    });
    window.model().setJavaScriptEnabled(false);
    bringToFront(window);
    visit(window, kFirst);
    window.model().load(kRedirecting);
    ASSERT_TRUE(window.model().isBusy());

    pressKeys({GDK_KEY_Control_L, GDK_KEY_l});
    ASSERT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, window.toolbar().addressBar().field()); }));
    redirected->open();
    ASSERT_TRUE(runMainLoopUntil([&] { return window.model().address() == kSecond && !window.model().isBusy(); }));
    ASSERT_TRUE(waitUntilSettled(window)) << "the report was not drawn";
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_q}));
    EXPECT_EQ(window.toolbar().addressBar().field().get_text(), "q");
}

TEST_F(ReaderMenuBarTest, CtrlFDuringALoadTakesTheNextKeyToTheFindField) {
    auto& window = openMainWindow();
    window.model().setJavaScriptEnabled(false);
    bringToFront(window);
    visit(window, kFirst);
    window.model().load(kSlow);
    window.toolbar().addressBar().field().grab_focus();
    const auto address = window.toolbar().addressBar().field().get_text();
    // Both presses reach the window before it turns its main loop once more.
    pressKeys({GDK_KEY_Control_L, GDK_KEY_f});
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_z})) << "the keys reached no window";
    EXPECT_TRUE(hasFocusIn(window, window.findBar().field()));
    EXPECT_EQ(window.findBar().field().get_text(), "z");
    EXPECT_EQ(window.toolbar().addressBar().field().get_text(), address);
    window.model().stopLoading();
}

// The application adds a new window before it shows it, and drops a closed one while it hides.
TEST_F(ReaderMenuBarTest, ANewWindowTakesTheCommandsAndAClosedOneHandsThemOn) {
    auto& first = openMainWindow();
    EXPECT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == &first; }));
    auto& second = openMainWindow();
    EXPECT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == &second; }));
    second.close();
    EXPECT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == &first; }));
}

// The menu bar is a detour: leaving it, by Escape or by a command that opens a window, returns the focus to where
// it was before F10, so that a window opened from a menu hands it back there as it closes.
TEST_F(ReaderMenuBarTest, LeavingTheMenuBarReturnsTheFocusToWhereItWas) {
    struct Case {
        const char* name;
        std::vector<std::vector<unsigned>> keys;  // after F10
        const char* opens;
    };
    const Case cases[] = {
        {"Escape", {{GDK_KEY_Escape}}, nullptr},
        {"Escape twice", {{GDK_KEY_Escape}, {GDK_KEY_Escape}}, nullptr},
        {"Quiverleaf Help", {{GDK_KEY_Left}, {GDK_KEY_Return}}, "help"},
    };
    auto& window = openMainWindow();
    bringToFront(window);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        opened.clear();
        window.toolbar().addressBar().field().grab_focus();
        press({GDK_KEY_F10});
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto* bar = findByTypeName(window, "GtkPopoverMenuBar");
            return bar && hasFocusIn(window, *bar);
        })) << "F10 left the focus outside the menu bar";
        for (const auto& keys : testCase.keys) press(keys);
        if (testCase.opens) {
            EXPECT_TRUE(runMainLoopUntil([&] { return !opened.empty(); })) << "nothing opened";
            EXPECT_EQ(opened, std::vector<std::string>{testCase.opens});
        }
        EXPECT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, window.toolbar().addressBar().field()); }))
            << "the focus is on " << (window.get_focus() ? G_OBJECT_TYPE_NAME(window.get_focus()->gobj()) : "nothing");
    }
}

// A dialog opened from a menu (a file chooser) has the reader's attention: the focus goes back where it was once the
// dialog has closed, not under it, where a screen reader would hear it move in the window behind after the dialog.
TEST_F(ReaderMenuBarTest, TheFocusLeftForAMenusDialogReturnsOnceTheDialogCloses) {
    auto& window = openMainWindow();
    bringToFront(window);
    window.toolbar().addressBar().field().grab_focus();
    press({GDK_KEY_F10});
    ASSERT_TRUE(runMainLoopUntil([&] {
        auto* bar = findByTypeName(window, "GtkPopoverMenuBar");
        return bar && hasFocusIn(window, *bar);
    })) << "F10 left the focus outside the menu bar";
    // File, then Open HTML File…
    press({GDK_KEY_Down});
    press({GDK_KEY_Return});
    Gtk::FileChooserDialog* chooser = nullptr;
    ASSERT_TRUE(runMainLoopUntil([&] {
        for (auto* shown : Gtk::Window::list_toplevels()) {
            if (auto* found = dynamic_cast<Gtk::FileChooserDialog*>(shown); found && found->get_visible()) chooser = found;
        }
        return chooser != nullptr;
    })) << "no file chooser opened";
    ASSERT_TRUE(waitUntilSettled(*chooser));
    EXPECT_FALSE(hasFocusIn(window, window.toolbar().addressBar().field())) << "the focus went back under the dialog";

    chooser->response(Gtk::ResponseType::CANCEL);
    if (!runMainLoopUntil([&] { return window.is_active(); }, 2s)) focusWindowSurface(window.gobj());
    EXPECT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, window.toolbar().addressBar().field()); }))
        << "the focus is on " << (window.get_focus() ? G_OBJECT_TYPE_NAME(window.get_focus()->gobj()) : "nothing");
}

TEST_F(ReaderMenuBarTest, CtrlQQuitsWhileSettingsIsInFront) {
    openMainWindow();
    MemorySettingsStore store;
    AppLanguageSettings language(store, LocalizationBundle{"/nonexistent/quiverleaf-locale"});
    SettingsWindow settingsWindow(language, store,
                                  std::make_unique<PageSpeedKeyField>([](auto) {}, [](std::string, auto) {}), [] {});
    application->add_window(settingsWindow);
    bringToFront(settingsWindow);
    ASSERT_TRUE(runMainLoopUntil([&] { return menuBar->focusedWindow() == nullptr; }));
    press({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(runMainLoopUntil([&] { return quits > 0; })) << "Ctrl+Q did not quit";
    EXPECT_EQ(quits, 1);
    settingsWindow.close();
    application->remove_window(settingsWindow);
}

TEST_F(ReaderMenuBarTest, ShortcutReachesTheCommandsFromTheLiveWebView) {
    LocalHTTPServer server;
    server.route("/", Script::response(200, {"Content-Type: text/html; charset=utf-8"},
                                       "<!doctype html><title>Live</title><body><h1>Live page</h1></body>"));
    auto& window = openMainWindow([](const quiverbed::AbsoluteURL& url, std::stop_token) {
        return analysedSnapshot(simplePage(url), url);
    });
    window.model().setJavaScriptEnabled(false);
    bringToFront(window);
    visit(window, server.url("/"));
    window.model().setBrowserMode(BrowserMode::live);
    ASSERT_TRUE(runMainLoopUntil([&] { return window.mainArea().shownContent() == "live" &&
            !window.model().isBusy(); }, 60s))
        << window.errorBanner().text().get_text();
    auto* webView = findByTypeName(window, "WebKitWebView");
    ASSERT_NE(webView, nullptr);
    webView->grab_focus();
    ASSERT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, *webView); }));

    press({GDK_KEY_Control_L, GDK_KEY_l});
    EXPECT_TRUE(runMainLoopUntil([&] { return hasFocusIn(window, window.toolbar().addressBar().field()); }));
}

}  // namespace ReaderMenuBarTests
} // namespace quiverleaf::testing
