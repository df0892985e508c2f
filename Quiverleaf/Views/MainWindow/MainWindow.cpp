// A main window put together: its parts built and laid out, its commands, and what closing it stops.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

#include <variant>

#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/windowgroup.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/MainWindow/StartScreen.h"

namespace quiverleaf {

using MainWindowSupport::tr;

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

    set_title(tr("Quiverleaf"));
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
        FindBar::Report{[this] { return report_->focusFirstFindResult(); },
                        [this] {
                            if (mainStack_.get_visible_child_name() == "report") report_->focusLastRow();
                            else focusReport();
                        }});
    buildMainArea();
    statusLine_ = std::make_unique<StatusLine>(*model_);
    addActions();

    content_.add_css_class("background");
    content_.append(*modeBar_);
    content_.append(progress_);
    content_.append(*errorBanner_);
    content_.append(*findBar_);
    content_.append(mainStack_);
    content_.append(*statusLine_);

    // The capture view must be mapped to run animation frames, yet no one may see it: a 1 x 1 window onto it
    // lies under the opaque content, which alone decides the window's size.
    captureHost_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
    captureHost_.set_size_request(1, 1);
    captureHost_.set_can_target(false);
    captureHost_.set_can_focus(false);
    captureHost_.set_halign(Gtk::Align::START);
    captureHost_.set_valign(Gtk::Align::START);
    root_.set_child(captureHost_);
    root_.add_overlay(content_);
    root_.set_measure_overlay(content_, true);

    // The sidebar column beside the detail column, 155 to 250 wide, 185 at first.
    sidebar_ = std::make_unique<ReaderSidebar>(*model_, shared_.bookmarks, model_->viewportSelection());
    sidebar_->set_size_request(155, -1);
    split_.set_start_child(*sidebar_);
    split_.set_end_child(root_);
    split_.set_resize_start_child(false);
    split_.set_shrink_start_child(false);
    split_.set_shrink_end_child(false);
    split_.set_position(185);
    // The divider takes the focus with F8 and moves with the arrow keys.
    Accessibility::setName(split_, tr("Sidebar divider"));
    split_.property_position().signal_changed().connect([this] {
        if (split_.get_position() > 250) split_.set_position(250);
    });
    set_child(split_);

    liveView_ = std::make_unique<LiveBrowserView>(*browser_);
    connectModel();
    toolbar_->addressBar().updateAddress();
    toolbar_->update();
    modeBar_->update();
    updateProgress();
    errorBanner_->update();
    findBar_->update();
    updateMainArea();
    statusLine_->update();
    addRegionKeys();
    menuBarFocus_ = std::make_unique<MenuBarFocus>(*this);
    // A new window is for typing an address.
    Accessibility::focusWhenShown(*this, addressField());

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
    warmUpAfterFrame_.disconnect();
    servicesWarmUpStep_.disconnect();
    warmUp_.reset();
    lighthouseSheet_.reset();
    commands_.reset();
    for (auto& connection : connections_) connection.disconnect();
    deferredFocus_.cancel();
    menuBarFocus_.reset();
    model_->stopLoading();
    browser_->reset();
    if (liveView_->get_parent() == &liveSlot_) liveSlot_.remove(*liveView_);
    else if (liveView_->is_ancestor(captureHost_)) captureHost_.unset_child();
    liveView_.reset();
    // The parts are members: take them apart top down, so none is destroyed while still inside another. First the
    // focus goes: a part taken out with the focus inside leaves the window naming it, which the divider then
    // cannot find among its own.
    unset_focus();
    while (auto* child = content_.get_first_child()) content_.remove(*child);
    root_.remove_overlay(content_);
    root_.unset_child();
    gtk_paned_set_start_child(split_.gobj(), nullptr);
    gtk_paned_set_end_child(split_.gobj(), nullptr);
    sidebar_.reset();
}

// --- Building --------------------------------------------------------------------------------------------------

void MainWindow::buildMainArea() {
    liveSlot_.set_hexpand(true);
    liveSlot_.set_vexpand(true);
    // The titles name the pages to assistive technologies.
    mainStack_.add(*Gtk::make_managed<StartScreen>(), "start", tr("Start"));
    // The report, and beside it after a divider the source inspector while the reader asks for it.
    report_ = std::make_unique<WebsiteReport>(model_, *scheduler_, *fileDialogs_, shared_.images, *preferences_);
    report_->set_hexpand(true);
    // The find field tells a screen reader how many rows the find text keeps.
    connections_.push_back(
        report_->signalEvaluated().connect([this] { findBar_->describeResults(report_->findResultCount()); }));
    // Escape in the report ends the find, as in its field; the reader stays on the row, now among all the rows.
    auto reportKeys = Gtk::EventControllerKey::create();
    reportKeys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || !model_->finding()) return false;
            findBar_->close();
            return true;
        },
        false);
    report_->add_controller(reportKeys);
    sourceInspector_ = std::make_unique<SourceInspector>(model_);
    sourceInspector_->set_size_request(SourceInspector::kWidth, -1);
    sourceInspector_->set_hexpand(false);
    reportArea_.append(*report_);
    reportArea_.append(inspectorDivider_);
    reportArea_.append(*sourceInspector_);
    updateSourceInspector();
    mainStack_.add(reportArea_, "report", tr("Website report"));
    mainStack_.add(liveSlot_, "live", tr("Website"));
    Accessibility::nameStackPages(mainStack_);
    mainStack_.set_hexpand(true);
    mainStack_.set_vexpand(true);
}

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
