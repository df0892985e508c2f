// The main window's main area: the window's bars above and below, and between them the start screen, the report
// with the source inspector beside it, or the live page, as the reader model says; under them, the hidden host of
// the capture's web view, which WebKit only runs animation frames in while it is mapped; and while the start screen
// waits, the warm-up behind it. The start screen is built
// with the area; the report, the live page and the capture host in later steps, or as soon as something needs them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Views/MainWindow/LaterSteps.h"
#include "Quiverleaf/Views/MainWindow/WindowColumn.h"

namespace quiverleaf {

class BrowserController;
class DeferredFocus;
class FileDialogs;
class ImageServices;
class LiveBrowserView;
class ReaderModel;
class ReaderPreferences;
class ReportWarmUp;
class Scheduler;
class SourceInspector;
class WebsiteReport;

class MainArea final : public WindowColumn {
public:
    struct Services {
        std::shared_ptr<ReaderModel> model;
        std::shared_ptr<Scheduler> scheduler;
        // Where the warm-up analyses its sample page.
        std::shared_ptr<BackgroundWorker> worker;
        BrowserController& browser;
        FileDialogs& fileDialogs;
        ImageServices& images;
        ReaderPreferences& preferences;
        // The window's one pending focus move, which the source inspector's opening and closing make.
        DeferredFocus& focus;
    };
    // What the window around the area hears of the report.
    struct Hooks {
        // The report counted the rows the find text keeps.
        std::function<void(std::size_t)> findResultsCounted;
        // Escape in the report while a find is open: ends the find.
        std::function<void()> endFind;
    };

    MainArea(Services services, Hooks hooks);
    ~MainArea() override;

    // Queues the parts not yet built as later steps of `steps`.
    void buildLater(LaterSteps& steps);

    // Follows the model: the page shown, where the web view lives, whether the source inspector shows.
    void update();
    void updateSourceInspector();
    // "start", "report" or "live".
    std::string shownContent() const { return shownPageName(); }

    // While the start screen shows, analyses a sample page and draws the report's texts off the screen, then runs
    // the web engine's set-up, a step at a time, so that the first page of the process does not pay these one-time
    // costs. Stops as soon as a page is shown.
    void warmUp();
    bool warmingUp() const;

    // Where the focus is, for F6: in the shown page, in the source inspector, or elsewhere.
    enum class Region { page, sourceInspector, outside };
    Region regionOf(const Gtk::Widget* focus);
    bool sourceInspectorShown() const;
    // Moves the focus into the shown page: the report's row in view, or the first control of another page;
    // false when none takes it.
    bool focusPage();
    void focusSourceInspector();

    // Built on first use when their step has not run yet.
    WebsiteReport& report();
    SourceInspector& sourceInspector();
    Gtk::Widget& captureHost();

private:
    void buildReport();
    void buildLivePage();
    void placeBrowserView();
    void stopWarmUp();

    Services services_;
    Hooks hooks_;
    // The start screen, in a group that names it.
    Gtk::Box startPage_{Gtk::Orientation::VERTICAL, 0};
    OnceStep reportStep_{[this] { buildReport(); }};
    OnceStep livePageStep_{[this] { buildLivePage(); }};

    // The report page, and beside it after a divider the source inspector while the reader asks for it.
    std::unique_ptr<WebsiteReport> report_;
    Gtk::Separator inspectorDivider_{Gtk::Orientation::VERTICAL};
    std::unique_ptr<SourceInspector> sourceInspector_;
    // The live page, and the capture's 1 x 1 host; the web view moves between them.
    Gtk::Box liveSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::ScrolledWindow captureHost_;
    std::unique_ptr<LiveBrowserView> liveView_;

    std::unique_ptr<ReportWarmUp> reportWarmUp_;
    // The web engine's set-up steps not yet run.
    std::unique_ptr<LaterSteps> servicesWarmUp_;
    std::vector<sigc::connection> connections_;
};

} // namespace quiverleaf
