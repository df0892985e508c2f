// A main window: the toolbar, the mode controls, the progress bar, the error banner, the find bar, the main area
// (start screen, report or live page, and the hidden capture view) and the status line, all drawn from the window's
// own reader model. What its first frame does not show is built in later steps behind it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/paned.h>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Model/Foundation/SettingsStore.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Platform/WindowServices.h"
#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyStore.h"
#include "Quiverleaf/Views/Foundation/MenuBarFocus.h"
#include "Quiverleaf/Views/Lighthouse/LighthouseView.h"
#include "Quiverleaf/Views/MainWindow/DeferredFocus.h"
#include "Quiverleaf/Views/MainWindow/ErrorBanner.h"
#include "Quiverleaf/Views/MainWindow/FindBar.h"
#include "Quiverleaf/Views/MainWindow/LaterSteps.h"
#include "Quiverleaf/Views/MainWindow/LoadingBar.h"
#include "Quiverleaf/Views/MainWindow/MainArea.h"
#include "Quiverleaf/Views/MainWindow/MainToolbar.h"
#include "Quiverleaf/Views/MainWindow/ModeBar.h"
#include "Quiverleaf/Views/MainWindow/ReaderSidebar.h"
#include "Quiverleaf/Views/MainWindow/StatusLine.h"
#include "Quiverleaf/Views/MainWindow/ReaderWindowCommands.h"
#include "Quiverleaf/Views/SourceInspector/SourceInspector.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace quiverleaf {

class BrowserController;

class MainWindow final : public Gtk::ApplicationWindow {
public:
    struct Shared {
        BookmarkStore& bookmarks;
        // Where the reader's text size and markup-label preferences are kept.
        SettingsStore& settings;
        // What the report's thumbnails and image windows load through, one set for all windows.
        ImageServices& images;
        std::shared_ptr<BackgroundWorker> worker;
        // Where the Lighthouse sheet reads the PageSpeed key; without one the audit runs without a key.
        std::shared_ptr<const PageSpeedKeyStore> pageSpeedKeys;
        // Replaces the core's inspector, for tests.
        ReaderModel::Inspection inspect;
        // Where inspections wait on the network; the worker above when empty.
        std::shared_ptr<BackgroundWorker> inspectionWorker = nullptr;
        // Where keyring calls and Lighthouse audits wait; the worker above when empty.
        std::shared_ptr<BackgroundWorker> keyringWorker = nullptr;
        std::shared_ptr<BackgroundWorker> auditWorker = nullptr;
    };

    // The window uses the services it is given and becomes their file dialogs' parent.
    MainWindow(Shared shared, WindowServices desktop);
    // With services of its own, for tests.
    explicit MainWindow(Shared shared);
    ~MainWindow() override;

    ReaderModel& model() { return *model_; }
    // The window's commands, its actions ("win.back").
    ReaderWindowCommands& commands() { return *commands_; }
    // Once the window's later parts are built and the start screen still waits, warms up behind it (see
    // MainArea::warmUp), so that the first page of the process does not pay the one-time costs.
    void warmUpReport();

    // The window's regions, which tests drive and look at through their own parts.
    MainToolbar& toolbar() { return *toolbar_; }
    ModeBar& modeBar() { return *modeBar_; }
    ErrorBanner& errorBanner() { return *errorBanner_; }
    FindBar& findBar() { return *findBar_; }
    MainArea& mainArea() { return *mainArea_; }
    StatusLine& statusLine() { return *statusLine_; }
    ReaderSidebar& sidebar() { return *sidebar_; }

private:
    void addActions();
    void connectModel();

    void updateProgress();
    void updateFocus();
    void openLighthouse(const std::string& url);
    void addRegionKeys();
    void focusRegion(bool forward);
    void focusReport();

    Shared shared_;
    std::shared_ptr<WebKitEngine> engine_;
    std::shared_ptr<MainLoopScheduler> scheduler_;
    std::shared_ptr<BrowserController> browser_;
    std::shared_ptr<GtkClipboard> clipboard_;
    std::shared_ptr<GtkFileDialogs> fileDialogs_;
    std::unique_ptr<ReaderPreferences> preferences_;
    std::shared_ptr<ReaderModel> model_;
    std::unique_ptr<LighthouseView> lighthouseSheet_;
    std::unique_ptr<ReaderWindowCommands> commands_;
    // The sidebar column beside the detail column
    Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
    std::unique_ptr<ReaderSidebar> sidebar_;

    // The regions from the top, each with its widgets
    MainToolbar* toolbar_ = nullptr;  // the window's title bar, which owns it
    std::unique_ptr<ModeBar> modeBar_;
    LoadingBar progress_;
    DeferredFocus deferredFocus_;
    std::unique_ptr<MenuBarFocus> menuBarFocus_;
    std::unique_ptr<ErrorBanner> errorBanner_;
    std::unique_ptr<FindBar> findBar_;
    // The bars above and below are laid out by the main area, one level above the report's rows.
    std::unique_ptr<MainArea> mainArea_;
    std::unique_ptr<StatusLine> statusLine_;
    // The parts the first frame does not need, built behind it.
    LaterSteps laterSteps_;

    UUID addressFocus_;
    UUID findFocus_;
    std::vector<sigc::connection> connections_;
};

} // namespace quiverleaf
