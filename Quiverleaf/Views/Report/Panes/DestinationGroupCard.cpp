#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/InspectSourceButton.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"

namespace quiverleaf {

namespace {
constexpr const char* kInspectDestination = "Inspect destination";
constexpr CountedText kOccurrences{"%lld occurrence · view labels and markup",
                                   "%lld occurrences · view labels and markup"};

constexpr int kDestinationRowSpacing = 10;
constexpr int kBadgeSpacing = 8;
constexpr int kDestinationOccurrenceSpacing = 4;
constexpr int kOccurrenceMargin = 4;

using ViewStyle::TextRole;

// What the card shows: its content but for the links' ids.
LinkGroupContent shown(LinkGroupContent content) {
    content.firstLinkID.clear();
    for (auto& line : content.occurrences) line.linkID.clear();
    return content;
}
}  // namespace

DestinationGroupCard::DestinationGroupCard(OutlineNavigation& model,
                                           const std::vector<const quiverbed::LinkOccurrence*>& group)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kDestinationRowSpacing),
      model_(model),
      content_(LinkGroupContent::make(group, model.parsedDocument())) {
    // The card reads from its first link's side: its label from there, its buttons at the far end.
    const auto direction = gtkDirection(content_.direction);
    set_direction(direction);
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    const double caption = ViewStyle::pointSize(TextRole::caption);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    top->set_direction(direction);
    auto* label = ViewStyle::makeValueLabel(content_.markdownLabel,
                                            {.size = ViewStyle::pointSize(TextRole::subheadline), .monospace = true,
                                             .direction = content_.direction});
    label->set_hexpand(true);
    label->set_valign(Gtk::Align::START);
    // The link says what its card shows beside it: where it goes, its badges, and how often it occurs.
    std::string described = content_.spokenDestination;
    for (const auto& badge : content_.badges) described = spokenSentences(described, badge);
    // A stop the arrows read the card by, on to its occurrences' disclosure, which Tab alone would reach.
    Accessibility::makeReadingStop(*label, content_.spokenLabel);
    Accessibility::setDescription(*label, described);
    // Followed, the link opens its destination where "Inspect destination" would; one that opens nowhere here
    // shows its markup instead.
    Accessibility::makeLink(*label, [this, &model] {
        if (content_.inspectableDestination) model.open(*content_.inspectableDestination);
        else model.inspectMarkup(ReaderSelection{ReaderSelection::Link{content_.firstLinkID}});
    });
    link_ = label;
    top->append(*label);
    auto* inspect = makeInspectSourceButton(
        model, [this] { return ReaderSelection{ReaderSelection::Link{content_.firstLinkID}}; });
    inspect->set_valign(Gtk::Align::START);
    top->append(*inspect);
    append(*top);

    auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kBadgeSpacing);
    badges->set_direction(direction);
    for (const auto& badge : content_.badges) badges->append(*Gtk::make_managed<MarkupBadge>(badge));
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    badges->append(*spacer);
    if (content_.inspectableDestination) {
        inspectDestination_ = Gtk::make_managed<Gtk::Button>(L10n::string(kInspectDestination));
        inspectDestination_->add_css_class("quiverleaf-small");
        inspectDestination_->set_valign(Gtk::Align::CENTER);
        Accessibility::markSecondary(*inspectDestination_);
        inspectDestination_->signal_clicked().connect(
            [&model, url = *content_.inspectableDestination] { model.open(url); });
        badges->append(*inspectDestination_);
    }
    append(*badges);

    if (content_.occurrenceCount) {
        occurrences_ = Gtk::make_managed<Gtk::Expander>();
        const auto title = localizedCount(kOccurrences, *content_.occurrenceCount);
        occurrences_->set_label_widget(*ViewStyle::makeLabel(title, {.size = caption}));
        // A disclosure reads its title only when told it.
        Accessibility::setName(*occurrences_, title);
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        for (std::size_t index = 0; index < content_.occurrences.size(); ++index) {
            const auto& line = content_.occurrences[index];
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
            row->set_direction(gtkDirection(line.direction));
            row->set_margin_top(kOccurrenceMargin);
            row->set_margin_bottom(kOccurrenceMargin);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kDestinationOccurrenceSpacing);
            texts->set_hexpand(true);
            texts->set_valign(Gtk::Align::CENTER);
            auto* label = ViewStyle::makeValueLabel(line.markdownLabel,
                                                    {.size = caption, .monospace = true, .direction = line.direction});
            // Read as the link's words and where it goes, not as the markup that shows them.
            Accessibility::setName(*label, line.spokenLabel);
            Accessibility::setDescription(*label, line.spokenDestination);
            texts->append(*label);
            texts->append(*ViewStyle::makeLabel(line.annotation, {.size = ViewStyle::pointSize(TextRole::caption2),
                                                                  .secondary = true}));
            // Open, each occurrence is a stop Down comes to: its words, where it goes and where it stands.
            Accessibility::makeReadingStop(
                *texts, spokenSentences(spokenSentences(line.spokenLabel, line.spokenDestination), line.annotation));
            row->append(*texts);
            const auto selection = [this, index] {
                return ReaderSelection{ReaderSelection::Link{content_.occurrences[index].linkID}};
            };
            row->append(*makeInspectSourceButton(model, selection, line.spokenLabel));
            list->append(*row);
        }
        occurrences_->set_child(*list);
        append(*occurrences_);
    }
}

bool DestinationGroupCard::adopt(const std::vector<const quiverbed::LinkOccurrence*>& group) {
    auto content = LinkGroupContent::make(group, model_.parsedDocument());
    if (!(shown(content) == shown(content_))) return false;
    content_ = std::move(content);
    return true;
}

}  // namespace quiverleaf
