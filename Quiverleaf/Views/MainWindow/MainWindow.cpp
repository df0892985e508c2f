// A main window put together: its parts built and laid out, its commands, and what closing it stops.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"

#include <variant>

#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/windowgroup.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {


MainWindow::MainWindow(Shared shared) : MainWindow(shared, WindowServices::forNewWindow(shared.worker)) {}

MainWindow::MainWindow(Shared shared, WindowServices desktop)
    : shared_(std::move(shared)),
      engine_(std::move(desktop.engine)),
      scheduler_(std::move(desktop.scheduler)),
      browser_(std::move(desktop.browser)),
      clipboard_(std::move(desktop.clipboard)),
      fileDialogs_(std::move(desktop.fileDialogs)),
      preferences_(std::make_unique<ReaderPreferences>(shared_.settings)) {
    fileDialogs_->setParent(*this);
    ReaderModel::Services services;
    services.browser = browser_;
    services.scheduler = scheduler_;
    services.worker = shared_.worker;
    services.clipboard = clipboard_;
    services.fileDialogs = fileDialogs_;
    services.inspect = shared_.inspect;
    services.inspectionWorker = shared_.inspectionWorker;
    model_ = ReaderModel::create(std::move(services));
    addressFocus_ = model_->addressFocusToken();
    findFocus_ = model_->findFocusToken();

    set_title(L10n::string("Quiverleaf"));
    set_default_size(1180, 780);
    set_size_request(820, 530);
    // The application's menu bar, where the application has one.
    set_show_menubar(true);

    toolbar_ = Gtk::make_managed<MainToolbar>(*model_, shared_.bookmarks);
    set_titlebar(*toolbar_);
    modeBar_ = std::make_unique<ModeBar>(*model_);
    errorBanner_ = std::make_unique<ErrorBanner>(*model_);
    findBar_ = std::make_unique<FindBar>(
        *model_, deferredFocus_,
        FindBar::Report{[this] { return mainArea_->report().focusFirstFindResult(); },
                        [this] {
                            if (mainArea_->shownContent() == "report") mainArea_->report().focusLastRow();
                            else focusReport();
                        }});
    mainArea_ = std::make_unique<MainArea>(
        MainArea::Services{model_, scheduler_, shared_.worker, *browser_, *fileDialogs_, shared_.images,
                           *preferences_, deferredFocus_},
        MainArea::Hooks{[this](std::size_t count) { findBar_->describeResults(count); },
                        [this] { findBar_->close(); }});
    statusLine_ = std::make_unique<StatusLine>(*model_);
    addActions();

    mainArea_->add_css_class("background");
    mainArea_->addAbove(*modeBar_);
    mainArea_->addAbove(progress_);
    mainArea_->addAbove(*errorBanner_);
    mainArea_->addAbove(*findBar_);
    mainArea_->addBelow(*statusLine_);

    // The sidebar column beside the detail column, 155 to 250 wide, 185 at first.
    sidebar_ = std::make_unique<ReaderSidebar>(*model_, shared_.bookmarks, model_->viewportSelection());
    sidebar_->set_size_request(155, -1);
    split_.set_start_child(*sidebar_);
    split_.set_end_child(*mainArea_);
    split_.set_resize_start_child(false);
    split_.set_shrink_start_child(false);
    split_.set_shrink_end_child(false);
    split_.set_position(185);
    // The divider takes the focus with F8 and moves with the arrow keys.
    Accessibility::setName(split_, L10n::string("Sidebar divider"));
    split_.property_position().signal_changed().connect([this] {
        if (split_.get_position() > 250) split_.set_position(250);
    });
    set_child(split_);

    connectModel();
    toolbar_->addressBar().updateAddress();
    toolbar_->update();
    modeBar_->update();
    updateProgress();
    errorBanner_->update();
    findBar_->update();
    mainArea_->update();
    statusLine_->update();
    addRegionKeys();
    menuBarFocus_ = std::make_unique<MenuBarFocus>(*this);
    Accessibility::tellsAFocusMovedWhileBehind(*this);
    // A new window is for typing an address.
    Accessibility::focusWhenShown(*this, toolbar_->addressBar().field());

    // What the first frame does not show comes behind it.
    mainArea_->buildLater(laterSteps_);
    connections_.push_back(signal_realize().connect([this] { laterSteps_.startAfterFirstFrame(*this); }));

    // Closing the window stops its inspection, capture and live page; the other windows go on.
    signal_close_request().connect(
        [this] {
            model_->stopLoading();
            browser_->reset();
            return false;
        },
        false);
}

MainWindow::~MainWindow() {
    lighthouseSheet_.reset();
    commands_.reset();
    for (auto& connection : connections_) connection.disconnect();
    deferredFocus_.cancel();
    menuBarFocus_.reset();
    model_->stopLoading();
    browser_->reset();
    // The parts are members: take them apart top down, so none is destroyed while still inside another. First the
    // focus goes: a part taken out with the focus inside leaves the window naming it, which the divider then
    // cannot find among its own.
    unset_focus();
    gtk_paned_set_end_child(split_.gobj(), nullptr);
    mainArea_.reset();
    gtk_paned_set_start_child(split_.gobj(), nullptr);
    sidebar_.reset();
}

void MainWindow::warmUpReport() {
    laterSteps_.whenDone([this] { mainArea_->warmUp(); });
}

// --- Building --------------------------------------------------------------------------------------------------

// The window's commands, which its buttons, switches and menus name, and so does the menu bar.
void MainWindow::addActions() {
    ReaderCommandContext context;
    context.bookmarks = &shared_.bookmarks;
    context.openLighthouse = [this](const std::string& url) { openLighthouse(url); };
    commands_ = std::make_unique<ReaderWindowCommands>(model_.get(), std::move(context));
    commands_->addTo(*this);
}

void MainWindow::openLighthouse(const std::string& url) {
    // Each opening is a new sheet for the page.
    const auto& keyring = shared_.keyringWorker ? shared_.keyringWorker : shared_.worker;
    const auto& audits = shared_.auditWorker ? shared_.auditWorker : shared_.worker;
    LighthouseAuditModel::KeyLoader loadKey =
        shared_.pageSpeedKeys ? LighthouseAuditModel::savedKey(shared_.pageSpeedKeys, keyring, scheduler_)
                              : LighthouseAuditModel::KeyLoader([](auto done) { done(std::optional<std::string>()); });
    lighthouseSheet_ = std::make_unique<LighthouseView>(
        *this,
        std::make_unique<LighthouseAuditModel>(scheduler_, url, LighthouseAuditModel::clientAudit(audits), loadKey),
        *clipboard_, *fileDialogs_);
    // Modal within this window's group only: the other main windows stay usable.
    get_group()->add_window(*lighthouseSheet_);
    // A window of the application, which the application's shortcuts (Quit among them) reach.
    if (auto application = get_application()) application->add_window(*lighthouseSheet_);
    lighthouseSheet_->present();
}

} // namespace quiverleaf
