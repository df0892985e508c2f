// The Schema pane of the report: the outside tools, the vocabulary check, the entity cards that the find text
// keeps, the JSON-LD blocks as captured and the microdata and RDFa carriers. Follows the reader model's report and
// find text; its buttons go to the model's inspectMarkup. Entity cards are built as they come into view, and the
// find text only changes which are shown.
#pragma once

#include <memory>
#include <optional>

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Presentation/SchemaEntityFilter.h"
#include "Quiverleaf/Model/Report/Panes/SchemaPaneContent.h"
#include "Quiverleaf/Model/Reader/SchemaEntities.h"
#include "Quiverleaf/Views/Report/Panes/RememberedExpanders.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"

namespace quiverleaf {

class SchemaPane : public Gtk::Box {
public:
    // The snapshot is shared with the report, never copied: a large page is held once. In the report, the
    // disclosures keep what the reader opened while the pane is built again; they must outlive it. `shown` is the
    // part of the pane the view shows as it is made, when the one making it knows: the entity cards there are built
    // first.
    SchemaPane(SchemaEntities& model, std::shared_ptr<const PageSnapshot> snapshot,
               ReportDisclosures* disclosures = nullptr, std::optional<ShownPart> shown = std::nullopt);
    ~SchemaPane() override;

    const SchemaPaneContent& content() const { return content_; }
    // Positions in the model's presentation of the entities the find text keeps, in order.
    const std::vector<std::size_t>& visibleEntities() const { return entityCards_.items(); }
    // The column of entity cards; only those near the view are built.
    const LazyCardColumn& entityCards() const { return entityCards_; }
    // The "Markup" button of each entity card built now, in order.
    std::vector<Gtk::Button*> markupButtons() const;
    // Opens every block's raw source, as a user reading everything would.
    void expandAll();
    // Takes another snapshot of the same page, usually its rendered capture, when the model's report of it shows
    // the same structured data: the built cards and their measured heights stay. False, and nothing changes, when
    // the pane would show something else; it is then made anew.
    bool adopt(std::shared_ptr<const PageSnapshot> snapshot);
    // How many times the pane was laid out from a report; lets tests see what was kept.
    std::size_t rebuildCount() const { return rebuildCount_; }

private:
    void rebuild();
    void filterEntities();
    Gtk::Widget* summaryCard(const SchemaVocabularySummary& summary);
    Gtk::Widget* entityCard(std::size_t entity, const std::optional<ShownPart>& shown);
    Gtk::Widget* blockView(const JSONLDBlockView& block);
    Gtk::Widget* otherMarkup(const StructuredMarkupSection& section);

    SchemaEntities& model_;
    // Whether the model's report shows what this pane shows now, for the snapshot given.
    bool showsSameAs(const PageSnapshot& snapshot) const;

    std::shared_ptr<const PageSnapshot> snapshot_;
    SchemaPaneContent content_;
    // The model's presentation as of the last report, which the entity cards and the filter were made for; the
    // filter is the model's, made with the presentation off the main loop.
    const SchemaPresentation* presentation_ = nullptr;
    const SchemaEntityFilter* filter_ = nullptr;
    // Each entity card's estimated height, by entity, taken once per presentation.
    std::vector<double> estimatedHeights_;
    LazyCardColumn entityCards_;
    InspectionWidgets::RememberedExpanders rememberedExpanders_;
    std::vector<Gtk::Expander*> expanders_;
    sigc::connection reportChanged_;
    sigc::connection searchChanged_;
    std::size_t rebuildCount_ = 0;
};

}  // namespace quiverleaf
