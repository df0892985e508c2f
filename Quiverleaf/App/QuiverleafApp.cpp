#include "Quiverleaf/App/QuiverleafApp.h"
#include "Quiverleaf/App/AllocatorPolicy.h"

#include <algorithm>
#include <thread>

#include <gdkmm/display.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include "QuiverbedCore/System/InstallationLayout.h"
#include "Quiverleaf/App/AccessibilityBus.h"
#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"
#include "Quiverleaf/Platform/AccessibilityRegistration.h"
#include "Quiverleaf/Platform/KeyFileSettingsStore.h"
#include "Quiverleaf/Platform/SecretServicePageSpeedKeyStore.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Platform/MainLoopHeartbeat.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Platform/SystemLanguages.h"
#include "Quiverleaf/Platform/WindowServices.h"
#include "Quiverleaf/Views/Windows/InformationWindows.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoleDefaults.h"
#include "Quiverleaf/Views/Foundation/PopupKeepsWindowActive.h"
#include "Quiverleaf/Views/Foundation/ToolkitBuiltParts.h"
#include "Quiverleaf/Views/Foundation/FocusRing.h"
#include "Quiverleaf/Views/Foundation/StyleSheet.h"
#include "Quiverleaf/Views/MainWindow/LaterSteps.h"
#include "Quiverleaf/Views/MainWindow/MainWindows.h"
#include "Quiverleaf/Views/MainWindow/ReaderMenuBar.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/Windows/SettingsWindow.h"

namespace quiverleaf {
namespace {

// How long the registry is watched for this program once its first window is shown; it takes a fifth of a second
// on a quiet machine.
constexpr std::chrono::milliseconds kRegistrationPatience{2000};
// How long the first window waits for the accessibility bus to be started before it asks on its own; its launcher
// starts in a few tens of milliseconds.
constexpr std::chrono::milliseconds kAccessibilityBusPatience{1000};

// The translations lie in share/quiverleaf/locale/<identifier>/LC_MESSAGES/quiverleaf.mo of the installation,
// a folder of the application's own, so that the system's other catalogs are not taken for its localizations.
LocalizationBundle applicationBundle() {
    using namespace quiverbed;
    const auto folder = InstallationLayout::find(InstallationLayout::dataFolder() / "quiverleaf" / "locale");
    return LocalizationBundle{folder.value_or(std::filesystem::path())};
}

} // namespace

QuiverleafApp::QuiverleafApp()
    : Gtk::Application(kApplicationID),
      settings_(std::make_unique<KeyFileSettingsStore>(KeyFileSettingsStore::defaultFile())),
      applicationIcon_([] { installApplicationIcon(bundledIconFolder()); }) {}

// The text lookup reads the interface language from the settings, which go with the application.
QuiverleafApp::~QuiverleafApp() { L10n::setEnvironment(std::nullopt); }

Glib::RefPtr<QuiverleafApp> QuiverleafApp::create() { return Glib::make_refptr_for_instance(new QuiverleafApp()); }

BookmarkStore& QuiverleafApp::bookmarks() {
    if (!bookmarks_) bookmarks_ = std::make_unique<BookmarkStore>(*settings_);
    return *bookmarks_;
}

AppLanguageSettings& QuiverleafApp::language() {
    if (!language_) language_ = std::make_unique<AppLanguageSettings>(*settings_, applicationBundle());
    return *language_;
}

void QuiverleafApp::on_startup() {
    Gtk::Application::on_startup();
    Accessibility::installRoleDefaults();
    Accessibility::watchToolkitBuiltParts();
    Accessibility::keepWindowsActiveWhileTheirPopupsHoldTheKeys();
    installTextLookup(*settings_, applicationBundle());
    installStyleSheet();
    FocusRing::keepWhileTyping();
    workers_ = ApplicationWorkers::make();
    pageSpeedKeys_ = std::make_shared<SecretServicePageSpeedKeyStore>();
    images_ = std::make_unique<ImageServices>(workers_.pool);

    scheduler_ = std::make_shared<MainLoopScheduler>();
    // The allocator would keep most of what a window held for reuse that may never come.
    mainWindows_ = std::make_unique<MainWindows>(*this, *scheduler_, returnFreedMemory);
    openingSteps_ = std::make_unique<LaterSteps>();
    // The windows' first widget would wait for the accessibility bus to start; it starts meanwhile, and the
    // windows open once it has.
    AccessibilityBus::askForAddress(get_dbus_connection(), kAccessibilityBusPatience, [this] {
        if (openingSteps_) openingSteps_->start(Glib::PRIORITY_DEFAULT);
    });
    setWindowFactory(kHelpWindow, [](QuiverleafApp&) { return makeHelpWindow(); });
    setWindowFactory(kAboutWindow, [](QuiverleafApp&) { return makeAboutWindow(); });
    setWindowFactory(kPrivacyCreditsWindow, [](QuiverleafApp&) { return makePrivacyAndCreditsWindow(); });
    setWindowFactory(kSettingsWindow, [](QuiverleafApp& app) -> std::unique_ptr<Gtk::Window> {
        auto keyField = std::make_unique<PageSpeedKeyField>(app.pageSpeedKeys_, app.workers_.keyring, app.scheduler_);
        return std::make_unique<SettingsWindow>(app.language(), *app.settings_, std::move(keyField),
                                                [&app] { app.openWindow(kPrivacyCreditsWindow); });
    });

    menuBar_ = std::make_unique<ReaderMenuBar>(
        *this,
        ReaderMenuBar::Hooks{[this](const std::string& identifier) { openWindow(identifier); },
                             [this] { openMainWindow(); },
                             [this] {
                                 for (auto* window : get_windows()) window->close();
                                 quit();
                             },
                             [this] {
                                 if (auto* window = get_active_window()) window->close();
                             }});
}

void QuiverleafApp::on_activate() {
    if (firstWindowAsked_) {
        openMainWindow();
        return;
    }
    firstWindowAsked_ = true;
    openMainWindow([this](MainWindow& window) {
        markFirstFrame(window);
        // A window activated before the screen reader could tell it was this program's came unheard: it tells its
        // focus again. One activated later is heard as it comes.
        registration_ = std::make_unique<AccessibilityRegistration::Watch>(
            [this, &window] {
                const auto windows = get_windows();
                if (std::find(windows.begin(), windows.end(), &window) == windows.end()) return;
                if (window.is_active()) Accessibility::tellFocusAgain(window);
            },
            kRegistrationPatience);
    });
}

// The menu bar and the windows go while the application is still whole: taking them apart removes actions from
// it and windows from its list, which its finalization would no longer survive.
void QuiverleafApp::on_shutdown() {
    openingSteps_.reset();
    menuBar_.reset();
    mainWindows_.reset();
    singleWindows_.clear();
    // A keyring prompt left open would hold the keyring worker, which the application's end joins.
    if (pageSpeedKeys_) pageSpeedKeys_->cancelCalls();
    // No view is left to wait on an image: the client stops its downloads and the threads join.
    images_.reset();
    Gtk::Application::on_shutdown();
}

// For the gap report: when the user first sees a drawn window.
void QuiverleafApp::markFirstFrame(Gtk::Window& window) {
    auto clock = window.get_frame_clock();
    if (!clock) return;
    auto painted = std::make_shared<sigc::connection>();
    // After the window's own handler, which draws it.
    *painted = clock->signal_paint().connect(
        [painted] {
            MainLoopHeartbeat::mark("first-frame");
            painted->disconnect();
        },
        true);
}

void QuiverleafApp::openMainWindow(std::function<void(MainWindow&)> opened) {
    // Until the window shows, nothing else keeps the application running.
    hold();
    auto window = std::make_shared<MainWindow*>(nullptr);
    // The icon theme with the application's own icons, read once for the process, on the first lookup.
    openingSteps_->add([this] {
        applicationIcon_.run();
        if (const auto display = Gdk::Display::get_default())
            Gtk::IconTheme::get_for_display(display)->has_icon(kApplicationID);
    });
    // Each window its own web engine, scheduler, browser, clipboard and dialogs; the rest is shared.
    openingSteps_->add([this, window] {
        *window = &mainWindows_->open(MainWindow::Shared{bookmarks(), *settings_, *images_, workers_.compute,
                                                         pageSpeedKeys_, {}, workers_.windowInspections(),
                                                         workers_.keyring, workers_.audits},
                                      WindowServices::forNewWindow(workers_.analysis));
    });
    openingSteps_->add([window] { gtk_widget_realize(GTK_WIDGET((*window)->gobj())); });
    openingSteps_->add([this, window, opened = std::move(opened)] {
        auto& shown = **window;
        shown.present();
        // Fonts, glyphs and shaders stay loaded for the whole process: the first window's warm-up serves them all.
        if (!warmedUp_) {
            warmedUp_ = true;
            shown.warmUpReport();
        }
        if (opened) opened(shown);
        release();
    });
}

void QuiverleafApp::setWindowFactory(const std::string& identifier, WindowFactory factory) {
    singleWindows_.setFactory(identifier, factory ? SingleWindows::Factory([this, factory] { return factory(*this); })
                                                  : SingleWindows::Factory());
}

void QuiverleafApp::openWindow(const std::string& identifier) {
    auto* window = singleWindows_.toShow(identifier);
    if (!window) return;  // not provided in this build
    // A window joins the application to take its shortcuts and keep it running.
    if (!window->get_application()) add_window(*window);
    window->present();
}

} // namespace quiverleaf
