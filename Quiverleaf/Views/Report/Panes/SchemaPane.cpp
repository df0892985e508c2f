/*
 * Turns a page's structured data into a column of widgets and keeps it in step with the reader
 * model. A report signal leads to rebuild(), which makes the content, drops the old children and
 * lays out new ones; a search signal only hands the card column another list of entities. Cards
 * are known by their index in the presentation's entities, so the presentation, the filter, the
 * estimated heights and the column's items must change together. When a new report shows the same
 * data, adopt() and rebuild() renew the pointers and keep the widgets.
 */
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"

#include <numeric>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Report/Panes/InspectionButtons.h"
#include "Quiverleaf/Views/Report/Panes/InspectionLabels.h"
#include "Quiverleaf/Views/Report/Panes/LongText.h"
#include "Quiverleaf/Views/Report/Panes/PaneCard.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {
namespace {
using namespace InspectionWidgets;

constexpr int kSchemaPaneSpacing = 20;
constexpr int kSummarySpacing = 10;
constexpr int kIssueSpacing = 4;
constexpr int kEntitySpacing = 14;
constexpr int kEntityHeaderSpacing = 6;
constexpr int kPropertySpacing = 5;
constexpr int kBlockSpacing = 10;
constexpr int kRawTextMargin = 8;
constexpr int kOccurrenceSpacing = 4;
using ViewStyle::kMedium;

// What an entity card takes before it is built: its margins and header, and a line per label and value. Close
// enough that the scrollbar barely moves as cards are built.
constexpr double kEstimatedCardChrome = 2 * 18 + 40;
constexpr double kEstimatedLabelLine = 14;
// Holds the gap that goes with a value, so a caller that hands the spacing over separately takes
// it off again.
constexpr double kEstimatedValueLine = 16 + kPropertySpacing;

// Adds a row for the identifier and one for each property. With an identifier and two properties
// of 1 and 3 values: 76 for the chrome, 49 (14 + 14 + 21) for the identifier, 49 and 91 (14 + 14 +
// 63) for the properties, 265 in all.
double estimatedCardHeight(const SchemaEntityPresentation& entity) {
    double height = kEstimatedCardChrome;
    const auto row = [&](std::size_t values) {
        height += kEntitySpacing + kEstimatedLabelLine + static_cast<double>(values) * kEstimatedValueLine;
    };
    if (entity.identifier) row(1);
    for (const auto& property : entity.properties) row(property.values.size());
    return height;
}

// An entity card with its "Markup" button at hand.
class EntityCardView final : public PaneCard {
public:
    explicit EntityCardView(int spacing) : PaneCard(spacing) {}
    Gtk::Button* markup = nullptr;
};

Tint tint(StatusTint tint) {
    switch (tint) {
        case StatusTint::green: return Tint::green;
        case StatusTint::orange: return Tint::orange;
        case StatusTint::secondary: return Tint::none;
    }
    // Reached only by a value outside the enumerators; it is drawn without a tint, as secondary
    // is.
    return Tint::none;
}


// Past this many rows, a card builds its properties, and a property its values, as they come into view, as the
// pane does its cards: one list of 12,000 items would otherwise hold the window for seconds.
constexpr std::size_t kRowsBuiltAtOnce = 40;

// The rows in a column: all at once when they are few, otherwise as they come into view.
// The rows show the part of the box given.
void appendRows(Gtk::Box& box, std::size_t count, int spacing, LazyCardColumn::Estimate estimate,
                LazyCardColumn::Create create, const std::optional<ShownPart>& shown) {
    // With 40 rows or fewer `spacing` goes unused and the gaps are the box's own, so callers pass
    // the spacing they gave the box; otherwise the gaps would change at the 41st row.
    if (count <= kRowsBuiltAtOnce) {
        // The shown part is passed on even here, since a row built at once may hold a lazy column
        // of its own.
        for (std::size_t row = 0; row < count; ++row) box.append(*create(row, LazyItemBuild{shown}));
        return;
    }
    // From here on the callbacks outlive this call: whatever they read must be captured by value
    // or owned by something they capture.
    auto* rows = Gtk::make_managed<LazyCardColumn>(spacing, std::move(create), std::move(estimate), shown);
    rows->keepEndsBuilt();
    std::vector<std::size_t> items(count);
    // Each item is simply its row number, 0 to count - 1, so the callbacks can index the source
    // list with it.
    std::iota(items.begin(), items.end(), std::size_t{0});
    rows->setItems(std::move(items));
    box.append(*rows);
}

// Leaves out the gap above the row, unlike estimatedCardHeight(), because the column is given its
// spacing apart: 3 values make 14 + 63 = 77, not 91.
double estimatedRowHeight(const SchemaPropertyRow& row) {
    return kEstimatedLabelLine + static_cast<double>(row.values.size()) * kEstimatedValueLine;
}

// The card it belongs to is shared by its rows built later.
Gtk::Widget* propertyRow(std::shared_ptr<const SchemaEntityCard> card, const SchemaPropertyRow& row,
                         const std::function<void(const std::string&)>& copyText,
                         const std::optional<ShownPart>& shown) {
    auto* box = vertical(kPropertySpacing);
    box->append(*caption(row.label, false));
    // The callback keeps `row` by reference, which holds only because `row` lies inside `card`,
    // whose shared pointer it copies. A row from anywhere else could be gone by the time a value
    // is built.
    appendRows(*box, row.values.size(), kPropertySpacing,
               [](std::size_t) { return kEstimatedValueLine - kPropertySpacing; },
               [card, &row, copyText](std::size_t value, const LazyItemBuild&) -> Gtk::Widget* {
                   return longText(row.values[value], {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline),
                                                       .selectable = true},
                                   copyText);
               },
               shown);
    // The spoken text comes from the data, not from the labels, so it has every value even while
    // some are not built.
    Accessibility::makeReadingStop(*box, PaneSpokenText::labelled(row.label, row.values));
    return box;
}

// A line of a caption's size, read as a stop of its own.
Gtk::Widget* captionStop(const std::string& text, bool selectable) {
    return readingStop(*caption(text, selectable), text);
}

}  // namespace

// The snapshot must not be null: the first rebuild() reads it. The column's callbacks only hold
// `this` and run against whatever presentation and heights are current when they are called.
SchemaPane::SchemaPane(SchemaEntities& model, std::shared_ptr<const PageSnapshot> snapshot,
                       ReportDisclosures* disclosures, std::optional<ShownPart> shown)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kSchemaPaneSpacing), model_(model), snapshot_(std::move(snapshot)),
      entityCards_(
          kSchemaPaneSpacing,
          [this](std::size_t entity, const LazyItemBuild& build) { return entityCard(entity, build.shown); },
          [this](std::size_t entity) {
              // An entity without an estimate counts as 0 high instead of being read past the end
              // of the list.
              return entity < estimatedHeights_.size() ? estimatedHeights_[entity] : 0.0;
          },
          shown) {
    // Down and Up read every card in turn, wherever the view is.
    entityCards_.keepEndsBuilt();
    // Must come before rebuild(), where blockView() asks for its expanders and their remembered
    // state.
    if (disclosures) rememberedExpanders_.rememberIn(*disclosures, "schema");
    reportChanged_ = model_.signal(ReaderModelGroup::report).connect([this] { rebuild(); });
    searchChanged_ = model_.signal(ReaderModelGroup::search).connect([this] { filterEntities(); });
    rebuild();
}

// The handlers are lambdas holding a plain `this`, which sigc++ does not track; left connected,
// the model's next signal would call into a destroyed pane.
SchemaPane::~SchemaPane() {
    reportChanged_.disconnect();
    searchChanged_.disconnect();
}

// Reaches just the blocks of the current layout, as rebuild() empties the list before blockView()
// fills it again.
void SchemaPane::expandAll() {
    for (auto* expander : expanders_) expander->set_expanded(true);
}

// Walks the column's items, not its built cards, to get the shown order, and skips those not
// built: with items 0, 3 and 7 and only 0 and 7 built, two buttons come back.
std::vector<Gtk::Button*> SchemaPane::markupButtons() const {
    std::vector<Gtk::Button*> buttons;
    for (const auto entity : entityCards_.items()) {
        const auto card = entityCards_.builtCards().find(entity);
        if (card == entityCards_.builtCards().end()) continue;
        if (auto* view = dynamic_cast<EntityCardView*>(card->second)) buttons.push_back(view->markup);
    }
    return buttons;
}

// Runs the cheaper tests first and makes a whole content to compare only at the end. Without a
// presentation or a filter it answers false, so such a pane is laid out anew on each report.
bool SchemaPane::showsSameAs(const PageSnapshot& snapshot) const {
    const auto* presentation = model_.schemaPresentation();
    if (!presentation_ || !presentation || !model_.schemaEntityFilter()) return false;
    if (snapshot.provenance.finalURL != snapshot_->provenance.finalURL) return false;
    if (presentation != presentation_ && !(*presentation == *presentation_)) return false;
    return SchemaPaneContent::make(snapshot, presentation) == content_;
}

bool SchemaPane::adopt(std::shared_ptr<const PageSnapshot> snapshot) {
    // Everything is checked before the first assignment, so a refusal leaves the pane untouched.
    if (!snapshot || !showsSameAs(*snapshot)) return false;
    snapshot_ = std::move(snapshot);
    // The cards hold their own texts; only what makes new ones moves to the new report.
    presentation_ = model_.schemaPresentation();
    // Taken together with the presentation, because the filter's results are positions in it.
    filter_ = model_.schemaEntityFilter();
    filterEntities();
    return true;
}

void SchemaPane::rebuild() {
    // A report that shows the same, such as the capture this pane adopted, keeps the cards as they are.
    if (const auto& shown = model_.snapshot(); shown && showsSameAs(*shown)) {
        // The widgets stay, but cards built later read presentation_ and the next search reads
        // filter_, so both must point at the model's current objects.
        presentation_ = model_.schemaPresentation();
        filter_ = model_.schemaEntityFilter();
        filterEntities();
        return;
    }
    // Counted past the early return, so kept layouts do not add to it; it is 1 once the
    // constructor is done.
    ++rebuildCount_;
    content_ = SchemaPaneContent::make(*snapshot_, model_.schemaPresentation());
    // Emptied before the children go, since removing a managed expander can destroy it and leave
    // its pointer dangling.
    expanders_.clear();
    while (auto* child = get_first_child()) remove(*child);

    // A new report may hold a new presentation, even at the same address: the cards start again.
    presentation_ = model_.schemaPresentation();
    // Cards already built belong to the old presentation, where the same index could mean another
    // entity.
    entityCards_.reset();
    filter_ = model_.schemaEntityFilter();
    estimatedHeights_.clear();
    if (presentation_) {
        estimatedHeights_.reserve(presentation_->entities.size());
        for (const auto& entity : presentation_->entities) estimatedHeights_.push_back(estimatedCardHeight(entity));
    }
    append(*Gtk::make_managed<PaneHeader>(content_.title, content_.detail));
    append(*Gtk::make_managed<ExternalToolLinks>(*snapshot_, content_.tools, content_.toolsTitle, model_.clipboard()));
    if (content_.summary) append(*summaryCard(*content_.summary));
    // The column is a member, not a managed widget: the loop above only detached it, and it can be
    // appended again.
    append(entityCards_);
    filterEntities();
    for (const auto& limitation : content_.limitations) append(*captionStop(limitation, false));
    for (const auto& block : content_.blocks) append(*blockView(block));
    if (content_.otherMarkup) append(*otherMarkup(*content_.otherMarkup));
    if (content_.emptyState) {
        append(*readingStop(*ViewStyle::makeLabel(*content_.emptyState, {.secondary = true}), *content_.emptyState));
    }
}

// The items are positions among all entities, not among the shown ones, so an entity keeps its
// number while the find text changes. Without a filter no cards are shown.
void SchemaPane::filterEntities() {
    entityCards_.setItems(filter_ ? filter_->visible(model_.search()) : std::vector<std::size_t>{});
}

// The status with its counts is one reading stop, each issue with its path another, and each
// limitation one more.
Gtk::Widget* SchemaPane::summaryCard(const SchemaVocabularySummary& summary) {
    auto* card = Gtk::make_managed<PaneCard>(kSummarySpacing);
    auto* status = vertical(kSummarySpacing);
    status->append(*statusLabel(summary.symbol, summary.title, tint(summary.tint)));
    status->append(*caption(summary.countsLine, false));
    Accessibility::makeReadingStop(*status, PaneSpokenText::schemaSummary(summary));
    card->append(*status);
    for (const auto& issue : summary.issues) {
        auto* row = vertical(kIssueSpacing);
        row->append(*subheadline(issue.message, true));
        row->append(*caption(issue.pathLine, true));
        Accessibility::makeReadingStop(*row, PaneSpokenText::schemaIssue(issue));
        card->append(*row);
    }
    for (const auto& limitation : summary.limitations) card->append(*captionStop(limitation, true));
    return card;
}

Gtk::Widget* SchemaPane::entityCard(std::size_t entityIndex, const std::optional<ShownPart>& shown) {
    // The card data is shared because rows built later still read it after this method returns.
    // The qualified name is needed: inside the class, plain entityCard means this method. An index
    // out of range throws from at().
    const auto entity = std::make_shared<const SchemaEntityCard>(
        quiverleaf::entityCard(presentation_->entities.at(entityIndex)));
    auto* card = Gtk::make_managed<EntityCardView>(kEntitySpacing);
    const auto copyText = [this](const std::string& text) { model_.copyText(text); };
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* titles = vertical(kEntityHeaderSpacing);
    titles->append(*longText(entity->title, {.size = ViewStyle::pointSize(ViewStyle::TextRole::body),
                                            .weight = ViewStyle::kSemibold,
                                             .selectable = true}, copyText));
    titles->append(*longText(entity->typesLine, {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline),
                                                .secondary = true,
                                                .selectable = true}, copyText));
    titles->set_hexpand(true);
    Accessibility::makeReadingStop(*titles, PaneSpokenText::schemaEntity(*entity));
    header->append(*titles);
    // The button copies the action, so a click does not depend on the card data.
    auto* markup = textButton(entity->markupTitle, [this, selection = entity->markupAction] {
        model_.inspectMarkup(selection);
    });
    markup->set_valign(Gtk::Align::START);
    // Every card has one: named after its entity, a list of them still tells them apart.
    Accessibility::setName(*markup, entity->markupTitle + ": " + entity->title);
    // Kept for markupButtons(), which finds it again through the card.
    card->markup = markup;
    header->append(*markup);
    card->append(*header);
    // Stays outside appendRows(), so the identifier is built with the card and does not count
    // towards the 40 rows.
    if (entity->identifier) card->append(*propertyRow(entity, *entity->identifier, copyText, shown));
    // Laziness nests: five properties of 1,000 values each are built at once as rows, while each
    // row leaves its values to a column of its own.
    appendRows(*card, entity->properties.size(), kEntitySpacing,
               [entity](std::size_t property) { return estimatedRowHeight(entity->properties[property]); },
               [entity, copyText](std::size_t property, const LazyItemBuild& build) {
                   return propertyRow(entity, entity->properties[property], copyText, build.shown);
               },
               shown);
    return card;
}

// The status and the note stay in view above; the raw text and its button go into the expander.
Gtk::Widget* SchemaPane::blockView(const JSONLDBlockView& block) {
    const auto copyText = [this](const std::string& text) { model_.copyText(text); };
    auto* view = vertical(kBlockSpacing);
    if (block.status) {
        auto* status = vertical(kBlockSpacing);
        status->append(*statusLabel(block.status->symbol, block.status->title, tint(block.status->tint)));
        if (block.status->message) status->append(*caption(*block.status->message, false));
        // Title and message are read as one stop; a missing message becomes an empty string.
        Accessibility::makeReadingStop(*status,
                                       spokenSentences(block.status->title, block.status->message.value_or("")));
        view->append(*status);
    }
    if (block.noteLine) view->append(*captionStop(*block.noteLine, false));
    auto* source = vertical(kBlockSpacing);
    // Shown as it is, the JSON-LD is read as shown, before the buttons that show and copy the whole.
    auto* raw = longText(block.rawJSON, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                         .monospace = true,
                                         .selectable = true}, copyText, ShownText::aStopOfItsOwn);
    raw->set_margin_top(kRawTextMargin);
    source->append(*raw);
    auto* inspect = textButton(block.inspectTitle, [this, selection = block.inspectAction] {
        model_.inspectMarkup(selection);
    });
    Accessibility::setName(*inspect, block.spokenInspectTitle);
    source->append(*inspect);
    // The block's id makes the key, as the titles are alike and could not tell the remembered
    // states apart.
    auto* expander = rememberedExpanders_.expander("block:" + block.id, block.disclosureTitle, *source);
    // Every block's title is the same: its name says which it is.
    Accessibility::setName(*expander, block.spokenDisclosureTitle);
    // Noted for expandAll().
    expanders_.push_back(expander);
    view->append(*expander);
    return view;
}

// The heading and its note form one reading stop, then each occurrence is a stop with its format
// and attribute lines.
Gtk::Widget* SchemaPane::otherMarkup(const StructuredMarkupSection& section) {
    auto* view = vertical(kBlockSpacing);
    auto* heading = vertical(kBlockSpacing);
    heading->append(*headline(section.heading));
    heading->append(*caption(section.note, false));
    Accessibility::makeReadingStop(*heading, spokenSentences(section.heading, section.note));
    view->append(*heading);
    for (const auto& occurrence : section.occurrences) {
        auto* row = vertical(kOccurrenceSpacing);
        row->append(*subheadline(occurrence.format, false, kMedium));
        for (const auto& line : occurrence.attributeLines) row->append(*caption(line, true, false));
        Accessibility::makeReadingStop(*row, PaneSpokenText::labelled(occurrence.format, occurrence.attributeLines));
        view->append(*row);
    }
    return view;
}

}  // namespace quiverleaf
