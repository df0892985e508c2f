/*
 * Makes the labels, buttons, long texts and disclosure groups that pane rows are put together
 * from. A long text starts as a shortened label, and its full view is created at the first press
 * of a toggle. Expansions ties an expander to a key in a ReportDisclosures store, so one made
 * later under the same key can find its state again.
 */
#include "Quiverleaf/Views/Report/Panes/InspectionWidgets.h"

#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>

#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/SourceInspector/SourceTextView.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::InspectionWidgets {
namespace {
using ViewStyle::kSemibold;
constexpr int kIconSize = 14;
constexpr int kStatusSpacing = 6;
constexpr int kLongTextSpacing = 4;
constexpr int kWholeTextHeight = 240;
constexpr const char* kShowWholeText = "Show whole text";
constexpr const char* kCopyWholeText = "Copy whole text";
}  // namespace

using ViewStyle::TextRole;

Gtk::Label* caption(const std::string& text, bool selectable, bool secondary) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::caption), .secondary = secondary,
                                       .selectable = selectable});
}

Gtk::Label* subheadline(const std::string& text, bool selectable, int weight) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = weight,
                                       .selectable = selectable});
}

Gtk::Label* headline(const std::string& text, bool selectable) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::body), .weight = kSemibold,
                                       .selectable = selectable});
}

Gtk::Box* vertical(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

Gtk::Widget* flexibleSpace() {
    // An empty box has no width of its own; expanding makes it take the spare width of a
    // horizontal row.
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    return space;
}

Gtk::Button* textButton(const std::string& title, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>(title);
    button->set_valign(Gtk::Align::CENTER);
    button->set_halign(Gtk::Align::START);
    button->signal_clicked().connect(std::move(action));
    return button;
}

Gtk::Button* iconButton(Symbol symbol, const std::string& help, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*ViewStyle::makeIcon(symbol, kIconSize));
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    button->set_tooltip_text(help);
    Accessibility::setName(*button, help);
    button->set_valign(Gtk::Align::START);
    button->signal_clicked().connect(std::move(action));
    return button;
}

Gtk::Widget* longText(const std::string& text, const ViewStyle::LabelStyle& style,
                      const std::function<void(const std::string&)>& copyText) {
    // No shortened text means the label can take the whole, so it is returned alone, without
    // buttons.
    const auto shortened = shortenedForLabel(text);
    if (!shortened) return ViewStyle::makeLabel(text, style);
    auto* box = vertical(kLongTextSpacing);
    box->append(*ViewStyle::makeLabel(*shortened, style));
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kStatusSpacing);
    auto* show = Gtk::make_managed<Gtk::ToggleButton>(L10n::string(kShowWholeText));
    auto* copy = Gtk::make_managed<Gtk::Button>(L10n::string(kCopyWholeText));
    // The cast gives both list elements the same pointer type, without which the loop's braced
    // list would not compile.
    for (Gtk::Button* button : {static_cast<Gtk::Button*>(show), copy}) {
        button->add_css_class("quiverleaf-small");
        button->set_halign(Gtk::Align::START);
        actions->append(*button);
    }
    box->append(*actions);
    // The text view is made only when asked for: it lays out the whole text, in pieces, as the source view does.
    show->signal_toggled().connect([box, show, text] {
        // Until the first press the last child is the row of buttons, so the cast gives null and
        // the view is made. From then on the view itself is last and is found again. Appending
        // anything to the box after it would break this and make a second view.
        auto* whole = dynamic_cast<SourceTextView*>(box->get_last_child());
        if (!whole && show->get_active()) {
            whole = Gtk::make_managed<SourceTextView>();
            // Lines get no horizontal scrolling. The height follows the text up to the limit: a
            // text 100 high takes 100, one 900 high takes 240 and scrolls.
            whole->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
            whole->set_propagate_natural_height(true);
            whole->set_max_content_height(kWholeTextHeight);
            whole->set_vexpand(false);
            whole->setText(text);
            box->append(*whole);
        }
        // Switching off hides the view instead of removing it, so the next press shows it again
        // without setting the text anew.
        if (whole) whole->set_visible(show->get_active());
    });
    // Copies the full text, not the shortened one. Both captures are by value, as the parameters
    // are references that may be gone by the time of a click. An empty copyText would throw when
    // called.
    copy->signal_clicked().connect([copyText, text] { copyText(text); });
    return box;
}

Gtk::Box* statusLabel(Symbol symbol, const std::string& title, Tint tint) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kStatusSpacing);
    box->append(*ViewStyle::makeIcon(symbol, kIconSize));
    box->append(*headline(title));
    if (tint == Tint::green) box->add_css_class("quiverleaf-tint-green");
    if (tint == Tint::orange) box->add_css_class("quiverleaf-tint-orange");
    return box;
}

// Only the pointer is switched: states already kept in own_ are not carried over, and expanders
// made before stay with the store they were given.
void Expansions::rememberIn(ReportDisclosures& store, std::string prefix) {
    store_ = &store;
    prefix_ = std::move(prefix);
}

Gtk::Expander* Expansions::expander(const std::string& key, Gtk::Widget& label, Gtk::Widget& content) {
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    expander->set_label_widget(label);
    // A disclosure reads its title only when told it.
    if (auto* title = dynamic_cast<Gtk::Label*>(&label)) {
        // The name is taken once, from the label's text at this moment. A label widget of another
        // kind, such as a box, sets no name here.
        Accessibility::setName(*expander, title->get_text());
    }
    expander->set_child(content);
    // Prefix and key together identify the group, so two groups with the same key under one prefix
    // would share their state.
    followDisclosure(*expander, *store_, ReportDisclosures::key(prefix_, key));
    return expander;
}

Gtk::Expander* Expansions::expander(const std::string& key, const std::string& label, Gtk::Widget& content) {
    // A caption is a Gtk::Label, so the overload above also names the expander by this text.
    return expander(key, *caption(label, false, false), content);
}

}  // namespace quiverleaf::InspectionWidgets
