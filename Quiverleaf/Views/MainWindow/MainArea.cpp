#include "Quiverleaf/Views/MainWindow/MainArea.h"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Platform/WebKitEngine.h"
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/MainWindow/DeferredFocus.h"
#include "Quiverleaf/Views/MainWindow/LiveBrowserView.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"
#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"
#include "Quiverleaf/Views/MainWindow/StartScreen.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"
#include "Quiverleaf/Views/SourceInspector/SourceInspector.h"

namespace quiverleaf {

using MainWindowSupport::setVisibleIfChanged;

namespace {

// A page is opaque, for the capture host beneath, and read as a group by its title.
void namePage(Gtk::Widget& page, const std::string& title) {
    page.add_css_class("background");
    Accessibility::makeGroup(page);
    Accessibility::setName(page, title);
}

} // namespace

MainArea::MainArea(Services services, Hooks hooks) : services_(std::move(services)), hooks_(std::move(hooks)) {
    set_hexpand(true);
    set_vexpand(true);
    // The pages are groups by their titles, so a screen reader names where the focus has come to.
    auto* start = Gtk::make_managed<StartScreen>();
    start->set_expand(true);
    startPage_.append(*start);
    namePage(startPage_, L10n::string("Start"));
    addPage(startPage_, "start");
    // The capture view must be mapped to run animation frames, yet no one may see it: a 1 x 1 window onto it lies
    // under the opaque pages.
    captureHost_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
    captureHost_.set_size_request(1, 1);
    captureHost_.set_can_target(false);
    captureHost_.set_can_focus(false);
    captureHost_.set_halign(Gtk::Align::START);
    captureHost_.set_valign(Gtk::Align::START);
}

MainArea::~MainArea() {
    stopWarmUp();
    for (auto& connection : connections_) connection.disconnect();
    if (liveView_) {
        if (liveView_->get_parent() == &liveSlot_) liveSlot_.remove(*liveView_);
        else if (liveView_->is_ancestor(captureHost_)) captureHost_.unset_child();
        liveView_.reset();
    }
    // The parts are members: taken out before they go, so that none is destroyed while still inside the area.
    while (auto* child = get_first_child()) child->unparent();
}

void MainArea::buildLater(LaterSteps& steps) {
    steps.add(livePageStep_);
    steps.add(reportStep_);
}

// --- Building --------------------------------------------------------------------------------------------------

void MainArea::buildReport() {
    report_ = std::make_unique<WebsiteReport>(services_.model, *services_.scheduler, services_.fileDialogs,
                                              services_.images, services_.preferences);
    report_->set_hexpand(true);
    // The find field tells a screen reader how many rows the find text keeps.
    connections_.push_back(
        report_->signalEvaluated().connect([this] { hooks_.findResultsCounted(report_->findResultCount()); }));
    // Escape in the report ends the find, as in its field; the reader stays on the row, now among all the rows.
    auto reportKeys = Gtk::EventControllerKey::create();
    reportKeys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || !services_.model->finding()) return false;
            hooks_.endFind();
            return true;
        },
        false);
    report_->add_controller(reportKeys);
    sourceInspector_ = std::make_unique<SourceInspector>(services_.model);
    sourceInspector_->set_size_request(SourceInspector::kWidth, -1);
    sourceInspector_->set_hexpand(false);
    namePage(*report_, L10n::string("Website report"));
    addPage(*report_, "report");
    addBeside("report", inspectorDivider_);
    addBeside("report", *sourceInspector_);
    updateSourceInspector();
}

void MainArea::buildLivePage() {
    liveSlot_.set_hexpand(true);
    liveSlot_.set_vexpand(true);
    namePage(liveSlot_, L10n::string("Website"));
    addPage(liveSlot_, "live");
    setBeneath(captureHost_);
    liveView_ = std::make_unique<LiveBrowserView>(services_.browser);
    placeBrowserView();
}

WebsiteReport& MainArea::report() {
    reportStep_.run();
    return *report_;
}

SourceInspector& MainArea::sourceInspector() {
    reportStep_.run();
    return *sourceInspector_;
}

Gtk::Widget& MainArea::captureHost() {
    livePageStep_.run();
    return captureHost_;
}

// --- Following the model ---------------------------------------------------------------------------------------

void MainArea::placeBrowserView() {
    // Live pages show in the main area; the capture's web view runs hidden in its 1 x 1 host (which wraps it in a
    // viewport, so the host is an ancestor rather than the parent).
    const bool live = services_.model->browserMode() == BrowserMode::live;
    const bool inSlot = liveView_->get_parent() == &liveSlot_;
    const bool inHost = liveView_->is_ancestor(captureHost_);
    if (live && !inSlot) {
        if (inHost) captureHost_.unset_child();
        liveView_->set_size_request(-1, -1);
        liveSlot_.append(*liveView_);
    } else if (!live && !inHost) {
        if (inSlot) liveSlot_.remove(*liveView_);
        liveView_->set_size_request(1280, 800);
        captureHost_.set_child(*liveView_);
    }
}

void MainArea::update() {
    const auto& model = *services_.model;
    const bool live = model.browserMode() == BrowserMode::live;
    // Until a web view or a page comes, the start screen needs neither the live page nor the report.
    if (live || services_.browser.webView()) livePageStep_.run();
    if (livePageStep_.done()) placeBrowserView();
    std::string page = "start";
    if (live) {
        if (services_.browser.webView()) page = "live";
    } else if (model.snapshot()) {
        page = "report";
        reportStep_.run();
    }
    showPage(page);
    // The reader's own page pays what is left; the warm-up would only compete with it.
    if (page != "start") stopWarmUp();
}

bool MainArea::sourceInspectorShown() const { return sourceInspector_ && sourceInspector_->get_visible(); }

void MainArea::updateSourceInspector() {
    // Before the report is built there is no snapshot to inspect; building it shows the inspector when asked.
    if (!reportStep_.done()) return;
    const auto& model = *services_.model;
    const bool shown = model.browserMode() == BrowserMode::reader && model.inspector() && model.snapshot() != nullptr;
    const bool wasShown = sourceInspector_->get_visible();
    auto* window = get_root();
    auto* focus = window ? window->get_focus() : nullptr;
    const bool focusInside = focus && focus->is_ancestor(*sourceInspector_);
    setVisibleIfChanged(inspectorDivider_, shown);
    setVisibleIfChanged(*sourceInspector_, shown);
    if (shown == wasShown) return;
    // The inspector that opens takes the focus, so the reader finds it; one that closes hands it back to the row of
    // the report the reader was on rather than to whatever GTK finds next. Once laid out, on the next turn.
    if (!shown && !focusInside) return;
    services_.focus.later([this, shown] {
        if (shown) focusSourceInspector();
        else if (shownContent() == "report") report_->focusLastRow();
        else focusPage();
    });
}

// --- Focus -----------------------------------------------------------------------------------------------------

MainArea::Region MainArea::regionOf(const Gtk::Widget* focus) {
    if (!focus) return Region::outside;
    if (sourceInspector_ && focus->is_ancestor(*sourceInspector_)) return Region::sourceInspector;
    if (inPage(*focus)) return Region::page;
    return Region::outside;
}

void MainArea::focusSourceInspector() { sourceInspector().child_focus(Gtk::DirectionType::TAB_FORWARD); }

bool MainArea::focusPage() {
    if (shownContent() == "report") {
        report_->focusInView();
        return true;
    }
    auto* child = shownPage();
    return child && child->child_focus(Gtk::DirectionType::TAB_FORWARD);
}

// --- Warm-up ---------------------------------------------------------------------------------------------------

void MainArea::warmUp() {
    if (reportWarmUp_ || shownContent() != "start") return;
    reportWarmUp_ = std::make_unique<ReportWarmUp>(
        *this, ReportWarmUp::Services{services_.scheduler, services_.worker, services_.preferences}, [this] {
            reportWarmUp_.reset();
            // The web engine's own set-up next, a step at a time, unless a page came first.
            servicesWarmUp_ = std::make_unique<LaterSteps>();
            for (auto& step : WebKitEngine::warmUpSteps()) servicesWarmUp_->add(std::move(step));
            servicesWarmUp_->start(Glib::PRIORITY_LOW);
        });
}

bool MainArea::warmingUp() const { return reportWarmUp_ || (servicesWarmUp_ && servicesWarmUp_->pending()); }

void MainArea::stopWarmUp() {
    reportWarmUp_.reset();
    servicesWarmUp_.reset();
}

} // namespace quiverleaf
