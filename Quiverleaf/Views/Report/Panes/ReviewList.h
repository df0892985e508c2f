// The What to improve pane's body: counts by urgency, one card per issue the find text keeps, and the button that
// copies a prompt with every finding. Follows the reader model's issues, find text and copied flag. The report shows
// it in parts around its finding rows: the head above them, the end below.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Reader/ReviewFindings.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Views/Report/Panes/ReviewCard.h"

namespace quiverleaf {

class ReviewList : public Gtk::Box {
public:
    enum class Part {
        whole,
        head,  // the title, the counts, and the note when there is nothing to improve
        end,   // the note when the find text keeps no finding, the prompt button and its note
    };
    // With disclosures, which must outlive the list, a card opens as the reader left the card of its issue. Only the
    // whole list shows cards.
    explicit ReviewList(ReviewFindings& model, ReportDisclosures* disclosures = nullptr, Part part = Part::whole);

    // The cards shown, in order.
    std::vector<ReviewCard*> cards();
    Gtk::Button& copyButton() { return copyButton_; }

private:
    void refresh();
    void updateCards(const std::vector<const quiverbed::ReviewIssue*>& shown);

    ReviewFindings& model_;
    ReportDisclosures* disclosures_;
    Part part_;
    Gtk::Box tiles_;
    Gtk::Box noIssues_;
    Gtk::Box cards_;
    Gtk::Label noMatch_;
    Gtk::Button copyButton_;
    // The card of each shown issue id: a card that stays keeps its open state.
    std::map<std::string, ReviewCard*> cardsByID_;
};

}  // namespace quiverleaf
