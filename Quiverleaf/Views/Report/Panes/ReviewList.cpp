/*
 * Shows the review findings and keeps them in step with the model. The constructor builds the
 * fixed widgets, appends those its part calls for, connects refresh() to three groups of model
 * changes and calls it once for the first fill. refresh() derives the pane's content anew each
 * time, rebuilds the tiles and switches the messages on or off, while updateCards() reuses the
 * cards whose issue is unchanged, so that a new search text does not rebuild them all.
 */
#include "Quiverleaf/Views/Report/Panes/ReviewList.h"

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Model/Report/Panes/ReviewPaneContent.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/CountTileView.h"
#include "Quiverleaf/Views/Report/Panes/SymbolLabel.h"

namespace quiverleaf {

namespace {
constexpr const char* kReviewTitle = "What to improve";
constexpr const char* kReviewDetail = "Specific observations, why they matter, and what a developer should check "
                                      "next. These are page checks, not a ranking score.";
constexpr const char* kNoIssues = "No issues flagged by these checks";
constexpr const char* kNoIssuesDetail =
    "This does not establish indexing, rankings, content quality or performance. Use the review prompt to "
    "investigate the repository and identify what needs further evidence.";
constexpr const char* kNoMatch = "No findings match this filter.";
constexpr const char* kCopyHelp = "Copy all findings, evidence and a safe implementation brief for your chosen LLM.";
constexpr const char* kPromptNote = "The prompt includes this page’s URL and observed markup. Review it before "
                                    "sharing. No AI request is sent by Quiverleaf.";

constexpr int kReviewPaneSpacing = 16;
constexpr int kReviewTileSpacing = 20;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;
}  // namespace

ReviewList::ReviewList(ReviewFindings& model, ReportDisclosures* disclosures, Part part)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kReviewPaneSpacing),
      model_(model),
      disclosures_(disclosures),
      part_(part),
      tiles_(Gtk::Orientation::HORIZONTAL, kReviewTileSpacing),
      noIssues_(Gtk::Orientation::VERTICAL, kReviewPaneSpacing),
      cards_(Gtk::Orientation::VERTICAL, kReviewPaneSpacing) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    auto* noIssuesLabel = makeSymbolLabel(Symbol::checkmarkCircle, L10n::string(kNoIssues),
                                          {.size = ViewStyle::pointSize(TextRole::body), .weight = kSemibold});
    noIssuesLabel->add_css_class("quiverleaf-tint-green");
    noIssues_.append(*noIssuesLabel);
    noIssues_.append(*ViewStyle::makeLabel(L10n::string(kNoIssuesDetail),
                                           {.size = ViewStyle::pointSize(TextRole::subheadline), .secondary = true}));
    Accessibility::makeReadingStop(noIssues_, spokenSentences(L10n::string(kNoIssues), L10n::string(kNoIssuesDetail)));
    // The counts are not known yet, so refresh() names the row once it has them.
    Accessibility::makeReadingStop(tiles_, "");
    noMatch_.set_text(L10n::string(kNoMatch));
    ViewStyle::apply(noMatch_, {.size = ViewStyle::pointSize(TextRole::body), .secondary = true});
    // Down comes to it where the findings would be.
    Accessibility::makeReadingStop(noMatch_, noMatch_.get_text());
    copyButton_.add_css_class("suggested-action");
    copyButton_.set_halign(Gtk::Align::START);
    ViewStyle::setTooltip(copyButton_, L10n::string(kCopyHelp));
    copyButton_.signal_clicked().connect([this] { model_.copyFixPrompt(); });

    // The head has the title, the tiles and the no-issues message, the end has the no-match
    // message and the copy button with its note, and the whole has both with the cards between.
    // The widgets are set up whichever part this is, so refresh() can update them without
    // checking.
    if (part_ != Part::end) {
        append(*Gtk::make_managed<PaneHeader>(L10n::string(kReviewTitle), L10n::string(kReviewDetail)));
        append(tiles_);
        append(noIssues_);
    }
    if (part_ == Part::whole) append(cards_);
    if (part_ != Part::head) {
        append(noMatch_);
        append(copyButton_);
        const auto note = L10n::string(kPromptNote);
        append(*readingStop(*ViewStyle::makeLabel(note, {.size = ViewStyle::pointSize(TextRole::caption),
                                                         .secondary = true}),
                            note));
    }

    // mem_fun() on a widget is tracked by sigc, so these connections end by themselves when the
    // list is destroyed before the model.
    for (auto group : {ReaderModelGroup::report, ReaderModelGroup::search, ReaderModelGroup::promptCopied}) {
        model_.signal(group).connect(sigc::mem_fun(*this, &ReviewList::refresh));
    }
    refresh();
}

void ReviewList::refresh() {
    const auto& issues = model_.reviewIssues();
    const auto content = ReviewPaneContent::make(issues, model_.search(), model_.promptCopied());

    while (auto* child = tiles_.get_first_child()) tiles_.remove(*child);
    for (const auto& tile : content.tiles) tiles_.append(*Gtk::make_managed<CountTileView>(tile));
    // A hidden child takes no spacing in the box, so an empty row leaves no gap of 16.
    tiles_.set_visible(!content.tiles.empty());
    Accessibility::setName(tiles_, PaneSpokenText::counts(content.tiles));
    noIssues_.set_visible(content.showsNoIssues);
    // A head or an end passes an empty list and so never makes cards.
    updateCards(part_ == Part::whole ? content.shownIssues : std::vector<const quiverbed::ReviewIssue*>{});
    noMatch_.set_visible(content.showsNoMatch);
    copyButton_.set_child(*makeSymbolLabel(content.copyButton.symbol, L10n::string(content.copyButton.title),
                                           {.size = ViewStyle::pointSize(TextRole::body), .singleLine = true}));
    // A button with a composed child has no name of its own for assistive technologies.
    Accessibility::setName(copyButton_, L10n::string(content.copyButton.title));
}

// Matches cards to issues by id, and expects an id once in the list. A card is kept if its issue
// compares equal; otherwise a new one is made. With cards A, B and C and a list of C, a changed A
// and D, C is kept, A and D get new cards, and the old A and B are removed.
void ReviewList::updateCards(const std::vector<const quiverbed::ReviewIssue*>& shown) {
    std::map<std::string, ReviewCard*> kept;
    std::vector<ReviewCard*> ordered;
    for (const auto* issue : shown) {
        auto existing = cardsByID_.find(issue->id);
        if (existing != cardsByID_.end() && existing->second->issue() == *issue) {
            ordered.push_back(existing->second);
            // Taking a kept card out of the old map leaves in it just the cards to remove below,
            // an outdated one with the same id included.
            cardsByID_.erase(existing);
        } else {
            auto* card = Gtk::make_managed<ReviewCard>(*issue, model_);
            if (disclosures_) {
                followDisclosure(card->disclosure(), *disclosures_,
                                 ReportDisclosures::key(std::string(rawValue(ReaderPane::improvements)), issue->id));
            }
            ordered.push_back(card);
        }
        kept[issue->id] = ordered.back();
    }
    // Cards the filter removed are dropped; shown again, they open as the disclosures remember them.
    for (auto& [id, card] : cardsByID_) cards_.remove(*card);
    cardsByID_ = std::move(kept);
    Gtk::Widget* previous = nullptr;
    // Puts the cards in list order without unparenting the kept ones. A card already in the box
    // has to be reordered and a new one inserted, as GTK's insert calls take only a widget without
    // a parent.
    for (auto* card : ordered) {
        const bool placed = card->get_parent() != nullptr;
        if (previous && placed) {
            cards_.reorder_child_after(*card, *previous);
        } else if (previous) {
            cards_.insert_child_after(*card, *previous);
        } else if (placed) {
            cards_.reorder_child_at_start(*card);
        } else {
            cards_.insert_child_at_start(*card);
        }
        previous = card;
    }
    cards_.set_visible(!ordered.empty());
}

std::vector<ReviewCard*> ReviewList::cards() {
    std::vector<ReviewCard*> shown;
    // Read from the box, which is in shown order, and not from the map keyed by id. The static
    // cast relies on updateCards() putting nothing but ReviewCards there.
    for (auto* child = cards_.get_first_child(); child; child = child->get_next_sibling()) {
        shown.push_back(static_cast<ReviewCard*>(child));
    }
    return shown;
}

}  // namespace quiverleaf
