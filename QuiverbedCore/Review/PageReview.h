// The fixed review rules that turn one analysed page into its prioritised review issues.
#pragma once

#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ReviewIssue.h"

namespace quiverbed {

struct PageReview {
    // Pure and synchronous; never fails; any thread. Reads the snapshot alone, except that a snapshot
    // without a Schema.org report has its JSON-LD checked here (the vocabulary loads once per process).
    // The result is sorted by ReviewIssue::sort.
    static std::vector<ReviewIssue> issues(const PageSnapshot& snapshot);
};

}  // namespace quiverbed
