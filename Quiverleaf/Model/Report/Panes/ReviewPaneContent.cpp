/*
 * Derives the pane's content from the issues, the find text and whether the prompt was just
 * copied. The cards come from the issues whose search text matches, while the tiles and the copy
 * button depend on the whole list, so typing in the find field changes the cards but not the
 * counts.
 */
#include "Quiverleaf/Model/Report/Panes/ReviewPaneContent.h"

#include <algorithm>

#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {

namespace {
constexpr const char* kNeedsAttention = "Needs attention";
constexpr const char* kWorthReviewing = "Worth reviewing";
constexpr const char* kPromptCopied = "Prompt copied";
constexpr const char* kCopyFixPrompt = "Copy fix prompt";
constexpr const char* kCopyReviewPrompt = "Copy review prompt";

using Priority = quiverbed::ReviewIssue::Priority;
}  // namespace

std::string reviewSearchText(const quiverbed::ReviewIssue& issue) {
    return issue.title + " " + issue.observation + " " + issue.recommendation;
}

std::vector<const quiverbed::ReviewIssue*> shownReviewIssues(const std::vector<quiverbed::ReviewIssue>& issues,
                                                             const std::string& findText) {
    std::vector<const quiverbed::ReviewIssue*> shown;
    const FindText filter(findText);
    for (const auto& issue : issues) {
        // The result points into the caller's vector, so that vector must outlive it and must not
        // be changed while the pointers are in use.
        if (filter.matches(reviewSearchText(issue))) shown.push_back(&issue);
    }
    return shown;
}

ReviewPaneContent ReviewPaneContent::make(const std::vector<quiverbed::ReviewIssue>& issues,
                                          const std::string& findText, bool promptCopied) {
    ReviewPaneContent content;
    content.shownIssues = shownReviewIssues(issues, findText);
    if (!issues.empty()) {
        const auto toReview = std::count_if(issues.begin(), issues.end(),
                                            [](const auto& issue) { return issue.priority == Priority::review; });
        // Everything that is not of review priority counts as urgent: 5 issues with 2 to review
        // give tiles of 3 and 2.
        const auto urgent = static_cast<std::int64_t>(issues.size()) - toReview;
        content.tiles = {{urgent, kNeedsAttention}, {toReview, kWorthReviewing}};
    }
    content.showsNoIssues = issues.empty();
    // Kept apart from showsNoIssues, so at most one of the two is set.
    content.showsNoMatch = !issues.empty() && content.shownIssues.empty();
    if (promptCopied) {
        content.copyButton = {kPromptCopied, Symbol::checkmark};
    } else {
        content.copyButton = {issues.empty() ? kCopyReviewPrompt : kCopyFixPrompt, Symbol::copy};
    }
    return content;
}

}  // namespace quiverleaf
