#include "Quiverleaf/Views/Lighthouse/LighthouseView.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/separator.h>

#include <exception>
#include <utility>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleCaptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {
namespace {

constexpr const char* kLighthouseTitle = "Lighthouse";
constexpr const char* kDone = "Done";
constexpr const char* kDisclosure =
    "Run a Chrome lab audit through Google PageSpeed. This sends the URL above to Google, including its path and "
    "query. Your Reader HTML, cookies and headers are not uploaded.";
constexpr const char* kDevice = "Device";
constexpr const char* kDesktop = "Desktop";
constexpr const char* kMobile = "Mobile";
constexpr const char* kRun = "Run Lighthouse";
constexpr const char* kCancel = "Cancel";
constexpr const char* kSetupLink = "PageSpeed API setup";
constexpr const char* kNote =
    "An optional PageSpeed API key can be saved in Settings if Google’s shared quota is unavailable. Lab results can "
    "vary between runs and do not measure actual visitors.";
constexpr const char* kWhatToInvestigate = "What to investigate";
// Below the sheet's own title.
constexpr int kResultsHeadingLevel = 2;
constexpr const char* kLabelledResult = "%@: %@";
constexpr const char* kAddressThenNotice = "%@. %@";
constexpr const char* kNoAudits =
    "No scored audit below 100 was returned. Manual and unscored checks still need review.";
constexpr const char* kCopyFixPrompt = "Copy Fix Prompt";
constexpr const char* kCopyReport = "Copy Report";
constexpr const char* kExportReport = "Export Report…";
constexpr const char* kExportFailed = "Could not save the Lighthouse report.";
constexpr const char* kExportFileName = "Quiverleaf-Lighthouse.md";
constexpr const char* kMarkdownFilter = "Markdown";

constexpr int kSheetWidth = 720;
constexpr int kSheetHeight = 620;
constexpr int kDevicePickerWidth = 240;

std::string text(const char* key) { return L10n::string(key); }

// A wrapping label that keeps its whole height and measures quickly.
void styleWrapping(Gtk::Label& label, std::initializer_list<const char*> classes) {
    auto attributes = ViewStyle::labelAttributes();
    label.set_attributes(attributes);
    label.set_wrap(true);
    label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label.set_width_chars(40);
    label.set_xalign(0);
    for (const auto* name : classes) label.add_css_class(name);
}

Gtk::Label* wrappingLabel(const std::string& value, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    styleWrapping(*label, classes);
    ViewStyle::setText(*label, value);
    return label;
}

// A text read as a stop of its own, by Tab and the arrows: GTK's keys give a label the focus only while its text can
// be selected.
Gtk::Label* textStop(Gtk::Label& label, const std::string& spoken) {
    label.set_selectable(true);
    Accessibility::makeReadingStop(label, spoken);
    return &label;
}

}  // namespace

LighthouseView::LighthouseView(Gtk::Window& parent, std::unique_ptr<LighthouseAuditModel> model,
                               Clipboard& clipboard, FileDialogs& fileDialogs)
    : model_(std::move(model)), clipboard_(clipboard), fileDialogs_(fileDialogs) {
    set_transient_for(parent);
    set_modal(true);
    set_destroy_with_parent(true);
    set_default_size(kSheetWidth, kSheetHeight);
    set_size_request(kSheetWidth, kSheetHeight);
    set_resizable(false);
    // The owner keeps the sheet object; closing only hides it, and the owner may drop it then.
    set_hide_on_close(true);
    add_css_class("lighthouse-sheet");

    buildHeader();

    content_.set_margin(24);
    set_child(content_);

    // The audited address, on one line like every address the window shows.
    url_.set_selectable(true);
    url_.set_wrap(false);
    url_.set_single_line_mode(true);
    url_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    ViewStyle::setText(url_, model_->url());
    ViewStyle::setTooltip(url_, model_->url());
    url_.set_xalign(0);
    url_.add_css_class("monospace");
    content_.append(url_);

    disclosure_.set_text(text(kDisclosure));
    styleWrapping(disclosure_, {ViewStyle::kSecondaryClass});
    content_.append(disclosure_);

    styleWrapping(keyStatus_, {"caption", ViewStyle::kSecondaryClass});
    content_.append(keyStatus_);

    buildControls();

    progress_.append(spinner_);
    progress_.append(progressText_);
    progress_.set_margin_top(8);
    progress_.set_margin_bottom(8);
    content_.append(progress_);

    styleWrapping(error_, {});
    // Orange whatever the theme calls its warning colour.
    auto orange = ViewStyle::labelAttributes();
    auto colour = Pango::Attribute::create_attr_foreground(0xD0D0, 0x6060, 0x0000);
    orange.insert(colour);
    error_.set_attributes(orange);
    error_.set_selectable(true);
    setupLink_.set_label(text(kSetupLink));
    setupLink_.set_uri(kSetupGuideURL);
    setupLink_.set_halign(Gtk::Align::START);
    errorBox_.append(error_);
    errorBox_.append(setupLink_);
    content_.append(errorBox_);

    buildResultsArea();

    note_.set_text(text(kNote));
    styleWrapping(note_, {"caption", ViewStyle::kSecondaryClass});
    // A stop of its own, the sheet's last, that Tab and the arrows come to after its controls.
    textStop(note_, text(kNote));
    content_.append(note_);

    // Down and Up read the sheet on and back in Tab's order, as in the inspector and the image viewer: the device
    // choice keeps Left and Right, which choose, and Down leaves it as it is.
    Accessibility::readsOnWithArrows(content_);

    model_->signalChanged().connect(sigc::mem_fun(*this, &LighthouseView::update));
    // However the sheet goes away, an audit in progress is abandoned and publishes nothing.
    hidden_ = signal_hide().connect([this] { model_->cancel(); });
    update();
    // The first focusable widget would be the address, which GTK then shows selected; "Run Lighthouse" sends the
    // address away on a stray Enter or Space. The chosen device is safe and comes right after the notice.
    auto& chosen = desktop_->get_active() ? *desktop_ : *mobile_;
    // The notice is heard once, with the sheet's title, before anything can be run. A screen reader reads no
    // window's description, and every further control that said it would say it again: the first stop alone does.
    Accessibility::setDescribedBy(chosen, disclosure_);
    // The focus starts below the address the notice speaks of ("the URL above"): it is heard first.
    Accessibility::setDescription(chosen, localizedFormat(kAddressThenNotice, {model_->url(), text(kDisclosure)}));
    // What the choice is (a radio button, selected) and its notice, told before the focus comes to it: told after
    // it, a screen reader says "selected", or the notice, once more.
    signal_map().connect([&chosen] { Accessibility::tellBeforeFocus(chosen); });
    // Heard, the notice is done with: the choice coming back into focus says only what it is.
    Accessibility::focusWhenShown(*this, chosen);
}

// The window hides only after the members are gone, so the model must not hear of it.
LighthouseView::~LighthouseView() {
    hidden_.disconnect();
}

void LighthouseView::buildHeader() {
    auto* header = Gtk::make_managed<Gtk::HeaderBar>();
    header->set_show_title_buttons(false);
    // The window's own title too: it is what names the sheet to assistive technologies.
    set_title(text(kLighthouseTitle));
    auto* title = Gtk::make_managed<Gtk::Label>(text(kLighthouseTitle));
    title->add_css_class("title-2");
    header->set_title_widget(*title);
    auto* done = Gtk::make_managed<Gtk::Button>(text(kDone));
    done->signal_clicked().connect([this] { close(); });
    header->pack_end(*done);
    set_titlebar(*header);

    // Escape acts as "Done".
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            close();
            return true;
        },
        false);
    add_controller(keys);
}

void LighthouseView::buildControls() {
    auto* deviceLabel = Gtk::make_managed<Gtk::Label>(text(kDevice));
    controls_.append(*deviceLabel);
    // The choices' group is read by the caption beside it as the focus comes into it: "Device panel, Desktop".
    Accessibility::setName(devicePicker_, text(kDevice));

    desktop_ = &devicePicker_.add(text(kDesktop));
    mobile_ = &devicePicker_.add(text(kMobile));
    // Two equal halves of a fixed width, whichever button stands beside them.
    devicePicker_.set_homogeneous(true);
    devicePicker_.set_size_request(kDevicePickerWidth, -1);
    controls_.append(devicePicker_);
    const auto choose = [this](Gtk::CheckButton& button, LighthouseDevice device) {
        button.signal_toggled().connect([this, &button, device] {
            if (!updatingPicker_ && button.get_active()) model_->setDevice(device);
        });
    };
    choose(*desktop_, LighthouseDevice::desktop);
    choose(*mobile_, LighthouseDevice::mobile);

    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    controls_.append(*spacer);

    run_.set_label(text(kRun));
    run_.add_css_class("suggested-action");
    run_.signal_clicked().connect(sigc::mem_fun(*this, &LighthouseView::runPressed));
    cancel_.set_label(text(kCancel));
    cancel_.signal_clicked().connect([this] { model_->cancel(); });
    controls_.append(run_);
    controls_.append(cancel_);
    content_.append(controls_);
}

void LighthouseView::buildResultsArea() {
    results_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
    results_.set_overlay_scrolling(false);
    results_.set_vexpand(true);
    content_.append(results_);

    const auto action = [this](const char* label, auto act) {
        auto* button = Gtk::make_managed<Gtk::Button>(text(label));
        button->signal_clicked().connect(act);
        actions_.append(*button);
    };
    action(kCopyFixPrompt, [this] {
        if (shownReport_) clipboard_.setText(shownReport_->fixPrompt());
    });
    action(kCopyReport, [this] {
        if (shownReport_) clipboard_.setText(shownReport_->markdown());
    });
    action(kExportReport, [this] { exportReport(); });
    content_.append(actions_);
}

void LighthouseView::runPressed() {
    keyError_.reset();
    model_->run();
}

void LighthouseView::exportReport() {
    if (!shownReport_) return;
    SaveDialogRequest request;
    request.proposedName = kExportFileName;
    request.filters = {{text(kMarkdownFilter), {"text/markdown", "text/plain"}, {"*.md"}}};
    request.message = text(kExportReport);
    // The report shown when the user chose to export it, whatever the sheet shows when the dialog answers.
    fileDialogs_.chooseSaveLocation(
        std::move(request),
        [this, alive = std::weak_ptr<bool>(alive_), markdown = shownReport_->markdown()](auto path) {
            if (!path || !alive.lock()) return;
            try {
                writeFileAtomically(*path, markdown);
            } catch (const std::exception&) {
                keyError_ = text(kExportFailed);
                update();
            }
        });
}

void LighthouseView::update() {
    const auto shown = LighthouseSheetPresentation::of(*model_, keyError_);

    updatingPicker_ = true;
    desktop_->set_active(model_->device() == LighthouseDevice::desktop);
    mobile_->set_active(model_->device() == LighthouseDevice::mobile);
    updatingPicker_ = false;

    keyStatus_.set_visible(shown.keyStatus.has_value());
    keyStatus_.set_text(shown.keyStatus.value_or(""));
    run_.set_visible(!shown.showsCancel);
    cancel_.set_visible(shown.showsCancel);
    progress_.set_visible(shown.progress.has_value());
    progressText_.set_text(shown.progress.value_or(""));
    if (shown.progress) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
    errorBox_.set_visible(shown.error.has_value());
    ViewStyle::setText(error_, shown.error.value_or(""));
    note_.set_visible(shown.showsNote);

    if (model_->report() != shownReport_) {
        shownReport_ = model_->report();
        if (shownReport_) showReport(*shownReport_);
    }
    results_.set_visible(shown.showsResults);
    actions_.set_visible(shown.showsResults);
}

void LighthouseView::showReport(const LighthouseReport& report) {
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
    rows->set_margin_end(12);

    auto* tiles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 22);
    for (const auto& category : report.categories) {
        auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        tile->set_hexpand(true);
        auto* score = Gtk::make_managed<Gtk::Label>(categoryScoreText(category));
        score->add_css_class("large-title");
        score->add_css_class("numeric");
        score->set_xalign(0);
        tile->append(*score);
        auto* name = wrappingLabel(category.name, {"caption"});
        name->set_width_chars(8);
        tile->append(*name);
        textStop(*score, localizedFormat(kLabelledResult, {category.name, categoryScoreText(category)}));
        tiles->append(*tile);
    }
    rows->append(*tiles);

    const auto engine = lighthouseEngineLine(report, formattedFetchedAt(report.fetchedAt, ""));
    rows->append(*textStop(*wrappingLabel(engine, {"caption", ViewStyle::kSecondaryClass}), engine));

    for (const auto& metric : report.metrics) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* name = wrappingLabel(metric.name, {});
        name->set_hexpand(true);
        name->set_width_chars(20);
        row->append(*name);
        auto* value = Gtk::make_managed<Gtk::Label>();
        ViewStyle::setText(*value, metric.value);
        value->add_css_class("numeric");
        row->append(*value);
        textStop(*value, localizedFormat(kLabelledResult, {metric.name, metric.value}));
        rows->append(*row);
    }

    rows->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    auto* heading = Gtk::make_managed<Gtk::Label>(text(kWhatToInvestigate));
    heading->add_css_class("heading");
    heading->set_xalign(0);
    Accessibility::makeHeading(*heading, kResultsHeadingLevel);
    rows->append(*textStop(*heading, text(kWhatToInvestigate)));

    if (report.audits.empty()) {
        rows->append(*textStop(*wrappingLabel(text(kNoAudits), {}), text(kNoAudits)));
    }
    for (const auto& audit : report.audits) {
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
        auto* title = wrappingLabel(audit.title, {"heading"});
        title->set_selectable(true);
        block->append(*title);
        if (audit.displayValue) {
            auto* value = wrappingLabel(*audit.displayValue, {"monospace"});
            value->set_selectable(true);
            block->append(*value);
        }
        // Plain text: Markdown and markup in the service's description stay as written.
        auto* description = wrappingLabel(audit.description, {ViewStyle::kSecondaryClass});
        description->set_selectable(true);
        block->append(*description);
        rows->append(*block);
    }
    results_.set_child(*rows);
}

}  // namespace quiverleaf
