/*
 * Lays out one review issue as a card and connects its two actions to the model. The constructor
 * does all the work: it turns the issue into display content, builds the header, the explanation,
 * a closed disclosure and the buttons in that order, then connects the clicks. The card keeps its
 * own copy of the issue, which ReviewList compares with the current one to decide whether the card
 * can stay.
 */
#include "Quiverleaf/Views/Report/Panes/ReviewCard.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/SymbolLabel.h"

namespace quiverleaf {

namespace {
constexpr const char* kDisclosureTitle = "What to change & how to verify";
constexpr const char* kShowEvidence = "Show evidence";
constexpr const char* kCopyPrompt = "Copy fix prompt for this issue";

constexpr int kCardRowSpacing = 12;
constexpr int kCardHeaderSpacing = 10;
constexpr int kCardTitleSpacing = 5;
constexpr int kDisclosureSpacing = 10;
constexpr int kDisclosureTopMargin = 8;
constexpr int kPrioritySymbolSize = 16;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;
}  // namespace

ReviewCard::ReviewCard(quiverbed::ReviewIssue issue, FindingActions& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kCardRowSpacing), issue_(std::move(issue)), model_(model) {
    add_css_class("quiverleaf-review-card");
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    // Made from the member, as the issue parameter was already moved from in the initialiser list.
    // The content is local, so anything a click needs later has to be copied out of it.
    const auto content = ReviewCardContent::make(issue_);
    const double subheadline = ViewStyle::pointSize(TextRole::subheadline);
    const double caption = ViewStyle::pointSize(TextRole::caption);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kCardHeaderSpacing);
    auto* symbol = ViewStyle::makeIcon(content.priority.symbol, kPrioritySymbolSize);
    // Orange is the one tint with a class of its own here; every other tint is drawn dimmed.
    symbol->add_css_class(content.priority.tint == SymbolTint::orange ? "quiverleaf-tint-orange" : "dim-label");
    symbol->set_valign(Gtk::Align::START);
    header->append(*symbol);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kCardTitleSpacing);
    titles->set_hexpand(true);
    // The card's first stop, where the keys land in it: a screen reader reads the finding, its priority and what
    // was observed before the card's actions.
    auto* title = ViewStyle::makeLabel(content.title, {.size = ViewStyle::pointSize(TextRole::body),
                                                       .weight = kSemibold, .selectable = true});
    Accessibility::makeHeading(*title, Accessibility::kReportFindingLevel, PaneSpokenText::findingDetail(content));
    // The arrows read the card stop by stop from here: its disclosure and both its actions, as Tab does.
    Accessibility::makeReadingStop(*title, content.title);
    titles->append(*title);
    titles->append(*ViewStyle::makeLabel(content.observation, {.size = subheadline, .selectable = true}));
    header->append(*titles);
    auto* badge = Gtk::make_managed<MarkupBadge>(content.priority.badge);
    badge->set_valign(Gtk::Align::START);
    header->append(*badge);
    append(*header);

    append(*ViewStyle::makeLabel(content.whyItMatters, {.size = subheadline, .secondary = true, .selectable = true}));
    if (content.showsIntentNote) {
        auto* note = makeSymbolLabel(Symbol::intentional, L10n::string(kReviewIntentNote), {.size = caption});
        note->add_css_class(ViewStyle::kSecondaryClass);
        append(*note);
    }

    disclosure_.set_label_widget(*ViewStyle::makeLabel(L10n::string(kDisclosureTitle), {.size = subheadline}));
    Accessibility::setName(disclosure_, L10n::string(kDisclosureTitle));
    auto* details = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kDisclosureSpacing);
    details->set_margin_top(kDisclosureTopMargin);
    details->set_hexpand(true);
    details->append(*ViewStyle::makeLabel(content.recommendation, {.size = subheadline, .selectable = true}));
    details->append(*ViewStyle::makeLabel(content.verifyLine, {.size = caption, .secondary = true,
                                                               .selectable = true}));
    // Open, what to change is read where the arrows go next.
    Accessibility::makeReadingStop(*details, spokenSentences(content.recommendation, content.verifyLine));
    disclosure_.set_child(*details);
    // The card starts closed. ReviewList connects it to the remembered state after the constructor
    // returns, if it was given disclosures.
    disclosure_.set_expanded(false);
    append(disclosure_);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    showEvidence_.set_label(L10n::string(kShowEvidence));
    // A stop of Tab's and the arrows' as the button beside it, told apart from the other findings' by the finding.
    Accessibility::setName(showEvidence_, L10n::string(kShowEvidence) + ": " + content.title);
    copyPrompt_.set_label(L10n::string(kCopyPrompt));
    // Both labels have to be set before this loop, because set_label() is what creates the
    // Gtk::Label child. The cast skips a button whose child is some other widget or none.
    for (auto* button : {&showEvidence_, &copyPrompt_}) {
        button->add_css_class("quiverleaf-small");
        // In a narrow report the titles shorten rather than widen the list.
        if (auto* title = dynamic_cast<Gtk::Label*>(button->get_child())) title->set_ellipsize(Pango::EllipsizeMode::END);
    }
    // The first button takes the row's spare width but keeps its natural size at the start, which
    // pushes the copy button to the far end.
    showEvidence_.set_hexpand(true);
    showEvidence_.set_halign(Gtk::Align::START);
    actions->append(showEvidence_);
    actions->append(copyPrompt_);
    append(*actions);

    // The selection is copied into the handler, because content is gone once the constructor
    // returns. The model is held by reference and has to outlive the card.
    showEvidence_.signal_clicked().connect([this, selection = content.evidence] { model_.inspectMarkup(selection); });
    // Capturing this is enough, since the button is a member and its handler goes with the card.
    // The list holds just this issue, so the prompt covers one finding, unlike the argument-free
    // call in ReviewList.
    copyPrompt_.signal_clicked().connect([this] {
        model_.copyFixPrompt(std::vector<quiverbed::ReviewIssue>{issue_});
    });
}

}  // namespace quiverleaf
