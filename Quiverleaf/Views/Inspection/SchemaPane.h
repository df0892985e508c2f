// The Schema pane of the report: the vocabulary check, the entity cards that the find text keeps, the JSON-LD
// blocks as captured and the microdata and RDFa carriers. Follows the reader model's report and find text; its
// buttons go to the model's inspectMarkup.
#pragma once

#include <memory>

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Inspection/SchemaPaneContent.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/Inspection/InspectionWidgets.h"

namespace quiverleaf {

class SchemaPane : public Gtk::Box {
public:
    // The snapshot is shared with the report, never copied: a large page is held once.
    SchemaPane(ReaderModel& model, std::shared_ptr<const PageSnapshot> snapshot);
    ~SchemaPane() override;

    const SchemaPaneContent& content() const { return content_; }
    // The "Markup" button of each entity card shown, in order.
    const std::vector<Gtk::Button*>& markupButtons() const { return markupButtons_; }
    // Opens every block's raw source, as a user reading everything would.
    void expandAll();

private:
    void rebuild();
    Gtk::Widget* summaryCard(const SchemaVocabularySummary& summary);
    Gtk::Widget* entityCard(const SchemaEntityCard& card);
    Gtk::Widget* blockView(const JSONLDBlockView& block);
    Gtk::Widget* otherMarkup(const StructuredMarkupSection& section);

    ReaderModel& model_;
    const std::shared_ptr<const PageSnapshot> snapshot_;
    SchemaPaneContent content_;
    InspectionWidgets::Expansions expansions_;
    std::vector<Gtk::Button*> markupButtons_;
    std::vector<Gtk::Expander*> expanders_;
    sigc::connection reportChanged_;
    sigc::connection searchChanged_;
};

}  // namespace quiverleaf
