#include "QuiverbedCore/Inspection/SnapshotInspector.h"

#include <optional>
#include <string>
#include <utility>

#include "QuiverbedCore/Robots/RobotsRetrieval.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverbed {
namespace {

constexpr std::string_view kProfileName = "Quiverleaf anonymous";
constexpr std::string_view kUserAgent = "Quiverleaf/0.1";
constexpr std::string_view kCrawlPermissionLimitation =
    "Local policy interpretation; verified provider network access is unknown. Explicit URL inspection is separate "
    "from automated crawling.";
constexpr std::string_view kRobotsCoverageLimitation =
    "Current-origin robots.txt probed anonymously with 5 s/500 KiB/5 redirect bounds; retrieval failures stay "
    "unknown. No provider access verification or automatic crawling.";

constexpr FetchLimits kPageLimits{20.0, 2'097'152, 10};
constexpr FetchLimits kRobotsLimits{5.0, 512'000, 5};

// Same scheme, host and port; path "/robots.txt"; no query or fragment. Absent when the URL does not parse.
std::optional<AbsoluteURL> robotsURL(const AbsoluteURL& finalURL) {
    auto components = parseURLComponents(finalURL);
    if (!components) return std::nullopt;
    components->path = std::string(RobotsPolicy::kRobotsPath);
    components->query.reset();
    components->fragment.reset();
    return composeURL(*components);
}

RobotsRetrievalObservation probe(const std::optional<AbsoluteURL>& url, std::stop_token stopToken) {
    try {
        // The final URL of a fetch always parses; were it ever not to, there is nothing to ask for, and the
        // probe fails as a fetch of an unusable address would.
        if (!url) throw HTTPFetchError(HTTPFetchError::InvalidURL{});
        return RobotsRetrieval::observe(SnapshotInspector::robotsFetcher().fetch(*url, std::move(stopToken)));
    } catch (const HTTPFetchError& error) {
        return RobotsRetrieval::observe(error);
    }
}

PolicyEvidence crawlPermissionRow(std::string_view token, const RobotsRetrieval::Result& result,
                                  const RobotsRetrievalObservation& observation, const AbsoluteURL& robotsURL) {
    PolicyEvidence row;
    row.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
    row.conclusion = PolicyEvidence::Conclusion::unknown;
    if (result.policy && result.policy->evaluationComplete) {
        row.conclusion =
            result.policy->allowed ? PolicyEvidence::Conclusion::allowed : PolicyEvidence::Conclusion::disallowed;
    }
    row.profile = std::string(token);
    row.origin = robotsURL;
    row.observedAt = observation.observedAt;
    if (const auto* http = std::get_if<RobotsRetrieval::HTTP>(&observation.retrieval.value); http && http->text) {
        row.rawValues.push_back(*http->text);
    }
    if (result.policy) row.matchedRule = result.policy->matchedRule;
    row.explanation = std::string(token) + ": " + result.explanation;
    row.limitations = result.limitations;
    if (result.policy) {
        row.limitations.insert(row.limitations.end(), result.policy->limitations.begin(),
                               result.policy->limitations.end());
    }
    row.limitations.emplace_back(kCrawlPermissionLimitation);
    if (observation.observedAt) {
        row.evidence.push_back(EvidenceReference::policyDocument(robotsURL, *observation.observedAt));
    }
    return row;
}

}  // namespace

RequestProfile SnapshotInspector::anonymousProfile() {
    return RequestProfile{std::string(kProfileName), std::string(kUserAgent), {}};
}

HTTPFetcher SnapshotInspector::pageFetcher() {
    return HTTPFetcher{kPageLimits, anonymousProfile(), {"text/html", "application/xhtml+xml"}};
}

HTTPFetcher SnapshotInspector::robotsFetcher() {
    return HTTPFetcher{kRobotsLimits, anonymousProfile(), {"text/plain"}};
}

PageSnapshot SnapshotInspector::inspect(const AbsoluteURL& url, std::stop_token stopToken) const {
    return std::move(inspectKeepingDocument(url, std::move(stopToken)).snapshot);
}

SnapshotAnalysis SnapshotInspector::inspectKeepingDocument(const AbsoluteURL& url, std::stop_token stopToken) const {
    FetchResult page = pageFetcher().fetch(url, stopToken);
    const AbsoluteURL pageURL = page.provenance.finalURL;

    // A superseded inspection stops inside its analysis too, rather than finish a page nobody waits for. The
    // fetched body becomes the snapshot's source as it is; passing it as a copy would hold the page twice while it
    // is analysed.
    SnapshotAnalysis analysis =
        SnapshotAnalyzer{}.analyzeKeepingDocument(std::move(page.source), page.provenance, stopToken);
    PageSnapshot& snapshot = analysis.snapshot;
    if (stopToken.stop_requested()) throw CancellationError();

    // A stop during the probe ends the call with CancellationError from the fetch itself.
    const RobotsRetrievalObservation observation = probe(robotsURL(pageURL), stopToken);
    if (stopToken.stop_requested()) throw CancellationError();
    addCrawlPermissions(snapshot, observation);
    return analysis;
}

void SnapshotInspector::addCrawlPermissions(PageSnapshot& snapshot, const RobotsRetrievalObservation& observation) {
    const AbsoluteURL pageURL = snapshot.provenance.finalURL;
    const auto robots = robotsURL(pageURL);
    const AbsoluteURL& origin = robots ? *robots : pageURL;
    const auto results = observation.retrieval.results(pageURL, kCrawlerTokens);
    for (std::size_t i = 0; i < kCrawlerTokens.size(); ++i) {
        snapshot.policy.push_back(crawlPermissionRow(kCrawlerTokens[i], results[i], observation, origin));
    }
    for (auto& row : snapshot.coverage) {
        if (row.capability == Capability::robotsPolicy) {
            row.state = Coverage::State::partial;
            row.limitations = {std::string(kRobotsCoverageLimitation)};
            break;
        }
    }
}

}  // namespace quiverbed
