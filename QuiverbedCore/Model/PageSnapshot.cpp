#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {

PageSnapshot::PageSnapshot(ResponseProvenance provenance, SourceCapture source)
    : provenance(std::move(provenance)), source(std::move(source)) {
    auto capabilities = allCases<Capability>();
    coverage.reserve(capabilities.size());
    for (auto capability : capabilities) coverage.push_back(Coverage{capability, Coverage::State::notImplemented, {}});
}

}  // namespace quiverbed
