/*
 * Describes a piece of evidence as one text, with a wording for each kind of reference. Document,
 * DOM and policy references are written from the snapshot's final URL or from the reference's own
 * fields. Header and redirect references hold only an index, which is looked up in the response
 * chosen for the call and answered with a fixed text when it is out of range.
 */
#include "QuiverbedCore/Export/MarkdownEvidence.h"

#include <cstdint>
#include <variant>

#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/Review/ExportedHeaders.h"

namespace quiverbed::SnapshotExporter {
namespace {

constexpr std::string_view kDocumentEvidencePrefix = "Document: ";
constexpr std::string_view kDOMEvidencePrefix = "Recovered DOM node ";
constexpr std::string_view kDOMEvidenceChildPath = ", child path ";
constexpr std::string_view kResponseHeaderUnavailable = "Response header unavailable";
constexpr std::string_view kResponseHeaderOmitted = "Response header omitted for privacy";
constexpr std::string_view kRedirectUnavailable = "Redirect unavailable";
constexpr std::string_view kRedirectEvidencePrefix = "Redirect HTTP ";
constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kPolicyEvidencePrefix = "Policy: ";
constexpr std::string_view kPolicyEvidenceFetched = ", fetched ";

}  // namespace

std::string evidenceText(const EvidenceReference& reference, const PageSnapshot& snapshot,
                         const OriginalResponse* original) {
    // Only the header and redirect cases read this; the document case takes its URL from the
    // snapshot itself.
    const auto& provenance = OriginalResponse::responseOf(snapshot, original);
    return std::visit(
        [&](const auto& payload) -> std::string {
            using Case = std::decay_t<decltype(payload)>;
            // The branch is picked at compile time for each alternative, so each may use fields
            // that the other payloads lack.
            if constexpr (std::is_same_v<Case, EvidenceReference::Document>) {
                return std::string(kDocumentEvidencePrefix) + snapshot.provenance.finalURL;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::DOM>) {
                std::string text =
                    std::string(kDOMEvidencePrefix) + payload.nodeID + std::string(kDOMEvidenceChildPath);
                const auto steps = payload.childPath.indexes();
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    // Steps 0, 2 and 1 become "0.2.1"; an empty path leaves nothing after the
                    // label.
                    if (i > 0) text += '.';
                    text += std::to_string(steps[i]);
                }
                return text;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::ResponseHeader>) {
                // The sign is tested before the cast to unsigned. With three headers, 0 to 2 are
                // found, while -1 and 3 give the unavailable text.
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.headers.size()) {
                    return std::string(kResponseHeaderUnavailable);
                }
                const auto& header = provenance.headers[static_cast<std::size_t>(payload.index)];
                // The name decides whether the header may be shown; when it may not, neither name
                // nor value reaches the text.
                if (!isExportedHeaderName(header.name)) return std::string(kResponseHeaderOmitted);
                return header.name + ": " + header.value;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::Redirect>) {
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.redirects.size()) {
                    return std::string(kRedirectUnavailable);
                }
                const auto& hop = provenance.redirects[static_cast<std::size_t>(payload.index)];
                // A hop with status 301 from A to B reads "Redirect HTTP 301: A → B".
                return std::string(kRedirectEvidencePrefix) + std::to_string(hop.status) + ": " + hop.from +
                       std::string(kArrow) + hop.to;
            } else {
                // Takes whatever alternative the branches above did not name, so a new kind of
                // reference needs its own branch before this one.
                return std::string(kPolicyEvidencePrefix) + payload.url + std::string(kPolicyEvidenceFetched) +
                       formatISO8601Milliseconds(payload.fetchedAt);
            }
        },
        reference.value);
}

}  // namespace quiverbed::SnapshotExporter
