/*
 * Builds the Access pane as plain values: AccessPaneContent::make calls five card builders that
 * share no state, so each can run alone and in any order. The response and metadata cards' own
 * rows come from the snapshot, while policy, findings and coverage are read through
 * OriginalResponse, which adds what a capture carries of its original response. The find text
 * narrows metadata, policy and findings; response and coverage stay whole. A row's index is its
 * place in the unfiltered list, and that number both goes into the row's ReaderSelection and, for
 * policy and findings, decides which source the row names.
 */
#include "Quiverleaf/Model/Report/Panes/AccessPaneContent.h"

#include <array>
#include <cctype>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"

namespace quiverleaf {
namespace {

using quiverbed::Capability;
using quiverbed::Coverage;
using quiverbed::Finding;
using quiverbed::MetadataOccurrence;
using quiverbed::PolicyEvidence;
using quiverbed::ResponseProvenance;

// Interface keys, looked up.
constexpr const char* kAccessTitle = "Access & metadata";
constexpr const char* kAccessDetail =
    "An HTTP response, crawl permission, indexing directives and verified provider access are separate "
    "observations.";
constexpr const char* kHTTPOrigin = "Anonymous HTTP request from this computer";
constexpr const char* kLocalFileOrigin = "Local HTML file · no network evidence";
constexpr const char* kDOMOrigin = "Serialized WebKit DOM · separate from original HTTP";
constexpr const char* kShowOriginalHTML = "Show original HTML evidence";
constexpr CountedText kRedirects{"%lld redirect", "%lld redirects"};
constexpr const char* kRedirectLine = "%lld · %@ → %@";
constexpr const char* kNoMetadata = "No metadata extracted";
constexpr const char* kInspectMetadata = "Inspect metadata evidence";
constexpr const char* kNoPolicy = "No policy evidence available for this document.";
constexpr const char* kInspectPolicy = "Inspect policy evidence";
constexpr const char* kLimitations = "Limitations";
constexpr const char* kNoFindings = "No findings from the implemented checks.";
constexpr const char* kEvidence = "Evidence";
constexpr const char* kParserDiagnostics = "Parser diagnostics (%lld)";
// Where a capture's record comes from: the page as rendered, or the original response it carries.
constexpr const char* kRenderedMetaRobotsSource = "The page as rendered (meta robots)";
constexpr const char* kRenderedPageSource = "The page as rendered";
constexpr const char* kOriginalHeaderSource = "The original HTTP response (X-Robots-Tag header)";
constexpr const char* kOriginalRobotsSource = "robots.txt, read with the original HTTP response";
constexpr const char* kOriginalResponseSource = "The original HTTP response";

// Shown verbatim.
constexpr const char* kResponse = "Response";
constexpr const char* kPageMetadata = "Page metadata";
constexpr const char* kCrawlAndIndexing = "Crawl & indexing evidence";
constexpr const char* kReviewFindings = "Review findings";
constexpr const char* kInspectionCoverage = "Inspection coverage";
constexpr const char* kNotObserved = "Not observed";
constexpr const char* kMatchedRule = "Matched rule";
constexpr const char* kSource = "Source";
constexpr const char* kNoAdditionalLimitations = "No additional limitations recorded.";

// In Capability's declaration order.
constexpr std::array<const char*, 16> kCapabilityNames = {
    "Recovered HTML DOM", "Semantic content",         "Links",                 "Image markup",
    "Metadata",           "JSON-LD syntax",           "Microdata",             "RDFa",
    "robots.txt policy",  "Indexing directives",      "HTTP observation",      "Verified provider access",
    "Schema.org vocabulary", "Rich-result eligibility", "Computed visibility", "JavaScript rendering"};
// In Coverage::State's declaration order.
constexpr std::array<const char*, 5> kStateWords = {"Complete", "Partial", "Not implemented", "Unavailable",
                                                    "Not applicable"};
// In PolicyEvidence::Dimension's declaration order.
constexpr std::array<const char*, 4> kDimensionTitles = {"robots.txt crawl permission", "Indexing directives",
                                                         "Observed HTTP access", "Verified provider access"};

// A case name as a badge shows it: every case name is one lower-case ASCII word.
std::string capitalized(std::string_view caseName) {
    std::string word(caseName);
    // The emptiness test must come first, since front() on an empty string is undefined. The cast
    // to unsigned char matters too: toupper is undefined for a negative char. Only the first
    // letter changes, so "allowed" becomes "Allowed".
    if (!word.empty()) word.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(word.front())));
    return word;
}

std::string originDescription(ResponseProvenance::Origin origin) {
    switch (origin) {
        case ResponseProvenance::Origin::http: return L10n::string(kHTTPOrigin);
        case ResponseProvenance::Origin::localFixture: return L10n::string(kLocalFileOrigin);
        case ResponseProvenance::Origin::webKitDOM: return L10n::string(kDOMOrigin);
    }
    // Reached only by a value outside the three named cases, which then shows as empty text. The
    // switch has no default, so a compiler that checks enum switches can point out a newly added
    // origin.
    return {};
}

// The test is whether a status is present, not whether it is nonzero: a stored 0 would show as
// "0", and only an absent status gives "Not observed".
std::string statusText(const std::optional<std::int64_t>& status) {
    return status ? std::to_string(*status) : kNotObserved;
}

// A capture's own records come from the page as rendered, the rest from its original's response: each says which.
// Any other snapshot has one source for all, and no row names it.
std::optional<LabelValue> recordSource(bool carries, const char* source) {
    if (!carries) return std::nullopt;
    return LabelValue{kSource, L10n::string(source)};
}

// Here carried is about this one record, that it came from the original response; the carries
// given to recordSource is about the whole snapshot. A record of the capture itself is put down to
// the rendered page whatever its dimension. Among carried records, crawl permission names
// robots.txt and the other dimensions name the response header.
const char* policySource(const PolicyEvidence& record, bool carried) {
    if (!carried) return kRenderedMetaRobotsSource;
    return record.dimension == PolicyEvidence::Dimension::robotsCrawlPermission ? kOriginalRobotsSource
                                                                                : kOriginalHeaderSource;
}

}  // namespace

// The enum value is the index into the name table, so a reordered or inserted Capability needs the
// same change in the table. at() throws std::out_of_range for a value past the sixteen names
// instead of reading beyond them.
std::string capabilityName(Capability capability) { return kCapabilityNames.at(static_cast<std::size_t>(capability)); }

// Indexed by declaration order like capabilityName, with the same exception for a value past the
// table's end.
std::string coverageStateWord(Coverage::State state) { return kStateWords.at(static_cast<std::size_t>(state)); }

std::string policyDimensionTitle(PolicyEvidence::Dimension dimension) {
    return kDimensionTitles.at(static_cast<std::size_t>(dimension));
}

// The items are drawn from a flat list, so the order of the push_back calls is the order of the
// rows. The captions are given as literals and not looked up, while the origin text, the button
// title and the redirect texts pass through localization.
AccessResponseCard responseCard(const PageSnapshot& snapshot, const PageSnapshot* original,
                                const std::string& localeID) {
    const auto& provenance = snapshot.provenance;
    AccessResponseCard card;
    card.title = kResponse;
    auto& items = card.items;
    items.push_back(LabelValue{"Origin", originDescription(provenance.origin)});
    // The engine, viewport, timing and session rows exist only for a snapshot with rendering
    // details. The original's rows are nested in here as well, so an original passed beside a
    // snapshot without them adds nothing.
    if (const auto& rendering = provenance.rendering) {
        items.push_back(LabelValue{"Engine", rendering->engine});
        items.push_back(LabelValue{
            "Viewport", std::to_string(rendering->viewportWidth) + " × " + std::to_string(rendering->viewportHeight)});
        items.push_back(LabelValue{"Capture timing", rendering->waitPolicy});
        items.push_back(LabelValue{"Session", rendering->session});
        // Each limitation becomes a Note of its own, placed after the session and before the
        // original's rows, so none of them needs a label.
        for (const auto& limitation : rendering->limitations) items.push_back(AccessResponseCard::Note{limitation});
        // These labels say "Original" because the snapshot's own status and final URL follow below
        // under plain labels. The null test also keeps the button away when there is no original
        // to open.
        if (original) {
            items.push_back(LabelValue{"Original HTTP status", statusText(original->provenance.status)});
            items.push_back(LabelValue{"Original HTTP URL", original->provenance.finalURL});
            items.push_back(AccessResponseCard::ShowOriginalHTML{L10n::string(kShowOriginalHTML)});
        }
    }
    items.push_back(LabelValue{"Status", statusText(provenance.status)});
    items.push_back(LabelValue{"Content type", provenance.contentType.value_or(kNotObserved)});
    items.push_back(LabelValue{"Requested", provenance.requestedURL});
    items.push_back(LabelValue{"Final URL", provenance.finalURL});
    items.push_back(LabelValue{"Inspected", formattedFetchedAt(provenance.fetchedAt, localeID)});
    items.push_back(LabelValue{"Request profile", provenance.profile.name});
    if (!provenance.redirects.empty()) {
        // The count is widened to a signed 64-bit integer to suit the %lld placeholders of the
        // counted text. The surrounding test leaves redirects unset for zero hops, so the card
        // never holds a disclosure without lines.
        const auto hops = static_cast<std::int64_t>(provenance.redirects.size());
        DisclosureContent redirects{localizedCount(kRedirects, hops), {}};
        // Looked up once before the loop, as every hop fills the same template.
        const std::string line = L10n::string(kRedirectLine);
        for (const auto& hop : provenance.redirects) {
            // The arguments must follow the template's placeholders: status, from, to. In English,
            // a 301 hop from A to B reads "301 · A → B". Lines keep the order of the provenance's
            // hops.
            redirects.lines.push_back(fillPlaceholders(line, {integerArgument(hop.status), hop.from, hop.to}));
        }
        card.redirects = std::move(redirects);
    }
    return card;
}

AccessMetadataCard metadataCard(const PageSnapshot& snapshot, const std::string& findText) {
    AccessMetadataCard card;
    card.title = kPageMetadata;
    // Decided by the snapshot's list before filtering: a find text that hides every entry leaves
    // the rows empty but sets no empty text, so the pane doesn't claim the page has no metadata.
    if (snapshot.metadata.empty()) card.emptyState = L10n::string(kNoMetadata);
    const FindText filter(findText);
    const std::string help = L10n::string(kInspectMetadata);
    for (std::size_t i = 0; i < snapshot.metadata.size(); ++i) {
        const MetadataOccurrence& occurrence = snapshot.metadata[i];
        // Name and value are searched as one text with a space between them, so a query can match
        // either or run across the two. Skipping with continue still advances i: if only the third
        // entry matches, its row holds index 2 and selects Metadata 2.
        if (!filter.matches(occurrence.name + " " + occurrence.value)) continue;
        card.rows.push_back({i, {occurrence.name, occurrence.value}, help,
                             {ReaderSelection::Metadata{static_cast<std::int64_t>(i)}}});
    }
    return card;
}

AccessPolicyCard policyCard(const PageSnapshot& snapshot, const std::string& findText,
                            const quiverbed::OriginalResponse* originalResponse) {
    AccessPolicyCard card;
    card.title = kCrawlAndIndexing;
    const FindText filter(findText);
    const std::string help = L10n::string(kInspectPolicy);
    // True when the snapshot is a capture that carries this original response. It only decides
    // whether rows name a source at all; which source is settled per record below.
    const bool carries = quiverbed::OriginalResponse::carriedBy(snapshot, originalResponse) != nullptr;
    const auto records = quiverbed::OriginalResponse::policyOf(snapshot, originalResponse);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PolicyEvidence& record = records[i];
        // Only the explanation and the profile are searched; the dimension title, badge, matched
        // rule and limitations shown in the row don't keep it.
        if (!filter.matches(record.explanation + " " + record.profile)) continue;
        // The merged list holds the snapshot's own records first, and the source rests on that
        // order. With 2 own records and 3 carried ones, indices 0 and 1 name the rendered page,
        // and 2 to 4 name robots.txt or the header. If no original is carried, recordSource drops
        // the name it is handed.
        AccessPolicyCard::Row row{i,
                                  policyDimensionTitle(record.dimension),
                                  capitalized(quiverbed::toString(record.conclusion)),
                                  record.explanation,
                                  record.profile,
                                  recordSource(carries, policySource(record, i >= snapshot.policy.size())),
                                  std::nullopt,
                                  std::nullopt,
                                  help,
                                  {ReaderSelection::Policy{static_cast<std::int64_t>(i)}}};
        if (record.matchedRule) row.matchedRule = LabelValue{kMatchedRule, *record.matchedRule};
        if (!record.limitations.empty()) {
            // The limitations are joined into a single line entry, so the disclosure holds one
            // text block with blank lines inside it.
            row.limitations = DisclosureContent{L10n::string(kLimitations), {joined(record.limitations, "\n\n")}};
        }
        card.rows.push_back(std::move(row));
    }
    // Tests the merged, unfiltered list: a capture with no policy records of its own but some from
    // its original isn't called empty, nor is a list that the find text has emptied.
    if (records.empty()) card.emptyState = L10n::string(kNoPolicy);
    return card;
}

AccessFindingsCard findingsCard(const PageSnapshot& snapshot, const std::string& findText,
                                const quiverbed::OriginalResponse* originalResponse) {
    AccessFindingsCard card;
    card.title = kReviewFindings;
    const bool carries = quiverbed::OriginalResponse::carriedBy(snapshot, originalResponse) != nullptr;
    const auto findings = quiverbed::OriginalResponse::findingsOf(snapshot, originalResponse);
    // Like the policy card, this asks the merged list before filtering, so "No findings" is never
    // shown merely because the find text hides them.
    if (findings.empty()) card.emptyState = L10n::string(kNoFindings);
    const FindText filter(findText);
    const std::string evidence = L10n::string(kEvidence);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& finding = findings[i];
        if (!filter.matches(finding.explanation + " " + finding.code)) continue;
        // Indices below the snapshot's own count belong to the rendered page. With 3 own findings,
        // index 3 is the first from the original response, and the selection carries that same
        // merged index, so whoever resolves it must use the same order.
        AccessFindingsCard::Row row{i,
                                    capitalized(quiverbed::toString(finding.severity)),
                                    finding.code,
                                    finding.explanation,
                                    recordSource(carries, i >= snapshot.findings.size() ? kOriginalResponseSource
                                                                                     : kRenderedPageSource),
                                    std::nullopt,
                                    evidence,
                                    {ReaderSelection::Finding{static_cast<std::int64_t>(i)}}};
        // Joined with spaces into one running line, unlike the policy card's blank-line blocks,
        // and left unset when there are none.
        if (!finding.limitations.empty()) row.limitationsLine = joined(finding.limitations, " ");
        card.rows.push_back(std::move(row));
    }
    return card;
}

// Takes no find text, so every coverage entry gets a row whatever the reader is searching for.
AccessCoverageCard coverageCard(const PageSnapshot& snapshot, const quiverbed::OriginalResponse* originalResponse) {
    AccessCoverageCard card;
    card.title = kInspectionCoverage;
    for (const auto& coverage : quiverbed::OriginalResponse::coverageOf(snapshot, originalResponse)) {
        card.rows.push_back({capabilityName(coverage.capability), coverageStateWord(coverage.state),
                             coverage.limitations.empty() ? kNoAdditionalLimitations
                                                          : joined(coverage.limitations, "\n\n")});
    }
    // The label carries the count even when it is zero, which in English reads "Parser diagnostics
    // (0)" over an empty list. The diagnostics come from the snapshot alone, not from the original
    // response.
    card.diagnostics.label = localizedFormat(kParserDiagnostics, {snapshot.diagnostics.size()});
    for (const auto& diagnostic : snapshot.diagnostics) card.diagnostics.lines.push_back(diagnostic.message);
    return card;
}

AccessPaneContent AccessPaneContent::make(const PageSnapshot& snapshot, const PageSnapshot* original,
                                          const quiverbed::OriginalResponse* originalResponse,
                                          const std::string& findText, const std::string& localeID) {
    // Aggregate initialization: the values must stand in the order in which AccessPaneContent
    // declares its members.
    return {L10n::string(kAccessTitle),
            L10n::string(kAccessDetail),
            responseCard(snapshot, original, localeID),
            metadataCard(snapshot, findText),
            policyCard(snapshot, findText, originalResponse),
            findingsCard(snapshot, findText, originalResponse),
            coverageCard(snapshot, originalResponse)};
}

}  // namespace quiverleaf
