// What one review card shows of its issue: the priority's symbol, tint and badge, the texts, whether the intent
// note appears, and the verification line.
#pragma once

#include <string>

#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf {

enum class SymbolTint { orange, secondary };

// English, looked up when drawn or said.
inline constexpr const char* kReviewIntentNote = "This may be intentional. Confirm the page’s purpose before "
                                                 "changing it.";

struct ReviewPriorityPresentation {
    Symbol symbol = Symbol::information;
    SymbolTint tint = SymbolTint::secondary;
    std::string badge;  // shown verbatim

    bool operator==(const ReviewPriorityPresentation&) const = default;

    static ReviewPriorityPresentation of(quiverbed::ReviewIssue::Priority priority);
};

struct ReviewCardContent {
    ReviewPriorityPresentation priority;
    std::string title;
    std::string observation;
    std::string whyItMatters;
    bool showsIntentNote = false;
    std::string recommendation;
    std::string verifyLine;  // "Verify: " and the validation text, also when that is empty
    ReaderSelection evidence;  // what "Show evidence" opens in the inspector

    static ReviewCardContent make(const quiverbed::ReviewIssue& issue);

    bool operator==(const ReviewCardContent&) const = default;
};

}  // namespace quiverleaf
