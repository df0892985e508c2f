/*
 * Turns one review issue into the values its card shows: the texts are copied, and the priority is
 * mapped to a symbol, tint and badge.
 */
#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"

namespace quiverleaf {

namespace {
constexpr const char* kVerifyPrefix = "Verify: ";
constexpr const char* kHighBadge = "Confirm first";
constexpr const char* kMediumBadge = "Improve";
constexpr const char* kReviewBadge = "Review";

using Priority = quiverbed::ReviewIssue::Priority;
}  // namespace

ReviewPriorityPresentation ReviewPriorityPresentation::of(Priority priority) {
    switch (priority) {
        case Priority::high: return {Symbol::attention, SymbolTint::orange, kHighBadge};
        case Priority::medium: return {Symbol::attention, SymbolTint::secondary, kMediumBadge};
        case Priority::review: return {Symbol::information, SymbolTint::secondary, kReviewBadge};
    }
    // Reached only by a value outside the three enumerators, which is shown like a review.
    return {Symbol::information, SymbolTint::secondary, kReviewBadge};
}

ReviewCardContent ReviewCardContent::make(const quiverbed::ReviewIssue& issue) {
    // The values fill the struct's fields by position, so keep this list in the order
    // ReviewCardContent declares them; two strings swapped would still compile.
    return {ReviewPriorityPresentation::of(issue.priority),
            issue.title,
            issue.observation,
            issue.whyItMatters,
            issue.requiresIntentConfirmation,
            issue.recommendation,
            kVerifyPrefix + issue.validation,
            ReaderSelection{ReaderSelection::Review{issue.id}}};
}

}  // namespace quiverleaf
