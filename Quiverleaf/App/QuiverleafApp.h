// The desktop application: one process, any number of main windows, each with its own reader model, sharing the
// settings file, the bookmarks, the interface language and the worker threads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/application.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Views/MainWindow/LaterSteps.h"
#include "Quiverleaf/Views/Windows/SingleWindows.h"

namespace quiverleaf {

class MainWindows;
class ReaderMenuBar;
class KeyFileSettingsStore;
class MainWindow;
class SecretServicePageSpeedKeyStore;
namespace AccessibilityRegistration {
class Watch;
}

class QuiverleafApp final : public Gtk::Application {
public:
    static constexpr const char* kApplicationID = "org.quiverleaf.Quiverleaf";
    // The single windows the application opens by identifier; each is raised when already open.
    static constexpr const char* kPrivacyCreditsWindow = kPrivacyCreditsWindowID;
    static constexpr const char* kHelpWindow = kHelpWindowID;
    static constexpr const char* kAboutWindow = kAboutWindowID;
    static constexpr const char* kSettingsWindow = kSettingsWindowID;

    static Glib::RefPtr<QuiverleafApp> create();

    // Makes the window for an identifier above; asked again while it shows, the application raises it, and once
    // closed it makes it anew.
    using WindowFactory = std::function<std::unique_ptr<Gtk::Window>(QuiverleafApp&)>;
    void setWindowFactory(const std::string& identifier, WindowFactory factory);
    void openWindow(const std::string& identifier);

    // Opens a main window over a few turns of the main loop (see openingSteps_); `opened` runs once it is shown.
    void openMainWindow(std::function<void(MainWindow&)> opened = nullptr);

    BookmarkStore& bookmarks();
    AppLanguageSettings& language();

protected:
    QuiverleafApp();
    ~QuiverleafApp() override;
    void on_startup() override;
    void on_activate() override;
    void on_shutdown() override;

private:
    static void markFirstFrame(Gtk::Window& window);

    // The settings file, read when the application is made; it goes last, after everything that reads it.
    std::unique_ptr<KeyFileSettingsStore> settings_;
    std::unique_ptr<BookmarkStore> bookmarks_;
    std::unique_ptr<AppLanguageSettings> language_;
    // One pool of threads for every window, a lane for each kind of work; inspections, keyring calls and audits wait
    // on lanes of their own, never on the computing one, and each window's inspections on a lane of its own. The
    // workers go with the application, after every window: each lane's end waits for what it runs, and its jobs
    // reach the windows' schedulers only weakly.
    ApplicationWorkers workers_;
    // The keyring of every window and of the Settings window; its calls are cancelled when the application quits.
    std::shared_ptr<SecretServicePageSpeedKeyStore> pageSpeedKeys_;
    // The one image client and preparation queue of all windows, from start-up until the windows are gone.
    std::unique_ptr<ImageServices> images_;
    // Answers of the single windows' background work (the saved PageSpeed key) arrive through it.
    std::shared_ptr<Scheduler> scheduler_;
    SingleWindows singleWindows_;
    std::unique_ptr<MainWindows> mainWindows_;
    // The main windows being opened, each in turns of its own: the icon theme read, the window built, realized and
    // shown; none of them holds the loop long, and the first frame follows in a turn of its own.
    std::unique_ptr<LaterSteps> openingSteps_;
    // The application's icon among the theme's, the default of its windows: before the first window, in its opening.
    OnceStep applicationIcon_;
    // Whether a window has drawn the sample report that loads the report's fonts and shaders for the process.
    bool warmedUp_ = false;
    bool firstWindowAsked_ = false;
    std::unique_ptr<ReaderMenuBar> menuBar_;
    // Until a screen reader knows the program; its questions to the buses end with the application.
    std::unique_ptr<AccessibilityRegistration::Watch> registration_;
};

} // namespace quiverleaf
