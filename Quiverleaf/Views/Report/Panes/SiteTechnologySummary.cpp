/*
 * Builds the technology block once, in the constructor, from content derived from the snapshot; no
 * later update follows. Category lines come first, then the BuiltWith link, then the collapsed
 * evidence, the last two only when the content has them. The content and the opener are kept as
 * members because a click reads them long after construction.
 */
#include "Quiverleaf/Views/Report/Panes/SiteTechnologySummary.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Report/Panes/SymbolLabel.h"

namespace quiverleaf {

namespace {
constexpr const char* kHeading = "Website technology";
constexpr const char* kBuiltWithLink = "View on BuiltWith";
constexpr const char* kBuiltWithNote = "Opens in your browser and shares the website address with BuiltWith.";
constexpr const char* kEvidenceTitle = "Detection evidence & limits";

constexpr int kRowSpacing = 10;
constexpr int kSignalSpacing = 3;
constexpr int kEvidenceTopMargin = 8;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;
}  // namespace

// An empty opener is replaced by openInBrowser, so the click handler can call open_ without a
// test.
SiteTechnologySummary::SiteTechnologySummary(const quiverbed::PageSnapshot& snapshot, OpenExternally open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kRowSpacing),
      content_(SiteTechnologySummaryContent::make(snapshot)),
      open_(open ? std::move(open) : OpenExternally(openInBrowser)) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    set_visible(content_.visible);
    // A hidden block gets no children, and evidence() stays null.
    if (!content_.visible) return;
    const double subheadline = ViewStyle::pointSize(TextRole::subheadline);
    const double caption = ViewStyle::pointSize(TextRole::caption);
    append(*ViewStyle::makeLabel(L10n::string(kHeading), {.size = subheadline, .weight = kSemibold}));
    for (const auto& line : content_.lines) {
        // One string serves both the label and the reading stop, so what is read matches what is
        // shown.
        const auto text = L10n::string(line.label) + " " + line.names;
        append(*readingStop(*ViewStyle::makeLabel(text, {.size = subheadline, .selectable = true}), text));
    }
    if (content_.builtWithURL) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        auto* label = makeSymbolLabel(Symbol::openExternally, L10n::string(kBuiltWithLink),
                                      {.size = ViewStyle::pointSize(TextRole::body), .singleLine = true});
        // makeSymbolLabel() puts the icon first; moving the first child behind the last turns
        // icon, text into text, icon.
        label->reorder_child_after(*label->get_first_child(), *label->get_last_child());
        button->set_child(*label);
        // The button's child is a box, not a plain label, so the name is given outright.
        Accessibility::setName(*button, L10n::string(kBuiltWithLink));
        button->set_halign(Gtk::Align::START);
        // The URL is read at the click: it was present when the button was made, and content_ does
        // not change afterwards.
        button->signal_clicked().connect([this, button] { open_(*button, *content_.builtWithURL); });
        append(*button);
        append(*ViewStyle::makeLabel(L10n::string(kBuiltWithNote), {.size = caption, .secondary = true}));
    }
    if (content_.showsEvidence) {
        // Made only here, so callers of evidence() must expect null.
        evidence_ = Gtk::make_managed<Gtk::Expander>();
        evidence_->set_label_widget(*ViewStyle::makeLabel(L10n::string(kEvidenceTitle), {.size = caption}));
        Accessibility::setName(*evidence_, L10n::string(kEvidenceTitle));
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kRowSpacing);
        body->set_margin_top(kEvidenceTopMargin);
        for (const auto& detection : content_.detections) {
            auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kSignalSpacing);
            block->append(*ViewStyle::makeLabel(detection.name, {.size = caption, .weight = kSemibold}));
            for (const auto& signal : detection.signals) {
                block->append(*ViewStyle::makeLabel(signal, {.size = caption, .selectable = true}));
            }
            body->append(*block);
        }
        // The limitations follow after all detections, as they are not tied to a single one.
        for (const auto& limitation : content_.limitations) {
            body->append(*ViewStyle::makeLabel(limitation, {.size = caption, .secondary = true}));
        }
        evidence_->set_child(*body);
        append(*evidence_);
    }
}

}  // namespace quiverleaf
