/*
 * Collects the response-related evidence of an HTTP snapshot through of(), and merges it into what
 * a rendered-DOM snapshot shows. The four merging accessors first ask carriedBy() whether the
 * given original applies, and fall back to the snapshot's own data when it does not. Carried
 * policy records and findings go after the snapshot's own, so positions in the snapshot's own
 * lists stay valid, while coverage rows are replaced in place.
 */
#include "QuiverbedCore/Review/OriginalResponse.h"

#include <algorithm>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

namespace quiverbed {
namespace {

// What the original's response and robots.txt tell; a capture's own rows for these say it observed neither.
bool isResponseCoverage(Capability capability) {
    return capability == Capability::robotsPolicy || capability == Capability::observedHTTP;
}

// The own records must stay first: an index below own.size() names the same record before and
// after the merge. A null list means nothing is carried.
template <typename Record>
std::vector<Record> ownThenCarried(const std::vector<Record>& own, const std::vector<Record>* carried) {
    std::vector<Record> records = own;
    if (carried) records.insert(records.end(), carried->begin(), carried->end());
    return records;
}

}  // namespace

OriginalResponse OriginalResponse::of(const PageSnapshot& original) {
    OriginalResponse carried;
    carried.provenance = original.provenance;
    // The original's own indexing records mix its markup with its headers, and its markup is not the capture's:
    // the headers are read again alone.
    carried.policy = SnapshotAnalyzer::responseIndexingDirectives(original.provenance);
    for (const auto& record : original.policy) {
        if (record.dimension == PolicyEvidence::Dimension::robotsCrawlPermission) carried.policy.push_back(record);
    }
    carried.findings = SnapshotAnalyzer::responseFindings(original.provenance);
    for (const auto& row : original.coverage) {
        if (isResponseCoverage(row.capability)) carried.coverage.push_back(row);
    }
    return carried;
}

// The result is the caller's own pointer, not a copy, so it lives as long as the original passed
// in. A null original simply comes back as null.
const OriginalResponse* OriginalResponse::carriedBy(const PageSnapshot& snapshot, const OriginalResponse* original) {
    return snapshot.provenance.origin == ResponseProvenance::Origin::webKitDOM ? original : nullptr;
}

// Returns a reference into one of the two arguments, so both must outlive its use.
const ResponseProvenance& OriginalResponse::responseOf(const PageSnapshot& snapshot,
                                                       const OriginalResponse* original) {
    const auto* carried = carriedBy(snapshot, original);
    return carried ? carried->provenance : snapshot.provenance;
}

std::vector<PolicyEvidence> OriginalResponse::policyOf(const PageSnapshot& snapshot, const OriginalResponse* original) {
    const auto* carried = carriedBy(snapshot, original);
    return ownThenCarried(snapshot.policy, carried ? &carried->policy : nullptr);
}

std::vector<Finding> OriginalResponse::findingsOf(const PageSnapshot& snapshot, const OriginalResponse* original) {
    const auto* carried = carriedBy(snapshot, original);
    return ownThenCarried(snapshot.findings, carried ? &carried->findings : nullptr);
}

std::vector<Coverage> OriginalResponse::coverageOf(const PageSnapshot& snapshot, const OriginalResponse* original) {
    std::vector<Coverage> rows = snapshot.coverage;
    const auto* carried = carriedBy(snapshot, original);
    if (!carried) return rows;
    for (auto& row : rows) {
        // Rows are matched by capability. A carried row whose capability the snapshot does not
        // list is not added, so the number and order of rows stay the same.
        const auto replacement = std::find_if(carried->coverage.begin(), carried->coverage.end(),
                                              [&](const Coverage& each) { return each.capability == row.capability; });
        if (replacement != carried->coverage.end()) row = *replacement;
    }
    return rows;
}

}  // namespace quiverbed
