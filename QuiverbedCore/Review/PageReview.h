// The fixed review rules that turn one analysed page into its prioritised review issues.
#pragma once

#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "QuiverbedCore/Review/ReviewIssue.h"

namespace quiverbed {

struct PageReview {
    // Pure and synchronous; never fails; any thread. Reads the snapshot alone, except that a snapshot
    // without a Schema.org report has its JSON-LD checked here (the vocabulary loads once per process).
    // The result is sorted by ReviewIssue::sort.
    static std::vector<ReviewIssue> issues(const PageSnapshot& snapshot);
    // The same for a page shown in place of an original. A rendered-DOM capture has no HTTP response of its own,
    // so what the server answered is reviewed from the original's: its status, and the access policy read from
    // its headers and its robots.txt, beside what the capture's own markup says. Any other snapshot is reviewed
    // by its own response alone.
    static std::vector<ReviewIssue> issues(const PageSnapshot& snapshot, const OriginalResponse& original);
    // The issues that an original's response gives a capture (the HTTP status and the access-policy rules on its
    // records), sorted; the capture's review holds an issue of each of their ids.
    static std::vector<ReviewIssue> responseIssues(const OriginalResponse& original);

    // The response has a status outside 200 to 299, which the review flags; none (a local file, a capture) is not.
    static bool isNonSuccess(const ResponseProvenance& response);

    // The id of the issue about such a response.
    static constexpr std::string_view kHTTPNonSuccessID = "http.non-success";

private:
    // The review with the original response a capture carries, if any.
    static std::vector<ReviewIssue> review(const PageSnapshot& snapshot, const OriginalResponse* carried);
};

}  // namespace quiverbed
