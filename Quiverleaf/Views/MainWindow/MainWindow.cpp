// A main window put together: its parts built and laid out, its commands, and what closing it stops.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

#include <variant>

#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/windowgroup.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Report/FindResults.h"
#include "Quiverleaf/Views/MainWindow/ReaderModeBarLayout.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"

namespace quiverleaf {
namespace {

using MainWindowSupport::tr;

void setIcon(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_icon_name(icon);
    button.set_tooltip_text(tooltip);
}

// The address bar takes the width the toolbar leaves it, between these.
constexpr int kAddressBarMinimumWidth = 240;
constexpr int kAddressBarMaximumWidth = 640;

} // namespace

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

    buildToolbar();
    buildModeControls();
    buildBanners();
    buildMainArea();
    buildStatusLine();
    addActions();

    content_.add_css_class("background");
    content_.append(modeBar_);
    content_.append(progress_);
    content_.append(errorBanner_);
    content_.append(findBar_);
    content_.append(mainStack_);
    content_.append(statusLine_);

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
    updateAddress();
    updateToolbar();
    updateModeControls();
    updateProgress();
    updateErrorBanner();
    updateFindBar();
    updateMainArea();
    updateStatusLine();
    addRegionKeys();
    menuBarFocus_ = std::make_unique<MenuBarFocus>(*this);
    // A new window is for typing an address.
    Accessibility::focusWhenShown(*this, address_);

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
    deferredFocus_.disconnect();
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

void MainWindow::buildToolbar() {
    auto* header = Gtk::make_managed<Gtk::HeaderBar>();
    setIcon(back_, "go-previous-symbolic", tr("Back (Ctrl+[)"));
    setIcon(forward_, "go-next-symbolic", tr("Forward (Ctrl+])"));
    Accessibility::setName(back_, tr("Back"));
    Accessibility::setName(forward_, tr("Forward"));
    back_.set_action_name("win.back");
    forward_.set_action_name("win.forward");
    auto* history = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    history->add_css_class("linked");
    history->append(back_);
    history->append(forward_);
    header->pack_start(*history);

    // The address bar: globe, field, inspect or stop.
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* globe = Gtk::make_managed<Gtk::Image>();
    globe->set_from_icon_name("web-browser-symbolic");
    globe->add_css_class("dim-label");
    Accessibility::makeDecorative(*globe);
    address_.set_hexpand(true);
    address_.set_placeholder_text(tr("Enter a website URL"));
    Accessibility::setName(address_, tr("Website URL"));
    address_.set_input_purpose(Gtk::InputPurpose::URL);
    // Ctrl+. is Stop: with nothing to stop it would open the emoji chooser, which keeps every key until Escape.
    address_.set_input_hints(Gtk::InputHints::NO_EMOJI);
    address_.signal_changed().connect([this] {
        // The model's own address put in the field is no edit.
        if (address_.get_text().raw() == model_->address()) return;
        addressSelectedByShortcut_ = false;
        model_->setAddress(address_.get_text());
    });
    address_.signal_activate().connect([this] { model_->load(); });
    auto addressFocus = Gtk::EventControllerFocus::create();
    addressFocus->signal_leave().connect([this] {
        addressSelectedByShortcut_ = false;
        updateAddress();
    });
    address_.add_controller(addressFocus);
    auto addressKeys = Gtk::EventControllerKey::create();
    addressKeys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            // Escape gives up what was typed; with nothing typed it is left to the window.
            if (key != GDK_KEY_Escape || !model_->addressEdited()) return false;
            model_->abandonAddressEdit();
            address_.select_region(0, -1);
            return true;
        },
        false);
    address_.add_controller(addressKeys);
    inspect_.set_has_frame(false);
    inspect_.signal_clicked().connect([this] {
        if (model_->isBusy()) model_->stopLoading();
        else model_->load();
    });
    bar->append(*globe);
    bar->append(address_);
    bar->append(inspect_);
    bar->set_size_request(kAddressBarMinimumWidth, -1);
    bar->set_hexpand(true);
    auto* clamp = Gtk::make_managed<WidthClamp>(*bar, kAddressBarMaximumWidth);
    clamp->set_hexpand(true);
    header->set_title_widget(*clamp);

    setIcon(bookmark_, "non-starred-symbolic", tr("Toggle bookmark (Ctrl+D)"));
    Accessibility::setName(bookmark_, tr("Toggle bookmark"));
    bookmark_.set_action_name("win.toggle-bookmark");
    exportMenu_.set_icon_name("document-send-symbolic");
    exportMenu_.set_tooltip_text(tr("Copy or export report"));
    Accessibility::setName(exportMenu_, tr("Export"));
    inspector_.set_icon_name("view-dual-symbolic");
    inspector_.set_tooltip_text(tr("Source inspector (Ctrl+Alt+I)"));
    Accessibility::setName(inspector_, tr("Source inspector"));
    inspector_.set_action_name("win.toggle-source-inspector");
    header->pack_end(inspector_);
    header->pack_end(exportMenu_);
    header->pack_end(bookmark_);
    set_titlebar(*header);
    // The menu's first entry names what the shown report needs; it is built as the menu opens, not on every change.
    exportMenu_.set_create_popup_func([this] { rebuildExportMenu(); });
}

void MainWindow::buildModeControls() {
    auto* view = Gtk::make_managed<Gtk::Label>(tr("View"));
    readerMode_.set_label(tr("Barepage"));
    liveMode_.set_label(tr("Stylesheet on"));
    liveMode_.set_group(readerMode_);
    Accessibility::makeChoice(readerMode_);
    Accessibility::makeChoice(liveMode_);
    for (auto [button, mode] :
         {std::pair{&readerMode_, BrowserMode::reader}, std::pair{&liveMode_, BrowserMode::live}}) {
        button->set_action_name("win.view-mode");
        button->set_action_target_value(Glib::Variant<Glib::ustring>::create(std::string(rawValue(mode))));
    }
    auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    modes->add_css_class("linked");
    modes->append(readerMode_);
    modes->append(liveMode_);
    auto* modeGroup = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    modeGroup->append(*view);
    modeGroup->append(*modes);

    auto* scriptLabel = Gtk::make_managed<Gtk::Label>(tr("JavaScript"));
    auto* scripts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    scripts->set_tooltip_text(tr("Barepage captures a separate rendered document. Stylesheet on displays the website "
                                 "with its styling. JavaScript allows website scripts in either view. Turning this "
                                 "off reloads in a new temporary session."));
    javaScript_.set_valign(Gtk::Align::CENTER);
    Accessibility::setName(javaScript_, tr("JavaScript"));
    javaScript_.set_action_name("win.javascript");
    scripts->append(javaScript_);
    scripts->append(*scriptLabel);
    originalHTML_.set_label(tr("Original HTML"));
    originalHTML_.set_action_name("win.original-html");

    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    spacer->set_size_request(12, -1);
    lighthouse_.set_label(tr("Lighthouse"));
    lighthouse_.set_tooltip_text(tr("Run a separate Chrome audit through Google PageSpeed"));
    lighthouse_.set_action_name("win.lighthouse");

    auto* rest = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, ReaderModeBarLayout::kRowSpacing);
    rest->append(*scripts);
    rest->append(originalHTML_);
    rest->append(*spacer);
    rest->append(lighthouse_);
    auto* layout = Gtk::make_managed<ReaderModeBarLayout>(*modeGroup, *rest);
    layout->set_hexpand(true);
    modeBar_.append(*layout);
    modeBar_.add_css_class("quiverleaf-bar");
    modeBar_.add_css_class("quiverleaf-padded-bar");
}

void MainWindow::buildBanners() {
    auto* warning = Gtk::make_managed<Gtk::Image>();
    warning->set_from_icon_name("dialog-warning-symbolic");
    warning->add_css_class("warning");
    warning->set_valign(Gtk::Align::START);
    errorText_.set_selectable(true);
    errorText_.set_wrap(true);
    errorText_.set_xalign(0);
    errorText_.set_hexpand(true);
    auto* dismiss = Gtk::make_managed<Gtk::Button>();
    dismiss->set_icon_name("window-close-symbolic");
    dismiss->set_has_frame(false);
    dismiss->set_tooltip_text(tr("Dismiss error"));
    Accessibility::setName(*dismiss, tr("Dismiss error"));
    dismiss->set_valign(Gtk::Align::START);
    dismiss->signal_clicked().connect([this] {
        model_->setError(std::nullopt);
        browser_->clearError();
    });
    errorBanner_.append(*warning);
    errorBanner_.append(errorText_);
    errorBanner_.append(*dismiss);
    errorBanner_.add_css_class("quiverleaf-error-banner");

    auto* glass = Gtk::make_managed<Gtk::Image>();
    glass->set_from_icon_name("system-search-symbolic");
    glass->add_css_class("dim-label");
    Accessibility::makeDecorative(*glass);
    findField_.set_placeholder_text(tr("Filter report items"));
    Accessibility::setName(findField_, tr("Filter report items"));
    findField_.set_hexpand(true);
    findField_.set_input_hints(Gtk::InputHints::NO_EMOJI);
    findField_.signal_changed().connect([this] {
        // The model's own text put in the field is no edit.
        if (findField_.get_text().raw() != model_->search()) model_->setSearch(findField_.get_text());
    });
    // Enter and Down go to the first row the text keeps, as a reader who sees the rows would look there next.
    findField_.signal_activate().connect([this] {
        if (!report_->focusFirstFindResult())
            Accessibility::announce(findField_, FindResults::description(model_->search(), 0));
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if ((key == GDK_KEY_Down || key == GDK_KEY_KP_Down) && modifiers == Gdk::ModifierType{})
                return report_->focusFirstFindResult();
            if (key != GDK_KEY_Escape) return false;
            closeFind();
            // Back to the row the reader was on, once the bar that held the focus is gone.
            deferredFocus_.disconnect();
            deferredFocus_ = Glib::signal_idle().connect([this] {
                if (mainStack_.get_visible_child_name() == "report") report_->focusLastRow();
                else focusReport();
                return false;
            });
            return true;
        },
        false);
    findField_.add_controller(keys);
    auto* done = Gtk::make_managed<Gtk::Button>(tr("Done"));
    done->signal_clicked().connect([this] { closeFind(); });
    findBar_.append(*glass);
    findBar_.append(findField_);
    findBar_.append(*done);
    findBar_.add_css_class("quiverleaf-bar");
    findBar_.add_css_class("quiverleaf-padded-bar");
}

void MainWindow::buildMainArea() {
    // Start screen
    auto* start = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
    start->set_halign(Gtk::Align::CENTER);
    start->set_valign(Gtk::Align::CENTER);
    start->set_margin(32);
    auto* mark = makeApplicationMark(55);
    auto* title = ViewStyle::makeLabel(tr("See beneath your website."), {.size = 29, .weight = 600});
    title->set_halign(Gtk::Align::CENTER);
    auto* subtitle = ViewStyle::makeLabel(
        tr("See the headings, text, links, images and data that search engines, web crawlers and AI bots can read."),
        {.size = 16, .secondary = true});
    subtitle->set_justify(Gtk::Justification::CENTER);
    subtitle->set_halign(Gtk::Align::CENTER);
    subtitle->set_xalign(0.5);
    subtitle->set_max_width_chars(60);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    buttons->set_halign(Gtk::Align::CENTER);
    buttons->set_margin_top(8);
    auto* enter = Gtk::make_managed<Gtk::Button>(tr("Enter a URL"));
    enter->add_css_class("suggested-action");
    enter->set_action_name("win.open-location");
    auto* open = Gtk::make_managed<Gtk::Button>(tr("Open HTML File…"));
    open->set_action_name("win.open-file");
    buttons->append(*enter);
    buttons->append(*open);
    start->append(*mark);
    start->append(*title);
    start->append(*subtitle);
    start->append(*buttons);

    liveSlot_.set_hexpand(true);
    liveSlot_.set_vexpand(true);
    // The start screen scrolls in a short window rather than push the bars below it out of the window.
    auto* startScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    startScroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    startScroller->set_child(*start);
    // The titles name the pages to assistive technologies.
    mainStack_.add(*startScroller, "start", tr("Start"));
    // The report, and beside it after a divider the source inspector while the reader asks for it.
    report_ = std::make_unique<WebsiteReport>(model_, *scheduler_, *fileDialogs_, shared_.images, *preferences_);
    report_->set_hexpand(true);
    // The find field tells a screen reader how many rows the find text keeps.
    connections_.push_back(report_->signalEvaluated().connect([this] {
        Accessibility::setDescription(findField_,
                                      FindResults::description(model_->search(), report_->findResultCount()));
    }));
    // Escape in the report ends the find, as in its field; the reader stays on the row, now among all the rows.
    auto reportKeys = Gtk::EventControllerKey::create();
    reportKeys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || !model_->finding()) return false;
            closeFind();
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

void MainWindow::buildStatusLine() {
    for (auto* label : {&statusProvenance_, &statusJavaScript_, &statusTime_}) {
        ViewStyle::apply(*label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .secondary = true,
                                  .singleLine = true});
    }
    // Under a capture the provenance names what the original's server answered: it takes the line's width, and
    // a window too narrow for it still has it whole in the tooltip.
    statusProvenance_.set_max_width_chars(-1);
    statusProvenance_.set_hexpand(true);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    statusLine_.append(statusProvenance_);
    statusLine_.append(*spacer);
    statusLine_.append(statusJavaScript_);
    statusLine_.append(statusTime_);
    statusLine_.add_css_class("quiverleaf-bar");
    statusLine_.add_css_class("quiverleaf-status-line");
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
