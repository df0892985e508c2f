#include "Quiverleaf/Views/Windows/SettingsWindow.h"

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include "Quiverleaf/Views/Lighthouse/LighthouseView.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Windows/ClosingShortcuts.h"
#include "Quiverleaf/Views/Windows/FirstFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleCaptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"

namespace quiverleaf {
namespace {

const ViewStyle::LabelStyle kSettingsHeadline{.size = 13, .weight = 700};
const ViewStyle::LabelStyle kCaption{.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .secondary = true};
const ViewStyle::LabelStyle kMessage{.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .selectable = true};

constexpr const char* kLanguageNote = "English is available now. Automatic follows the system as translations are added.";
constexpr const char* kKeyNote = "Lighthouse sends the selected website URL to Google only when you run an audit. "
                                 "Your API key stays in keyring and is sent only to Google PageSpeed.";
constexpr const char* kPrivacyNote = "Navigation history and captured pages stay in memory. Bookmarks and preferences "
                                     "are saved on this computer. An optional PageSpeed API key is saved in keyring.";

std::string settingsText(const char* key) { return L10n::string(key); }

// A title over a framed box; returns the box the group's rows go in.
Gtk::Box& makeGroup(Gtk::Box& stack, Gtk::Label& title, int spacing) {
    ViewStyle::apply(title, kSettingsHeadline);
    auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    group->append(title);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    content->set_margin(12);
    content->set_margin_top(4 + 12);
    frame->set_child(*content);
    group->append(*frame);
    stack.append(*group);
    return *content;
}

// A headline over the control it names.
Gtk::Box* makeLabelledRow(Gtk::Label& title) {
    ViewStyle::apply(title, kSettingsHeadline);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    row->append(title);
    return row;
}

// The list a drop-down opens reads the drop-down's purpose; GTK would call it by its type.
void nameListsWithin(Gtk::Widget& widget, const std::string& name) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (GTK_IS_LIST_VIEW(child->gobj())) Accessibility::setName(*child, name);
        nameListsWithin(*child, name);
    }
}

} // namespace

SettingsWindow::SettingsWindow(AppLanguageSettings& language, SettingsStore& defaults,
                               std::unique_ptr<PageSpeedKeyField> keyField, std::function<void()> openPrivacyCredits)
    : language_(language),
      preferences_(defaults),
      keyField_(std::move(keyField)),
      openPrivacyCredits_(std::move(openPrivacyCredits)) {
    set_default_size(kWidth, kHeight);
    add_css_class("settings-window");
    addClosingShortcuts(*this);

    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_overlay_scrolling(false);
    stack_.set_margin(22);
    scroller_.set_child(stack_);
    set_child(scroller_);

    buildLanguageAndReading(makeGroup(stack_, languageGroupTitle_, 14));
    buildPageSpeed(makeGroup(stack_, pageSpeedGroupTitle_, 10));
    buildPrivacy(makeGroup(stack_, privacyGroupTitle_, 10));
    // Down and Up read on and back in Tab's order, as in the other windows: GTK's own arrows toggled a lone check
    // box in place ("Show markup labels" flipped with each Down) and changed the slider. Left and Right change it.
    Accessibility::readsOnWithArrows(stack_);

    connections_.push_back(language_.signalSelectionChanged().connect([this](const std::string&) { translate(); }));
    connections_.push_back(preferences_.signalChanged().connect([this] { showPreferences(); }));
    connections_.push_back(keyField_->signalChanged().connect([this] { showKeyField(); }));
    // The saved key is read while the window is shown; hiding it drops a read still running.
    connections_.push_back(signal_map().connect([this] { keyField_->loadSavedKey(); }));
    connections_.push_back(signal_unmap().connect([this] { keyField_->cancelLoad(); }));
    // Every showing starts at the first control, as the first did: a focus kept from before the window was closed
    // gives it no focus to announce, and a screen reader would not say the window had opened.
    focusFirstControlOnEveryShowing(*this);

    translate();
    showPreferences();
    showKeyField();
}

SettingsWindow::~SettingsWindow() {
    for (auto& connection : connections_) connection.disconnect();
}

void SettingsWindow::buildLanguageAndReading(Gtk::Box& group) {
    auto* languageRow = makeLabelledRow(languageTitle_);
    // Each option's title is in its own language or the system's, never in the interface language: the list stays
    // as it is made here while the window lives.
    for (const auto& option : language_.options()) languageTitles_->append(option.title);
    languagePicker_.set_model(languageTitles_);
    // The choices' rows are named after their titles, as GTK leaves them named by their type.
    auto choices = Gtk::SignalListItemFactory::create();
    choices->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_xalign(0);
        item->set_child(*title);
    });
    choices->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* title = dynamic_cast<Gtk::Label*>(item->get_child());
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!title || !text) return;
        title->set_text(text->get_string());
        if (auto* row = title->get_parent()) Accessibility::setName(*row, text->get_string());
    });
    languagePicker_.set_factory(choices);
    languagePicker_.set_hexpand(true);
    // Each control writes its model only when it shows another value than the model: the model's own value put in
    // a control is no choice of the user's.
    languagePicker_.property_selected().signal_changed().connect([this] {
        nameLanguagePicker();
        const auto options = language_.options();
        const auto chosen = languagePicker_.get_selected();
        if (chosen < options.size() && options[chosen].id != language_.selection())
            language_.setSelection(options[chosen].id);
    });
    languageRow->append(languagePicker_);
    ViewStyle::apply(languageNote_, kCaption);
    languageRow->append(languageNote_);
    group.append(*languageRow);

    auto* sizeRow = makeLabelledRow(textSizeTitle_);
    auto* slider = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    textSize_.set_range(ReaderTextSizeRange::minimum, ReaderTextSizeRange::maximum);
    textSize_.set_increments(ReaderTextSizeRange::step, ReaderTextSizeRange::step);
    textSize_.set_round_digits(0);
    textSize_.set_draw_value(false);
    textSize_.set_hexpand(true);
    textSize_.set_valign(Gtk::Align::CENTER);
    for (double mark = ReaderTextSizeRange::minimum; mark <= ReaderTextSizeRange::maximum;
         mark += ReaderTextSizeRange::step) {
        textSize_.add_mark(mark, Gtk::PositionType::BOTTOM, "");
    }
    textSize_.signal_value_changed().connect([this] {
        if (textSize_.get_value() != textSizeSliderPosition(preferences_.textSize()))
            preferences_.setTextSize(textSize_.get_value());
    });
    ViewStyle::apply(textSizeValue_, {.size = 13});
    // Digits of one width, so the label does not shift as the value changes.
    auto attributes = textSizeValue_.get_attributes();
    auto digits = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(digits);
    textSizeValue_.set_attributes(attributes);
    textSizeValue_.set_xalign(1);
    textSizeValue_.set_size_request(42, -1);
    textSizeValue_.set_hexpand(false);
    slider->append(textSize_);
    slider->append(textSizeValue_);
    sizeRow->append(*slider);
    group.append(*sizeRow);

    markupLabels_.signal_toggled().connect([this] {
        if (markupLabels_.get_active() != preferences_.showMarkupLabels())
            preferences_.setShowMarkupLabels(markupLabels_.get_active());
    });
    group.append(markupLabels_);
}

void SettingsWindow::buildPageSpeed(Gtk::Box& group) {
    keyEntry_.set_hexpand(true);
    keyEntry_.signal_changed().connect([this] {
        if (keyEntry_.get_text().raw() != keyField_->pageSpeedKey()) keyField_->edit(keyEntry_.get_text());
    });
    group.append(keyEntry_);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    saveKey_.signal_clicked().connect([this] { keyField_->saveKey(); });
    getKey_.set_uri(LighthouseView::kSetupGuideURL);
    buttons->append(saveKey_);
    buttons->append(getKey_);
    group.append(*buttons);

    ViewStyle::apply(keyMessage_, kMessage);
    group.append(keyMessage_);
    ViewStyle::apply(keyNote_, kCaption);
    group.append(keyNote_);
}

void SettingsWindow::buildPrivacy(Gtk::Box& group) {
    privacyCredits_.set_halign(Gtk::Align::START);
    privacyCredits_.signal_clicked().connect([this] {
        if (openPrivacyCredits_) openPrivacyCredits_();
    });
    group.append(privacyCredits_);
    ViewStyle::apply(privacyNote_, kCaption);
    group.append(privacyNote_);
}

void SettingsWindow::translate() {
    set_title(settingsText("Settings"));
    languageGroupTitle_.set_text(settingsText("Language & Reading"));
    languageTitle_.set_text(settingsText("Interface language"));
    guint selected = 0;
    const auto options = language_.options();
    for (guint index = 0; index < options.size(); ++index) {
        if (options[index].id == language_.selection()) selected = index;
    }
    if (languagePicker_.get_selected() != selected) languagePicker_.set_selected(selected);
    nameLanguagePicker();
    languageNote_.set_text(settingsText(kLanguageNote));
    textSizeTitle_.set_text(settingsText("Reader text size"));
    // A screen reader says the slider's value as a bare number: the unit comes with its name.
    Accessibility::setName(textSize_, settingsText("Reader text size in points"));
    markupLabels_.set_label(settingsText("Show markup labels"));

    pageSpeedGroupTitle_.set_text(settingsText("PageSpeed"));
    keyEntry_.property_placeholder_text() = settingsText("Google PageSpeed API key (optional)");
    Accessibility::setName(keyEntry_, settingsText("Google PageSpeed API key (optional)"));
    saveKey_.set_label(settingsText("Save API Key"));
    getKey_.set_label(settingsText("Get a PageSpeed API key"));
    keyNote_.set_text(settingsText(kKeyNote));

    privacyGroupTitle_.set_text(settingsText("Privacy"));
    privacyCredits_.set_label(settingsText("Privacy & Credits…"));
    privacyNote_.set_text(settingsText(kPrivacyNote));
    // A group is known by its title, which a screen reader says as the focus enters it.
    for (auto* title : {&languageGroupTitle_, &pageSpeedGroupTitle_, &privacyGroupTitle_}) {
        if (auto* group = title->get_parent()) Accessibility::setName(*group, title->get_text());
    }
    // Each note is read with the control it explains.
    Accessibility::setDescribedBy(keyEntry_, keyNote_);
    Accessibility::setDescribedBy(privacyCredits_, privacyNote_);
    nameLanguagePicker();
    showPreferences();
}

// The focus lands on the drop-down's own button, which a screen reader would otherwise call by its type: it is
// named by the language chosen, as the button shows it. The drop-down around it, said as the focus comes in, names
// the purpose: said in the button's name too, it was heard twice ("Interface language combo box. Interface
// language: English").
void SettingsWindow::nameLanguagePicker() {
    const auto purpose = settingsText("Interface language");
    const auto selected = languagePicker_.get_selected();
    const auto name =
        selected < languageTitles_->get_n_items() ? languageTitles_->get_string(selected).raw() : purpose;
    Accessibility::setName(languagePicker_, purpose);
    for (auto* part = languagePicker_.get_first_child(); part; part = part->get_next_sibling()) {
        if (part->get_focusable()) {
            Accessibility::setName(*part, name);
            Accessibility::setDescribedBy(*part, languageNote_);
        }
        // The button shows the chosen language on a page of a stack of its own.
        Accessibility::nameStackPagesWithin(*part, name);
    }
    nameListsWithin(languagePicker_, purpose);
}

void SettingsWindow::showPreferences() {
    const double size = preferences_.textSize();
    textSize_.set_value(textSizeSliderPosition(size));
    textSizeValue_.set_text(textSizeLabel(size));
    Accessibility::tellValueText(textSize_, textSizeLabel(size));
    markupLabels_.set_active(preferences_.showMarkupLabels());
}

void SettingsWindow::showKeyField() {
    const auto& field = *keyField_;
    if (std::string(keyEntry_.get_text()) != field.pageSpeedKey()) keyEntry_.set_text(field.pageSpeedKey());
    keyEntry_.set_sensitive(!field.savingKey());
    saveKey_.set_sensitive(!field.savingKey());
    const auto message = field.keyMessage().value_or("");
    const bool news = message != keyMessage_.get_text().raw() && !message.empty();
    keyMessage_.set_text(message);
    keyMessage_.set_visible(field.keyMessage().has_value());
    // What the save did is said where the reader is, as it appears below the buttons. The controls were
    // disabled while the keyring answered, which took the focus from them: the Save button takes it back.
    if (news && field.savingKey() == false) {
        if (!get_focus()) saveKey_.grab_focus();
        Accessibility::announce(saveKey_, message);
    }
}

} // namespace quiverleaf
