// What the What to improve pane shows: the counts by urgency over every issue, the cards the find text keeps,
// and the copy button's label. Derived afresh on every evaluation.
#pragma once

#include <string>
#include <vector>

#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"
#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf {

// An English interface text, looked up when drawn, with its symbol.
struct SymbolLabel {
    std::string title;
    Symbol symbol = Symbol::copy;

    bool operator==(const SymbolLabel&) const = default;
};

struct ReviewPaneContent {
    // "Needs attention" (high and medium) then "Worth reviewing"; empty without issues.
    std::vector<CountTile> tiles;
    // The issues whose title, observation and recommendation match the find text, in the model's order.
    std::vector<const quiverbed::ReviewIssue*> shownIssues;
    bool showsNoIssues = false;  // the "No issues flagged" label and its explanation
    bool showsNoMatch = false;   // issues exist, but the find text keeps none
    SymbolLabel copyButton;

    static ReviewPaneContent make(const std::vector<quiverbed::ReviewIssue>& issues, const std::string& findText,
                                  bool promptCopied);
};

// The text the find field is matched against: title, observation and recommendation, one space apart.
std::string reviewSearchText(const quiverbed::ReviewIssue& issue);
// The issues whose search text holds the find text, in the model's order.
std::vector<const quiverbed::ReviewIssue*> shownReviewIssues(const std::vector<quiverbed::ReviewIssue>& issues,
                                                             const std::string& findText);

}  // namespace quiverleaf
