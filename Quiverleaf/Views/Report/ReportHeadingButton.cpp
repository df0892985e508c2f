#include "Quiverleaf/Views/Report/ReportHeadingButton.h"

#include "Quiverleaf/Model/Reader/OutlineNavigation.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"

namespace quiverleaf {

namespace {

using ViewStyle::TextRole;

constexpr int kHeadingLabelSpacing = 12;
constexpr int kHeadingVerticalPadding = 5;
// The arrow that says the heading takes you to its place in the content.
constexpr int kHeadingIconSize = 14;

} // namespace

ReportHeadingButton::ReportHeadingButton(OutlineNavigation& model, const HeadingEntry& heading) : model_(model) {
    add_css_class("flat");
    add_css_class("quiverleaf-plain");
    set_halign(Gtk::Align::FILL);
    label_.set_spacing(kHeadingLabelSpacing);
    label_.set_margin_top(kHeadingVerticalPadding);
    label_.set_margin_bottom(kHeadingVerticalPadding);
    badge_ = Gtk::make_managed<MarkupBadge>("");
    badge_->set_valign(Gtk::Align::BASELINE);
    label_.append(*badge_);
    text_ = Gtk::make_managed<DirectedLabel>(TextDirection::leftToRight);
    ViewStyle::apply(*text_, {.size = ViewStyle::pointSize(TextRole::subheadline)});
    text_->set_valign(Gtk::Align::BASELINE);
    text_->set_hexpand(true);
    label_.append(*text_);
    auto* arrow = ViewStyle::makeIcon(Symbol::reveal, kHeadingIconSize);
    arrow->add_css_class("dim-label");
    arrow->set_valign(Gtk::Align::BASELINE);
    label_.append(*arrow);
    set_child(label_);
    // The block id is read at the click, so a rebound button reveals the heading it shows now.
    signal_clicked().connect([this] { model_.revealBlock(blockID_); });
    bind(heading);
}

void ReportHeadingButton::bind(const HeadingEntry& heading) {
    blockID_ = heading.blockID;
    content_ = reportHeadingRowParts(heading, model_.parsedDocument());
    ViewStyle::setText(*badge_, content_.badge);
    ViewStyle::setText(*text_, content_.text);
    // The row reads from the heading's side: its badge there, its text from there, its arrow at the far end.
    const auto direction = gtkDirection(content_.direction);
    set_direction(direction);
    label_.set_direction(direction);
    text_->setTextDirection(content_.direction);
    label_.set_margin_start(content_.indent);
    // A button with a composed child has no name of its own for assistive technologies.
    const auto name = content_.badge + " " + content_.text;
    Accessibility::setName(*this, name);
}

} // namespace quiverleaf
