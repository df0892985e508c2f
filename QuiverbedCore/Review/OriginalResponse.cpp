#include "QuiverbedCore/Review/OriginalResponse.h"

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

namespace quiverbed {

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
    return carried;
}

const OriginalResponse* OriginalResponse::carriedBy(const PageSnapshot& snapshot, const OriginalResponse* original) {
    return snapshot.provenance.origin == ResponseProvenance::Origin::webKitDOM ? original : nullptr;
}

const ResponseProvenance& OriginalResponse::responseOf(const PageSnapshot& snapshot,
                                                       const OriginalResponse* original) {
    const auto* carried = carriedBy(snapshot, original);
    return carried ? carried->provenance : snapshot.provenance;
}

}  // namespace quiverbed
