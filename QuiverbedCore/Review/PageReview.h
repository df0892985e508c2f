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
    // The same for a page shown in place of an original. A rendered-DOM capture has no HTTP response of its own,
    // so the server's answer reviewed for it is the original's: a failed response stays in view while the
    // capture is shown. Any other snapshot is reviewed by its own response.
    static std::vector<ReviewIssue> issues(const PageSnapshot& snapshot, const ResponseProvenance& originalResponse);

    // The response has a status outside 200 to 299, which the review flags; none (a local file, a capture) is not.
    static bool isNonSuccess(const ResponseProvenance& response);
};

}  // namespace quiverbed
