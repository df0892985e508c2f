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

Gtk::Widget* permissionCard(ReaderModel& model, const CrawlPermissionCard& card) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kCardSpacing);
    box->add_css_class("quiverleaf-crawl-card");
    box->set_hexpand(true);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* title = ViewStyle::makeLabel(L10n::string(card.title), {.size = ViewStyle::pointSize(TextRole::body),
                                                                 .weight = kSemibold});
    title->set_hexpand(true);
    title->set_valign(Gtk::Align::CENTER);
    top->append(*title);
    top->append(*Gtk::make_managed<MarkupBadge>(card.conclusion));
    top->append(*makeInspectSourceButton(model, ReaderSelection{ReaderSelection::Policy{card.policyIndex}},
                                         L10n::string(card.title)));
    box->append(*top);
    box->append(*ViewStyle::makeLabel(card.explanation, {.size = ViewStyle::pointSize(TextRole::subheadline),
                                                         .selectable = true}));
    box->append(*ViewStyle::makeLabel(L10n::string(card.note),
                                      {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true}));
    if (!card.source.empty()) {
        box->append(*ViewStyle::makeLabel(L10n::string(card.source),
                                          {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true}));
    }
    // The card is read as one: the crawler, its verdict and why.
    Accessibility::makeReadingStop(*box, PaneSpokenText::crawlerCard(card));
    return box;
}
}  // namespace

CrawlingSummary::CrawlingSummary(ReaderModel& model, const quiverbed::PageSnapshot& snapshot,
                                 std::shared_ptr<Clipboard> clipboard, OpenExternally open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kPaneSpacing),
      content_(CrawlingSummaryContent::make(snapshot, model.originalResponse())) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    append(*Gtk::make_managed<PaneHeader>(L10n::string(kCrawlingTitle), L10n::string(kCrawlingDetail)));
    for (const auto& card : content_.cards) append(*permissionCard(model, card));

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
    append(*Gtk::make_managed<ExternalToolLinks>(snapshot, group.tools, group.title,
                                                 clipboard ? std::move(clipboard) : model.clipboard(),
                                                 std::move(open)));
    const auto caveat = L10n::string(content_.caveat);
    append(*readingStop(*ViewStyle::makeLabel(caveat, {.size = ViewStyle::pointSize(TextRole::caption),
                                                       .secondary = true}),
                        caveat));
}

}  // namespace quiverleaf
