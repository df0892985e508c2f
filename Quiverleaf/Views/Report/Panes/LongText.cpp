/*
 * Shows a text as a label, shortened where shortenedForLabel returns a value, and only then with
 * buttons below to show or copy the whole. Each button's handler holds its own copy of the text,
 * so the caller's string need not outlive the call.
 */
#include "Quiverleaf/Views/Report/Panes/LongText.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/SourceInspector/SourceTextView.h"

namespace quiverleaf::InspectionWidgets {

namespace {
constexpr int kLongTextSpacing = 4;
constexpr int kActionSpacing = 6;
constexpr int kWholeTextHeight = 240;
constexpr const char* kShowWholeText = "Show whole text";
constexpr const char* kCopyWholeText = "Copy whole text";
constexpr const char* kWholeText = "Whole text";
}  // namespace

Gtk::Widget* longText(const std::string& text, const ViewStyle::LabelStyle& style,
                      const std::function<void(const std::string&)>& copyText, ShownText shown) {
    // No value means the label takes the text as it is, and the bare label is returned instead of
    // a box.
    const auto shortened = shortenedForLabel(text);
    auto* label = ViewStyle::makeLabel(shortened.value_or(text), style);
    if (shown == ShownText::aStopOfItsOwn) Accessibility::makeReadingStop(*label, shortened.value_or(text));
    if (!shortened) return label;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kLongTextSpacing);
    box->append(*label);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kActionSpacing);
    auto* show = Gtk::make_managed<Gtk::ToggleButton>(L10n::string(kShowWholeText));
    auto* copy = Gtk::make_managed<Gtk::Button>(L10n::string(kCopyWholeText));
    // The cast gives both entries one pointer type, without which the braced list would not
    // compile.
    for (Gtk::Button* button : {static_cast<Gtk::Button*>(show), copy}) {
        button->add_css_class("quiverleaf-small");
        button->set_halign(Gtk::Align::START);
        actions->append(*button);
    }
    box->append(*actions);
    // The text view is made only when asked for: it lays out the whole text, in pieces, as the source view does.
    show->signal_toggled().connect([box, show, text] {
        // Until the view is appended the last child is the row of buttons, so the cast gives null
        // and the view is made. It must stay the last child: with another widget after it, each
        // switch to active would build one more.
        auto* whole = dynamic_cast<SourceTextView*>(box->get_last_child());
        if (!whole && show->get_active()) {
            whole = Gtk::make_managed<SourceTextView>();
            whole->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
            // A short text takes just its own height; a longer one scrolls within
            // kWholeTextHeight.
            whole->set_propagate_natural_height(true);
            whole->set_max_content_height(kWholeTextHeight);
            whole->set_vexpand(false);
            whole->setText(text);
            // Read by what it shows; unnamed, GTK calls it by its type ("gtkmm__GtkTextView read only text").
            Accessibility::setName(whole->textView(), L10n::string(kWholeText));
            box->append(*whole);
        }
        // Switching off hides the view but keeps it, so switching on again need not set the text
        // anew.
        if (whole) whole->set_visible(show->get_active());
    });
    copy->signal_clicked().connect([copyText, text] { copyText(text); });
    return box;
}

}  // namespace quiverleaf::InspectionWidgets
