/*
 * Builds the heading values of a page from its snapshot: a title, the final URL and three counts
 * taken from the sizes of the snapshot's lists. The title is looked for in the title metadata
 * first, then in the host of the final URL, and falls back to a fixed English text.
 */
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"

#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

namespace {
constexpr const char* kUntitledPage = "Page report";
constexpr const char* kHeadingsLabel = "Headings";
constexpr const char* kLinksLabel = "Links";
constexpr const char* kImagesLabel = "Images";

// Gives an empty string when the URL does not parse or has no host, which pageTitle takes as the
// sign to fall back. A host of "[::1]" comes out as "::1".
std::string hostNameOf(const quiverbed::AbsoluteURL& url) {
    const auto components = quiverbed::parseURLComponents(url);
    if (!components || !components->host) return {};
    std::string host = *components->host;
    // An IP literal is named without the brackets that only delimit it in the URL.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}
}  // namespace

std::string pageTitle(const quiverbed::PageSnapshot& snapshot) {
    for (const auto& metadata : snapshot.metadata) {
        if (metadata.kind == quiverbed::MetadataOccurrence::Kind::title) return metadata.value;
    }
    if (auto host = hostNameOf(snapshot.provenance.finalURL); !host.empty()) return host;
    return kUntitledPage;
}

OverviewContent OverviewContent::make(const quiverbed::PageSnapshot& snapshot) {
    return {pageTitle(snapshot),
            snapshot.provenance.finalURL,
            {{static_cast<std::int64_t>(snapshot.headings.size()), kHeadingsLabel},
             {static_cast<std::int64_t>(snapshot.links.size()), kLinksLabel},
             {static_cast<std::int64_t>(snapshot.images.size()), kImagesLabel}}};
}

}  // namespace quiverleaf
