/*
 * Starts a snapshot with a notImplemented coverage row per Capability, in declaration order,
 * because coverageRow uses the enumerator's value as the index.
 */
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {

PageSnapshot::PageSnapshot(ResponseProvenance provenance, Shared<SourceCapture> source)
    : provenance(std::move(provenance)), source(source) {
    auto capabilities = allCases<Capability>();
    coverage.reserve(capabilities.size());
    for (auto capability : capabilities) coverage.push_back(Coverage{capability, Coverage::State::notImplemented, {}});
}

}  // namespace quiverbed
