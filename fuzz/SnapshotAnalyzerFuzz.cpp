// Input: one control byte, then the page. The control byte picks the origin, whether the source is truncated
// and which X-Robots-Tag header the response carried; the rest, repaired to UTF-8, is analysed as the page.
// Besides not crashing: the only exception that leaves the analyzer is its typed parse failure; the snapshot
// has its fixed shape, every DOM evidence names a node of the page with its child path, and the JSON encoding
// is valid UTF-8 that reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;

void check(bool condition) {
    if (!condition) std::abort();
}

using NodePaths = std::unordered_map<std::string, ChildPath>;

void checkEvidence(const std::vector<EvidenceReference>& evidence, const NodePaths& nodes, std::size_t headerCount) {
    for (const auto& reference : evidence) {
        if (const auto* dom = std::get_if<EvidenceReference::DOM>(&reference.value)) {
            auto node = nodes.find(dom->nodeID);
            check(node != nodes.end() && node->second == dom->childPath);
        } else if (const auto* header = std::get_if<EvidenceReference::ResponseHeader>(&reference.value)) {
            check(header->index >= 0 && static_cast<std::size_t>(header->index) < headerCount);
        }
    }
}

void checkSnapshot(const PageSnapshot& snapshot, const ParsedDocument& document) {
    NodePaths nodes;
    for (const auto& node : document.nodes) nodes.emplace(node.id, node.childPath);
    const std::size_t headers = snapshot.provenance.headers.size();

    check(snapshot.coverage.size() == allCases<Capability>().size());
    check(snapshot.policy.size() == 3);
    for (const auto& row : snapshot.policy) checkEvidence(row.evidence, nodes, headers);
    for (const auto& diagnostic : snapshot.diagnostics) checkEvidence(diagnostic.evidence, nodes, headers);
    for (const auto& finding : snapshot.findings) checkEvidence(finding.evidence, nodes, headers);
    for (const auto& link : snapshot.links) checkEvidence({link.evidence}, nodes, headers);
    for (const auto& image : snapshot.images) checkEvidence({image.evidence}, nodes, headers);
    for (const auto& entry : snapshot.metadata) checkEvidence({entry.evidence}, nodes, headers);
    for (const auto& block : snapshot.structuredData) checkEvidence({block.evidence}, nodes, headers);
    for (const auto& block : snapshot.blocks) {
        checkEvidence({block.evidence}, nodes, headers);
        for (const auto& run : block.runs) checkEvidence({run.evidence}, nodes, headers);
    }
    check(snapshot.schemaValidation.has_value());
    check(snapshot.schemaValidation->issues.size() <= 200);

    const std::string json = writeJSON(encodeJSON(snapshot), false);
    check(isValidUTF8(json));
    check(decodeJSON<PageSnapshot>(JSON::parse(json)) == snapshot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string html = repairUTF8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string url = "https://example.com/articles/page";

    auto source = SourceCapture::fromHTML(html);
    if (control & 1) source.completeness = SourceCapture::Completeness::truncated;
    static const ResponseProvenance::Origin origins[] = {ResponseProvenance::Origin::http,
                                                         ResponseProvenance::Origin::localFixture,
                                                         ResponseProvenance::Origin::webKitDOM};
    const auto origin = origins[(control >> 1) % 3];
    std::vector<HTTPHeader> headers = {{"Content-Type", "text/html; charset=utf-8"}};
    static const char* robotsHeaders[] = {"noindex", "googlebot: nofollow, noarchive", "GPTBot: none",
                                          "unavailable_after: 2020-01-01, max-snippet:0"};
    if (control & 8) headers.push_back({"X-Robots-Tag", robotsHeaders[(control >> 4) % 4]});
    ResponseProvenance provenance(origin, url, url, Timestamp{}, RequestProfile{"Fuzz", "", {}},
                                  origin == ResponseProvenance::Origin::http ? std::optional<std::int64_t>(200)
                                                                              : std::nullopt,
                                  headers, {}, std::string("text/html"));
    try {
        const auto snapshot = SnapshotAnalyzer().analyze(source, provenance);
        checkSnapshot(snapshot, StandardHTMLParser().parse(source, url));
    } catch (const HTMLParserFailure&) {
    } catch (...) {
        // Anything else is a failure the analyzer's callers cannot name.
        std::abort();
    }
    return 0;
}
