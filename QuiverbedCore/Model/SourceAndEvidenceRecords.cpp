/*
 * Wraps markup held as text into a capture, and hashes evidence references for use as keys in
 * unordered containers. The hash feeds the case's index and then its payload through one running
 * state, in a fixed order, so equal references hash alike.
 */
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

SourceCapture SourceCapture::fromHTML(std::string html) {
    // Copied before `html` is moved into the capture below; the other order would read a
    // moved-from string.
    Bytes bytes(html.begin(), html.end());
    return SourceCapture{std::move(bytes), std::move(html), "utf-8", Completeness::complete};
}

}  // namespace quiverbed

namespace {

struct Hasher {
    std::size_t state = 0;
    // Mixing in the current state makes the order of feeding count, so the paths 1, 2 and 2, 1
    // normally hash differently.
    void feed(std::size_t value) { state ^= value + 0x9e3779b97f4a7c15ULL + (state << 6) + (state >> 2); }
    void feed(std::int64_t value) { feed(std::hash<std::int64_t>{}(value)); }
    void feed(const std::string& text) { feed(std::hash<std::string>{}(text)); }
};

}  // namespace

std::size_t std::hash<quiverbed::EvidenceReference>::operator()(
    const quiverbed::EvidenceReference& reference) const noexcept {
    using quiverbed::EvidenceReference;
    Hasher hasher;
    // Without the index, response header 3 and redirect 3 would collide, since both feed just
    // their number.
    hasher.feed(reference.value.index());
    std::visit(
        [&](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, EvidenceReference::DOM>) {
                hasher.feed(payload.nodeID);
                hasher.feed(payload.childPath.size());
                for (auto position : payload.childPath.indexes()) hasher.feed(position);
            } else if constexpr (std::is_same_v<Case, EvidenceReference::ResponseHeader> ||
                                 std::is_same_v<Case, EvidenceReference::Redirect>) {
                hasher.feed(payload.index);
            } else if constexpr (std::is_same_v<Case, EvidenceReference::PolicyDocument>) {
                hasher.feed(payload.url);
                hasher.feed(static_cast<std::int64_t>(payload.fetchedAt.time_since_epoch().count()));
            }
        },
        reference.value);
    return hasher.state;
}
