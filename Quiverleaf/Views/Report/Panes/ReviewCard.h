// One review issue as a card: what was observed and why it matters, the intent note, what to change and how to
// verify it behind a disclosure, and the evidence and prompt actions, which go through the reader model.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>

#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Reader/FindingActions.h"

namespace quiverleaf {

class ReviewCard : public Gtk::Box {
public:
    ReviewCard(quiverbed::ReviewIssue issue, FindingActions& model);

    const quiverbed::ReviewIssue& issue() const { return issue_; }
    bool expanded() const { return disclosure_.get_expanded(); }
    Gtk::Expander& disclosure() { return disclosure_; }
    Gtk::Button& showEvidenceButton() { return showEvidence_; }
    Gtk::Button& copyPromptButton() { return copyPrompt_; }

private:
    quiverbed::ReviewIssue issue_;
    FindingActions& model_;
    Gtk::Expander disclosure_;
    Gtk::Button showEvidence_;
    Gtk::Button copyPrompt_;
};

}  // namespace quiverleaf
