// The Access pane: how the page was obtained, its metadata, crawl and indexing evidence, findings and the
// analysis's coverage. Follows the reader model's find text and original snapshot; its buttons go to the model's
// inspectMarkup and showOriginalHTML.
#pragma once

#include <memory>

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Report/Panes/AccessPaneContent.h"
#include "Quiverleaf/Model/Reader/OriginalComparison.h"
#include "Quiverleaf/Views/Report/Panes/RememberedExpanders.h"

namespace quiverleaf {

class AccessPane : public Gtk::Box {
public:
    // The snapshot is shared with the report, never copied: a large page is held once. In the report, the
    // disclosures keep what the reader opened while the pane is built again; they must outlive it.
    AccessPane(OriginalComparison& model, std::shared_ptr<const PageSnapshot> snapshot,
               ReportDisclosures* disclosures = nullptr);
    ~AccessPane() override;

    const AccessPaneContent& content() const { return content_; }
    // The inspect buttons of the metadata, policy and findings rows shown, in order.
    const std::vector<Gtk::Button*>& inspectButtons() const { return inspectButtons_; }
    Gtk::Button* showOriginalButton() const { return showOriginalButton_; }
    // Another snapshot of the page: taken, keeping every widget, when the pane shows the same from it; false,
    // unchanged, otherwise.
    bool adopt(std::shared_ptr<const PageSnapshot> snapshot);
    // Opens every disclosure group, as a user reading everything would.
    void expandAll();

private:
    void rebuild();
    Gtk::Widget* responseCard(const AccessResponseCard& card);
    Gtk::Widget* metadataCard(const AccessMetadataCard& card);
    Gtk::Widget* policyCard(const AccessPolicyCard& card);
    Gtk::Widget* findingsCard(const AccessFindingsCard& card);
    Gtk::Widget* coverageCard(const AccessCoverageCard& card);
    Gtk::Button* inspectButton(Gtk::Button* button);

    OriginalComparison& model_;
    std::shared_ptr<const PageSnapshot> snapshot_;
    AccessPaneContent content_;
    InspectionWidgets::RememberedExpanders rememberedExpanders_;
    std::vector<Gtk::Expander*> expanders_;
    std::vector<Gtk::Button*> inspectButtons_;
    Gtk::Button* showOriginalButton_ = nullptr;
    sigc::connection originalChanged_;
    sigc::connection searchChanged_;
};

}  // namespace quiverleaf
