// A main window: the toolbar, the mode controls, the progress bar, the error banner, the find bar, the main area
// (start screen, report or live page) and the status line, all drawn from the window's own reader model. The
// hidden capture view lives inside the window too, because WebKit only runs animation frames in a mapped view.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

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
#include "Quiverleaf/Views/MainWindow/LiveBrowserView.h"
#include "Quiverleaf/Views/MainWindow/LoadingBar.h"
#include "Quiverleaf/Views/MainWindow/ReaderSidebar.h"
#include "Quiverleaf/Views/MainWindow/ReaderWindowCommands.h"
#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"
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
    // Once the start screen is drawn and the loop is idle, analyses a sample page and draws the report's texts off
    // the screen, so that the first page of the process does not pay the one-time costs. Nothing happens once a
    // page is shown.
    void warmUpReport();
    bool warmingUp() const { return warmUp_ != nullptr || !servicesWarmUp_.empty(); }

    // The parts tests drive and look at.
    Gtk::Entry& addressField() { return address_; }
    Gtk::Entry& findField() { return findField_; }
    Gtk::Widget& errorBanner() { return errorBanner_; }
    Gtk::Label& errorText() { return errorText_; }
    Gtk::Widget& findBar() { return findBar_; }
    Gtk::Widget& statusLine() { return statusLine_; }
    Gtk::Label& statusProvenance() { return statusProvenance_; }
    WebsiteReport& report() { return *report_; }
    SourceInspector& sourceInspector() { return *sourceInspector_; }
    // "start", "report" or "live".
    std::string shownContent() const { return mainStack_.get_visible_child_name(); }
    Gtk::Button& backButton() { return back_; }
    Gtk::Button& forwardButton() { return forward_; }
    Gtk::Button& bookmarkButton() { return bookmark_; }
    Gtk::MenuButton& exportMenu() { return exportMenu_; }
    Gtk::ToggleButton& inspectorButton() { return inspector_; }
    Gtk::Button& inspectButton() { return inspect_; }
    Gtk::Widget& captureHost() { return captureHost_; }

    ReaderSidebar& sidebar() { return *sidebar_; }
    Gtk::Widget& modeBar() { return modeBar_; }

private:
    void buildToolbar();
    void buildModeControls();
    void buildBanners();
    void buildMainArea();
    void buildStatusLine();
    void addActions();
    void connectModel();

    void updateAddress();
    void updateToolbar();
    void updateModeControls();
    void updateProgress();
    void updateErrorBanner();
    void updateFindBar();
    void updateMainArea();
    void updateStatusLine();
    void updateSourceInspector();
    void updateFocus();
    void focusFindField();
    void placeBrowserView();
    void openLighthouse(const std::string& url);
    void closeFind();
    void addRegionKeys();
    void focusRegion(bool forward);
    void focusReport();
    void rebuildExportMenu();
    void startWarmUp();
    bool warmUpServices();
    void stopWarmUp();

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

    // Toolbar
    Gtk::Button back_, forward_, inspect_, bookmark_;
    Gtk::Entry address_;
    Gtk::MenuButton exportMenu_;
    Gtk::ToggleButton inspector_;
    // Mode controls
    Gtk::Box modeBar_{Gtk::Orientation::HORIZONTAL, 14};
    Gtk::ToggleButton readerMode_, liveMode_;
    Gtk::Switch javaScript_;
    Gtk::Button originalHTML_, lighthouse_;
    // Progress, banners
    LoadingBar progress_;
    sigc::connection deferredFocus_;
    std::unique_ptr<MenuBarFocus> menuBarFocus_;
    // Ctrl+L selected the whole address and nothing was typed since: a report's address waits until it is left.
    bool addressSelectedByShortcut_ = false;
    Gtk::Box errorBanner_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label errorText_;
    Gtk::Box findBar_{Gtk::Orientation::HORIZONTAL, 10};
    Gtk::Entry findField_;
    // Main area
    Gtk::Overlay root_;
    Gtk::ScrolledWindow captureHost_;
    std::unique_ptr<ReportWarmUp> warmUp_;
    sigc::connection warmUpAfterFrame_;
    // The web engine's set-up steps not yet run, one an idle step.
    std::vector<std::function<void()>> servicesWarmUp_;
    sigc::connection servicesWarmUpStep_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Stack mainStack_;
    Gtk::Box reportArea_{Gtk::Orientation::HORIZONTAL, 0};
    std::unique_ptr<WebsiteReport> report_;
    Gtk::Separator inspectorDivider_{Gtk::Orientation::VERTICAL};
    std::unique_ptr<SourceInspector> sourceInspector_;
    Gtk::Box liveSlot_{Gtk::Orientation::VERTICAL, 0};
    std::unique_ptr<LiveBrowserView> liveView_;
    // Status line
    Gtk::Box statusLine_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label statusProvenance_, statusJavaScript_, statusTime_;

    UUID addressFocus_;
    UUID findFocus_;
    std::vector<sigc::connection> connections_;
};

} // namespace quiverleaf
