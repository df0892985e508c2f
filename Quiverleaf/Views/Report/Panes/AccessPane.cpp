/*
 * Draws a header and five cards from an AccessPaneContent value, which is made from the page's
 * snapshot, the model's original and the search. rebuild() is the one place that draws: it runs at
 * construction and again when the model signals a change to the original or the search, and it
 * replaces all the widgets. The buttons call back into the model, whose signals may in turn lead
 * here again. The button and expander lists point into the widgets of the latest rebuild(), while
 * adopt() can take a new snapshot without drawing.
 */
#include "Quiverleaf/Views/Report/Panes/AccessPane.h"

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/InspectionButtons.h"
#include "Quiverleaf/Views/Report/Panes/InspectionLabels.h"
#include "Quiverleaf/Views/Report/Panes/LabelValueRow.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/PaneCard.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"

namespace quiverleaf {
namespace {
using namespace InspectionWidgets;

constexpr int kAccessPaneSpacing = 22;
constexpr int kPolicyRowSpacing = 8;
constexpr int kFindingRowSpacing = 7;
constexpr int kRecordRowMargin = 7;
constexpr int kLimitationsMargin = 6;
constexpr int kCoverageDetailMargin = 5;
constexpr int kDiagnosticMargin = 4;
constexpr int kAccessHeaderSpacing = 6;
using ViewStyle::kSemibold;

Gtk::Box* horizontal() { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kAccessHeaderSpacing); }

// An empty state or a note, read as a stop of its own.
Gtk::Widget* secondaryLine(const std::string& text) {
    // The same text is drawn and spoken, so the two cannot drift apart.
    return readingStop(*ViewStyle::makeLabel(text, {.secondary = true}), text);
}

}  // namespace

// The model is held by reference and must outlive the pane. The snapshot must not be null, as
// rebuild() dereferences it at once.
AccessPane::AccessPane(OriginalComparison& model, std::shared_ptr<const PageSnapshot> snapshot,
                       ReportDisclosures* disclosures)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kAccessPaneSpacing), model_(model), snapshot_(std::move(snapshot)) {
    // Bound before the first rebuild(), which already asks rememberedExpanders_ for its expanders.
    // Without disclosures it stays unbound.
    if (disclosures) rememberedExpanders_.rememberIn(*disclosures, "access");
    originalChanged_ = model_.signal(ReaderModelGroup::original).connect([this] { rebuild(); });
    searchChanged_ = model_.signal(ReaderModelGroup::search).connect([this] { rebuild(); });
    rebuild();
}

AccessPane::~AccessPane() {
    // The slots are lambdas that capture this, which sigc++ does not track, so a connection left
    // open would call rebuild() on a destroyed pane.
    originalChanged_.disconnect();
    searchChanged_.disconnect();
}

void AccessPane::expandAll() {
    // Reaches the expanders of the latest rebuild() only; a later rebuild() makes new ones that
    // this call has not touched.
    for (auto* expander : expanders_) expander->set_expanded(true);
}

// Makes the content the new snapshot would give and compares it with what is drawn. If they are
// equal, the snapshot is swapped and the widgets stay. If not, nothing changes, not even
// snapshot_, and the caller has to act on the false. The snapshot must not be null.
bool AccessPane::adopt(std::shared_ptr<const PageSnapshot> snapshot) {
    const auto& original = model_.originalSnapshot();
    if (AccessPaneContent::make(*snapshot, original.get(), model_.originalResponse(), model_.search()) != content_)
        return false;
    snapshot_ = std::move(snapshot);
    return true;
}

void AccessPane::rebuild() {
    const auto& original = model_.originalSnapshot();
    // Stored as well as drawn, because adopt() compares against it. The original goes in as a
    // pointer since there may be none, while the page's snapshot is always needed.
    content_ = AccessPaneContent::make(*snapshot_, original.get(), model_.originalResponse(), model_.search());
    // These lists hold plain pointers to managed widgets that the loop below removes, so they are
    // emptied first and the card builders fill them again.
    inspectButtons_.clear();
    expanders_.clear();
    // responseCard() sets this only when the content has such an item, so without the reset it
    // would point to a removed button.
    showOriginalButton_ = nullptr;
    while (auto* child = get_first_child()) remove(*child);

    append(*Gtk::make_managed<PaneHeader>(content_.title, content_.detail));
    append(*responseCard(content_.response));
    append(*metadataCard(content_.metadata));
    append(*policyCard(content_.policy));
    append(*findingsCard(content_.findings));
    append(*coverageCard(content_.coverage));
}

// Records the button and hands it straight back, so a card can wrap it around a button while
// appending it.
Gtk::Button* AccessPane::inspectButton(Gtk::Button* button) {
    inspectButtons_.push_back(button);
    return button;
}

Gtk::Widget* AccessPane::responseCard(const AccessResponseCard& card) {
    auto* view = Gtk::make_managed<TitledCard>(card.title);
    // The items are drawn in the order the content lists them, so labelled rows, notes and the
    // button may be mixed freely.
    for (const auto& item : card.items) {
        if (const auto* row = std::get_if<LabelValue>(&item)) {
            view->append(*Gtk::make_managed<LabelValueRow>(row->label, row->value));
        } else if (const auto* note = std::get_if<AccessResponseCard::Note>(&item)) {
            view->append(*readingStop(*caption(note->text, false), note->text));
        } else if (const auto* button = std::get_if<AccessResponseCard::ShowOriginalHTML>(&item)) {
            showOriginalButton_ = textButton(button->title, [this] { model_.showOriginalHTML(); });
            view->append(*showOriginalButton_);
        }
    }
    if (card.redirects) {
        auto* lines = vertical(0);
        for (const auto& line : card.redirects->lines) lines->append(*caption(line, true, false));
        // The widget is new after each rebuild(), so the expander is asked for by a key that stays
        // the same. Keys must differ within the pane.
        auto* expander = rememberedExpanders_.expander("redirects", card.redirects->label, *lines);
        expanders_.push_back(expander);
        view->append(*expander);
    }
    return view;
}

Gtk::Widget* AccessPane::metadataCard(const AccessMetadataCard& card) {
    auto* view = Gtk::make_managed<TitledCard>(card.title);
    if (card.emptyState) view->append(*secondaryLine(*card.emptyState));
    for (const auto& row : card.rows) {
        auto* line = horizontal();
        auto* pair = Gtk::make_managed<LabelValueRow>(row.row.label, row.row.value);
        pair->set_hexpand(true);
        line->append(*pair);
        // The selection is copied into the handler, because row refers into content_, which the
        // next rebuild() overwrites.
        line->append(*inspectButton(iconButton(Symbol::markup, row.inspectHelp, [this, selection = row.inspectAction] {
            model_.inspectMarkup(selection);
        })));
        view->append(*line);
    }
    return view;
}

Gtk::Widget* AccessPane::policyCard(const AccessPolicyCard& card) {
    auto* view = Gtk::make_managed<TitledCard>(card.title);
    for (const auto& row : card.rows) {
        auto* record = vertical(kPolicyRowSpacing);
        // Adds to the card's own spacing: two neighbouring records stand 7 + 12 + 7 = 26 apart.
        record->set_margin_top(kRecordRowMargin);
        record->set_margin_bottom(kRecordRowMargin);
        auto* header = horizontal();
        // The title takes the free width itself: a wrapping label beside a spacer would be squeezed to its
        // narrowest.
        auto* title = subheadline(row.dimensionTitle, false, kSemibold);
        title->set_hexpand(true);
        header->append(*title);
        header->append(*Gtk::make_managed<MarkupBadge>(row.conclusionBadge));
        auto* inspect = iconButton(Symbol::information, row.inspectHelp, [this, selection = row.inspectAction] {
            model_.inspectMarkup(selection);
        });
        inspect->set_valign(Gtk::Align::CENTER);
        header->append(*inspectButton(inspect));
        // Only the header, explanation and profile form this stop. The source and matched rule are
        // appended to the record outside it, since each LabelValueRow is a stop of its own, and so
        // is the expander, which has to be operated separately.
        auto* said = vertical(kPolicyRowSpacing);
        said->append(*header);
        said->append(*subheadline(row.explanation, true));
        said->append(*caption(row.profile, false));
        // spokenSentences() joins two texts at a time, so the calls are nested to speak the title,
        // badge, explanation and profile in the order they are drawn.
        Accessibility::makeReadingStop(
            *said, spokenSentences(spokenSentences(spokenSentences(row.dimensionTitle, row.conclusionBadge),
                                                   row.explanation),
                                   row.profile));
        record->append(*said);
        if (row.source) record->append(*Gtk::make_managed<LabelValueRow>(row.source->label, row.source->value));
        if (row.matchedRule) {
            record->append(*Gtk::make_managed<LabelValueRow>(row.matchedRule->label, row.matchedRule->value));
        }
        if (row.limitations) {
            // Only the first line is shown, and limitations that are present must hold at least
            // one, as front() on an empty list is undefined.
            auto* text = caption(row.limitations->lines.front(), true);
            text->set_margin_top(kLimitationsMargin);
            auto* expander =
                rememberedExpanders_.expander("policy:" + std::to_string(row.index), row.limitations->label, *text);
            expanders_.push_back(expander);
            record->append(*expander);
        }
        view->append(*record);
    }
    if (card.emptyState) view->append(*secondaryLine(*card.emptyState));
    return view;
}

Gtk::Widget* AccessPane::findingsCard(const AccessFindingsCard& card) {
    auto* view = Gtk::make_managed<TitledCard>(card.title);
    if (card.emptyState) view->append(*secondaryLine(*card.emptyState));
    for (const auto& row : card.rows) {
        auto* finding = vertical(kFindingRowSpacing);
        finding->set_margin_top(kRecordRowMargin);
        finding->set_margin_bottom(kRecordRowMargin);
        auto* header = horizontal();
        header->append(*Gtk::make_managed<MarkupBadge>(row.severityBadge));
        header->append(*ViewStyle::makeLabel(row.code, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                                        .monospace = true,
                                                        .secondary = true}));
        header->append(*flexibleSpace());
        header->append(*inspectButton(textButton(row.evidenceTitle, [this, selection = row.evidenceAction] {
            model_.inspectMarkup(selection);
        })));
        // As in the policy card, the source row stays outside the stop. The spoken text leaves out
        // the title of the evidence button, though the button sits inside.
        auto* said = vertical(kFindingRowSpacing);
        said->append(*header);
        said->append(*ViewStyle::makeLabel(row.explanation, {.selectable = true}));
        Accessibility::makeReadingStop(
            *said, spokenSentences(spokenSentences(row.severityBadge, row.code), row.explanation));
        finding->append(*said);
        if (row.source) finding->append(*Gtk::make_managed<LabelValueRow>(row.source->label, row.source->value));
        if (row.limitationsLine) finding->append(*caption(*row.limitationsLine, false));
        view->append(*finding);
    }
    return view;
}

Gtk::Widget* AccessPane::coverageCard(const AccessCoverageCard& card) {
    auto* view = Gtk::make_managed<TitledCard>(card.title);
    for (std::size_t i = 0; i < card.rows.size(); ++i) {
        const auto& row = card.rows[i];
        auto* label = horizontal();
        label->set_hexpand(true);
        auto* name = ViewStyle::makeLabel(row.capability, {});
        // The name takes the free width, which moves the state to the far end of the row.
        name->set_hexpand(true);
        label->append(*name);
        label->append(*ViewStyle::makeLabel(row.state, {.secondary = true}));
        auto* detail = caption(row.detail, true);
        detail->set_margin_top(kCoverageDetailMargin);
        // The key follows the row's position, so the first row is "coverage:0" whatever its
        // capability; if the rows change order, a key passes to another capability.
        auto* expander = rememberedExpanders_.expander("coverage:" + std::to_string(i), *label, *detail);
        expanders_.push_back(expander);
        view->append(*expander);
    }
    auto* diagnostics = vertical(0);
    for (const auto& message : card.diagnostics.lines) {
        auto* line = caption(message, true);
        line->set_margin_top(kDiagnosticMargin);
        line->set_margin_bottom(kDiagnosticMargin);
        diagnostics->append(*line);
    }
    // Added even when there are no diagnostic lines, unlike the redirects and limitations
    // expanders, which appear only when the content has them; it then opens onto an empty box.
    auto* expander = rememberedExpanders_.expander("diagnostics", *ViewStyle::makeLabel(card.diagnostics.label, {}),
                                                   *diagnostics);
    expanders_.push_back(expander);
    view->append(*expander);
    return view;
}

}  // namespace quiverleaf
