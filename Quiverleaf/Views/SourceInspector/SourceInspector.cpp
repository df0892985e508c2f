#include "Quiverleaf/Views/SourceInspector/SourceInspector.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/SourceInspector/EvidenceDescriptions.h"
#include "Quiverleaf/Model/SourceInspector/SourceInspectorContent.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf {

namespace {

constexpr const char* kInspectorTitle = "Source inspector";
// A side panel of the window, below the window's own title.
constexpr int kInspectorTitleLevel = 2;
constexpr const char* kClose = "Close inspector";
constexpr const char* kPickerTitle = "Source view";
constexpr const char* kSelectionMode = "Selection";
constexpr const char* kFullSourceMode = "Full HTML";
constexpr const char* kNothingSelected = "Choose an element’s markup label, or Inspect Markup in another pane.";
constexpr const char* kFootnote =
    "DOM locators describe the recovered tree. Exact source line and byte ranges are unavailable.";

std::string inspectorText(const std::string& key) { return L10n::string(key); }

using ViewStyle::LabelStyle;

constexpr const char* kAttributeFormat = "%@: %@";
using ViewStyle::TextRole;

const double kHeadline = ViewStyle::pointSize(TextRole::body);

LabelStyle labelStyle(EvidenceTextStyle style, bool selectable) {
    const double caption = ViewStyle::pointSize(TextRole::caption);
    LabelStyle shown;
    shown.selectable = selectable;
    switch (style) {
        case EvidenceTextStyle::nodeTitle:
            shown.size = ViewStyle::pointSize(TextRole::subheadline);
            shown.weight = 600;
            break;
        case EvidenceTextStyle::locator:
            shown.size = caption;
            shown.monospace = true;
            shown.secondary = true;
            break;
        case EvidenceTextStyle::headline:
            shown.size = kHeadline;
            shown.weight = 600;
            break;
        case EvidenceTextStyle::caption: shown.size = caption; break;
        case EvidenceTextStyle::secondaryCaption:
            shown.size = caption;
            shown.secondary = true;
            break;
        case EvidenceTextStyle::captionHeading:
            shown.size = caption;
            shown.weight = 500;
            break;
        case EvidenceTextStyle::monospacedCaption:
            shown.size = caption;
            shown.monospace = true;
            break;
        case EvidenceTextStyle::secondaryBody:
            shown.size = ViewStyle::pointSize(TextRole::body);
            shown.secondary = true;
            break;
        case EvidenceTextStyle::note:
            shown.size = ViewStyle::pointSize(TextRole::caption2);
            shown.secondary = true;
            break;
    }
    return shown;
}

// A text that is a stop Tab and the arrows read in turn, said whole and once. GTK's keys give a label the focus only
// while its text can be selected.
Gtk::Label* textStop(Gtk::Label& label, const std::string& spoken) {
    label.set_selectable(true);
    Accessibility::makeReadingStop(label, spoken);
    return &label;
}

// Every text the panel shows is a stop of its own.
Gtk::Widget* makeRow(const EvidenceRow& row) {
    if (const auto* text = std::get_if<EvidenceRow::Text>(&row.value)) {
        return textStop(*ViewStyle::makeLabel(text->text, labelStyle(text->style, text->selectable)), text->text);
    }
    if (const auto* attribute = std::get_if<EvidenceRow::Attribute>(&row.value)) {
        auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
        group->append(*ViewStyle::makeLabel(attribute->name, labelStyle(EvidenceTextStyle::locator, false)));
        auto* value = ViewStyle::makeLabel(attribute->value, labelStyle(EvidenceTextStyle::caption, true));
        // The value is the stop; read alone it would not say what it is the value of.
        Accessibility::makeReadingStop(*value, localizedFormat(kAttributeFormat, {attribute->name, attribute->value}));
        group->append(*value);
        return group;
    }
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
    Accessibility::makeDecorative(*divider);
    return divider;
}

void pad(Gtk::Widget& widget, int leading, int top, int trailing, int bottom) {
    widget.set_margin_start(leading);
    widget.set_margin_top(top);
    widget.set_margin_end(trailing);
    widget.set_margin_bottom(bottom);
}

}  // namespace

SourceInspector::SourceInspector(std::shared_ptr<ReaderModel> model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(std::move(model)) {
    add_css_class("quiverleaf-source-inspector");
    set_size_request(kWidth, -1);
    set_hexpand(false);

    // Header: the title with its symbol, and the close button.
    auto* symbol = ViewStyle::makeIcon(Symbol::markup, 16);
    title_.set_text(inspectorText(kInspectorTitle));
    ViewStyle::apply(title_, LabelStyle{.size = kHeadline, .weight = 600, .singleLine = true});
    title_.set_hexpand(true);
    // The panel's first stop, where the focus comes as it opens: what it is, before its close button.
    Accessibility::makeHeading(title_, kInspectorTitleLevel);
    textStop(title_, inspectorText(kInspectorTitle));
    // Its level told as the panel shows, before the focus comes: told after, it is heard twice ("Level 2. | Level 2").
    signal_map().connect([this] { Accessibility::tellBeforeFocus(title_); });
    close_.set_icon_name("window-close-symbolic");
    close_.set_has_frame(false);
    close_.set_tooltip_text(inspectorText(kClose));
    Accessibility::setName(close_, inspectorText(kClose));
    Accessibility::setName(source_.textView(), inspectorText(kInspectorTitle));
    close_.signal_clicked().connect([this] { model_->closeInspector(); });
    header_.append(*symbol);
    header_.append(title_);
    header_.append(close_);
    pad(header_, 16, 16, 16, 16);
    append(header_);

    // The mode picker: two linked choices, Selection first and on.
    picker_.set_halign(Gtk::Align::FILL);
    picker_.set_homogeneous(true);
    Accessibility::setName(picker_, inspectorText(kPickerTitle));
    selectionMode_ = &picker_.add(inspectorText(kSelectionMode));
    fullSourceMode_ = &picker_.add(inspectorText(kFullSourceMode));
    selectionMode_->signal_toggled().connect([this] {
        if (selectionMode_->get_active()) setFullSource(false);
    });
    fullSourceMode_->signal_toggled().connect([this] {
        if (fullSourceMode_->get_active()) setFullSource(true);
    });
    pad(picker_, 16, 0, 16, 12);
    append(picker_);

    // Selection mode: the evidence rows, scrolling vertically at the panel's width.
    pad(rows_, 16, 16, 16, 16);
    rows_.set_valign(Gtk::Align::START);
    rowsScroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    rowsScroll_.set_child(rows_);
    rowsScroll_.set_vexpand(true);
    content_.append(rowsScroll_);

    // Full HTML mode: the caption over the whole source.
    ViewStyle::apply(caption_, labelStyle(EvidenceTextStyle::secondaryCaption, false));
    pad(caption_, 16, 0, 16, 8);
    captionStop_ = textStop(caption_, "");
    fullBox_.append(*captionStop_);
    fullBox_.append(source_);
    fullBox_.set_vexpand(true);
    content_.append(fullBox_);
    content_.set_vexpand(true);
    append(content_);

    Accessibility::makeDecorative(divider_);
    append(divider_);
    footnote_.set_text(inspectorText(kFootnote));
    ViewStyle::apply(footnote_, labelStyle(EvidenceTextStyle::note, false));
    pad(footnote_, 12, 12, 12, 12);
    append(*textStop(footnote_, inspectorText(kFootnote)));

    // Down and Up read the panel stop by stop, its title, choices, evidence and note, and stay inside it at either
    // end; fields and the source keep their arrows.
    Accessibility::readsOnWithArrows(*this);

    // Escape closes the panel as its close button does, from inside it or from anywhere else in its window once
    // Tab has left it; the window hands the focus back to the row it was opened from. Bubbling, so a control that
    // has a use for Escape (the find field, an edited address) keeps it.
    escape_ = Gtk::EventControllerKey::create();
    escape_->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || !model_->inspector() || !get_visible()) return false;
            model_->closeInspector();
            return true;
        },
        false);
    signal_realize().connect([this] {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
            window->add_controller(escape_);
            escapeWindow_ = window;
        }
    });
    signal_unrealize().connect([this] { removeEscape(); });

    using Group = ReaderModel::Group;
    connections_.push_back(model_->signal(Group::report).connect([this] {
        followSnapshot();
        rebuildRows();
    }));
    connections_.push_back(model_->signal(Group::selection).connect([this] { rebuildRows(); }));
    // Closed, the panel is gone as far as the reader can tell: it opens again in the Selection mode.
    connections_.push_back(model_->signal(Group::inspector).connect([this] {
        if (!model_->inspector()) setFullSource(false);
    }));
    followSnapshot();
    rebuildRows();
    showMode();
}

SourceInspector::~SourceInspector() {
    for (auto& connection : connections_) connection.disconnect();
    removeEscape();
}

void SourceInspector::removeEscape() {
    if (escapeWindow_) escapeWindow_->remove_controller(escape_);
    escapeWindow_ = nullptr;
}

void SourceInspector::setFullSource(bool fullSource) {
    if (fullSource_ == fullSource) return;
    fullSource_ = fullSource;
    if (selectionMode_->get_active() == fullSource) (fullSource ? fullSourceMode_ : selectionMode_)->set_active(true);
    showMode();
}

void SourceInspector::followSnapshot() {
    // A window without a page keeps showing the last one until it closes the panel.
    if (model_->snapshot()) snapshot_ = model_->snapshot();
    if (!snapshot_) return;
    caption_.set_text(fullSourceCaption(*snapshot_));
    Accessibility::setName(*captionStop_, caption_.get_text());
    // The source is laid out only once the reader asks for it: a page of megabytes costs nothing until then.
    if (fullSource_) source_.setText(snapshot_->source.pointer());
}

void SourceInspector::showMode() {
    if (fullSource_ && snapshot_) source_.setText(snapshot_->source.pointer());
    rowsScroll_.set_visible(!fullSource_);
    fullBox_.set_visible(fullSource_);
}

void SourceInspector::rebuildRows() {
    while (auto* child = rows_.get_first_child()) rows_.remove(*child);
    const auto evidence = snapshot_ ? selectedEvidence(model_->selection(), *snapshot_, model_->reviewIssues(),
                                                       model_->originalResponse())
                                    : std::vector<quiverbed::EvidenceReference>{};
    if (evidence.empty()) {
        auto* nothing = ViewStyle::makeLabel(inspectorText(kNothingSelected),
                                             labelStyle(EvidenceTextStyle::secondaryBody, false));
        rows_.append(*textStop(*nothing, inspectorText(kNothingSelected)));
        return;
    }
    for (const auto& reference : evidence) {
        for (const auto& row : evidenceRows(reference, *snapshot_, model_->parsedDocument(), model_->selection(),
                                            model_->originalResponse())) {
            rows_.append(*makeRow(row));
        }
    }
}

}  // namespace quiverleaf
