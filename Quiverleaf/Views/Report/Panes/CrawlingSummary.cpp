/*
 * Builds a column of crawler cards, a collapsed disclosure, external tool links and a closing
 * caveat from one page snapshot and the model's original response. A later snapshot goes through
 * adopt, which derives the content again, checks that the same crawlers come in the same order,
 * and only then has each card update its own labels. Cards and content entries are paired by index
 * throughout. Text and spoken names are written only where they differ, so a reader or the focus
 * inside a card is left undisturbed.
 */
#include "Quiverleaf/Views/Report/Panes/CrawlingSummary.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/InspectSourceButton.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/OpenInBrowser.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"

namespace quiverleaf {

namespace {
constexpr const char* kCrawlingTitle = "Crawling, indexing & confidence";
constexpr const char* kCrawlingDetail = "A successful response is useful evidence. It does not tell us whether a "
                                        "search engine indexed the page or an LLM understood it.";
constexpr const char* kDeveloperDetails = "Developer details: response, metadata, directives and coverage";
constexpr const char* kDetailsPlaceholder = "Response, metadata, directives and coverage are not shown here yet.";

constexpr int kPaneSpacing = 16;
constexpr int kCardSpacing = 7;
constexpr int kDetailsTopMargin = 12;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;

// Says what differs only: a label or a name told again would be read again where the reader is.
void showText(Gtk::Label& label, const std::string& text) {
    if (std::string(label.get_text()) != text) ViewStyle::setText(label, text);
}
void setSpoken(Gtk::Widget& stop, const std::string& spoken) {
    if (Accessibility::nameOf(stop) != spoken) Accessibility::setName(stop, spoken);
}
}  // namespace

// A crawler's card, read as one: the crawler, its verdict and why. It shows another card of the same crawler in
// place, so the reader on it stays where they are.
class CrawlingSummary::PermissionCard final : public Gtk::Box {
public:
    // The labels whose text can change are kept as members for show to update. The title and the
    // inspect button's label are set once here, which is why a card can't be handed to another
    // crawler.
    PermissionCard(CrawlingEvidence& model, const CrawlPermissionCard& card)
        : Gtk::Box(Gtk::Orientation::VERTICAL, kCardSpacing), card_(card) {
        add_css_class("quiverleaf-crawl-card");
        set_hexpand(true);
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* title = ViewStyle::makeLabel(L10n::string(card.title), {.size = ViewStyle::pointSize(TextRole::body),
                                                                     .weight = kSemibold});
        title->set_hexpand(true);
        title->set_valign(Gtk::Align::CENTER);
        top->append(*title);
        conclusion_ = Gtk::make_managed<MarkupBadge>(card.conclusion);
        top->append(*conclusion_);
        // The record it inspects is the card's as shown now.
        top->append(*makeInspectSourceButton(
            model, [this] { return ReaderSelection{ReaderSelection::Policy{card_.policyIndex}}; },
            L10n::string(card.title)));
        append(*top);
        explanation_ = ViewStyle::makeLabel(card.explanation, {.size = ViewStyle::pointSize(TextRole::subheadline),
                                                                .selectable = true});
        append(*explanation_);
        note_ = ViewStyle::makeLabel(L10n::string(card.note),
                                     {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true});
        append(*note_);
        source_ = ViewStyle::makeLabel(L10n::string(card.source),
                                       {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true});
        // Hidden rather than left out, so show can bring it back when a later snapshot names a
        // source. Left visible while empty, it would still add a 7 pixel gap under the note.
        source_->set_visible(!card.source.empty());
        append(*source_);
        Accessibility::makeReadingStop(*this, PaneSpokenText::crawlerCard(card));
    }

    // False, unchanged, for another crawler's card.
    bool show(const CrawlPermissionCard& card) {
        // Checked before anything is touched, so a refusal leaves the card exactly as it was.
        if (card.title != card_.title) return false;
        // The verdict and explanation are shown as they come, while the note and source are looked
        // up in the localization first, as in the constructor.
        showText(*conclusion_, card.conclusion);
        showText(*explanation_, card.explanation);
        showText(*note_, L10n::string(card.note));
        showText(*source_, L10n::string(card.source));
        source_->set_visible(!card.source.empty());
        // The spoken name is held apart from the labels, so it has to be refreshed with them or
        // the card would be read out with its old verdict.
        setSpoken(*this, PaneSpokenText::crawlerCard(card));
        // Needed even when no text changed: the inspect button reads policyIndex from card_ when
        // pressed. If the crawler's record moved from index 2 to 5, the button would otherwise
        // still select 2.
        card_ = card;
        return true;
    }

private:
    // The card's own copy, because the content passed to show belongs to the caller and is moved
    // from after the update.
    CrawlPermissionCard card_;
    MarkupBadge* conclusion_ = nullptr;
    Gtk::Label* explanation_ = nullptr;
    Gtk::Label* note_ = nullptr;
    Gtk::Label* source_ = nullptr;
};

CrawlingSummary::CrawlingSummary(CrawlingEvidence& model, const quiverbed::PageSnapshot& snapshot,
                                 std::shared_ptr<Clipboard> clipboard, OpenExternally open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kPaneSpacing),
      content_(CrawlingSummaryContent::make(snapshot, model.originalResponse())) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    append(*Gtk::make_managed<PaneHeader>(L10n::string(kCrawlingTitle), L10n::string(kCrawlingDetail)));
    // One card for each content entry, in the same order; adopt relies on this to match cards_[i]
    // with content_.cards[i].
    for (const auto& card : content_.cards) {
        cards_.push_back(Gtk::make_managed<PermissionCard>(model, card));
        append(*cards_.back());
    }

    // The disclosure is a member, not a managed widget, and adopt never touches it, so its open
    // state and whatever child it has been given survive a new snapshot.
    developerDetails_.set_label_widget(*ViewStyle::makeLabel(
        L10n::string(kDeveloperDetails), {.size = ViewStyle::pointSize(TextRole::body), .weight = kSemibold}));
    Accessibility::setName(developerDetails_, L10n::string(kDeveloperDetails));
    auto* placeholder = ViewStyle::makeLabel(L10n::string(kDetailsPlaceholder),
                                             {.size = ViewStyle::pointSize(TextRole::subheadline), .secondary = true});
    placeholder->set_margin_top(kDetailsTopMargin);
    developerDetails_.set_child(*placeholder);
    developerDetails_.set_expanded(false);
    append(developerDetails_);

    const auto group = ExternalToolGroups::agentReadiness();
    tools_ = Gtk::make_managed<ExternalToolLinks>(snapshot, group.tools, group.title,
                                                  clipboard ? std::move(clipboard) : model.clipboard(),
                                                  std::move(open));
    append(*tools_);
    const auto caveat = L10n::string(content_.caveat);
    caveat_ = ViewStyle::makeLabel(caveat, {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true});
    // The stop carries the caveat as its own spoken text, so both pointers are kept and adopt
    // updates the label and the stop separately.
    caveatStop_ = readingStop(*caveat_, caveat);
    append(*caveatStop_);
}

// Works in two passes, first comparing and then changing, so that a false result means no widget
// has been altered.
bool CrawlingSummary::adopt(CrawlingEvidence& model, const quiverbed::PageSnapshot& snapshot) {
    auto content = CrawlingSummaryContent::make(snapshot, model.originalResponse());
    // Equal sizes also make the indexing below valid, since content_ and cards_ always have the
    // same length.
    if (content.cards.size() != cards_.size()) return false;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // Order counts as well as membership: the same two crawlers swapped are refused. Were
        // cards updated in this loop, a mismatch at the third would leave two showing the new
        // snapshot and the rest the old one.
        if (content.cards[i].title != content_.cards[i].title) return false;
    }
    // The result of show can be ignored, as the titles it would refuse on were all matched above.
    for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->show(content.cards[i]);
    const auto caveat = L10n::string(content.caveat);
    showText(*caveat_, caveat);
    setSpoken(*caveatStop_, caveat);
    // The links rebuild themselves only if their own content differs, so for an unchanged page
    // address and note the focus can stay on a tool button.
    tools_->setSnapshot(snapshot);
    // Moved last, since the cards and the caveat above still read from it.
    content_ = std::move(content);
    return true;
}

}  // namespace quiverleaf
