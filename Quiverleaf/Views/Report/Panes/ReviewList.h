// The What to improve pane's body: counts by urgency, one card per issue the find text keeps, and the button that
// copies a prompt with every finding. Follows the reader model's issues, find text and copied flag.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Views/Report/Panes/ReviewCard.h"

namespace quiverleaf {

class ReviewList : public Gtk::Box {
public:
    // With disclosures, which must outlive the list, a card opens as the reader left the card of its issue. Without
    // cards, the list is the pane's head alone: the report shows each finding in a row of its own below it.
    explicit ReviewList(ReaderModel& model, ReportDisclosures* disclosures = nullptr, bool showsCards = true);

    // The cards shown, in order.
    std::vector<ReviewCard*> cards();
    Gtk::Button& copyButton() { return copyButton_; }

private:
    void refresh();
    void updateCards(const std::vector<const quiverbed::ReviewIssue*>& shown);

    ReaderModel& model_;
    ReportDisclosures* disclosures_;
    bool showsCards_;
    Gtk::Box tiles_;
    Gtk::Box noIssues_;
    Gtk::Box cards_;
    Gtk::Label noMatch_;
    Gtk::Button copyButton_;
    // The card of each shown issue id: a card that stays keeps its open state.
    std::map<std::string, ReviewCard*> cardsByID_;
};

}  // namespace quiverleaf
