/*
 * Turns one captured page and the provenance of its response into a snapshot of extracted content,
 * coverage rows, findings and crawler policy rows. The source is parsed once, and the extractors
 * read that document, most of them through one shared table of element names. Their results are
 * stored in the snapshot first, because the later steps read them back from there: coverage needs
 * the schema report, and the findings need metadata, images and structured data. A rendered DOM
 * takes the same path, and its texts are reworded at the very end. Two further functions judge a
 * response by its provenance alone, without a document.
 */
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "QuiverbedCore/Extract/ImageExtractor.h"
#include "QuiverbedCore/Extract/IndexingDirectives.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/Extract/MetadataExtractor.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"
#include "QuiverbedCore/Extract/SemanticExtractor.h"
#include "QuiverbedCore/Extract/SiteTechnologyDetector.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Extract/StructuredDataExtractor.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kTruncatedStructuredData =
    "The captured HTML was truncated; structured-data evidence is incomplete.";

// Coverage limitation texts.
constexpr std::string_view kHTMLDOMLimitation =
    "Recovered DOM, normalised attributes and no exact source ranges or enumerable parse-recovery errors.";
constexpr std::string_view kSemanticContentLimitation =
    "Semantic text in recovered DOM order; unsupported embedded content and computed visibility are not evaluated.";
constexpr std::string_view kMarkupObservationLimitation =
    "Markup observations only; no resource fetching or provider indexing claim.";
constexpr std::string_view kJSONLDLimitation =
    "JSON syntax inspected separately from vocabulary and provider eligibility.";
constexpr std::string_view kMicrodataRDFaLimitation =
    "Attribute presence detected; full semantic expansion is unavailable.";
constexpr std::string_view kRobotsPolicyLimitation = "No robots.txt retrieval accompanies local document analysis.";
constexpr std::string_view kRenderedRobotsPolicyLimitation =
    "No robots.txt retrieval accompanies a serialized WebKit DOM sample; robots.txt is read with the original HTTP "
    "response.";
constexpr std::string_view kIndexingDirectivesLimitation =
    "Google indexing prohibitions interpreted; other provider semantics remain unknown.";
constexpr std::string_view kObservedHTTPLimitation = "Response observed from this machine only.";
// Holds the text of kOriginalInspection word for word, since adjustForRenderedDOM finds and swaps
// that part. For a rendered page the sentence becomes "Not established by a serialized WebKit DOM
// sample." Rewording only one of the two constants would leave the original wording on rendered
// pages.
constexpr std::string_view kNotEstablishedLimitation = "Not established by an original HTML response inspection.";
// The vocabulary version is placed directly between prefix and suffix, so the trailing space here
// and the leading colon there are part of the sentence.
constexpr std::string_view kVocabularyCoveragePrefix = "Bundled Schema.org ";
constexpr std::string_view kVocabularyCoverageSuffix =
    ": JSON-LD types, property names, inheritance and superseded terms; microdata/RDFa semantics are not expanded.";

// Findings.
constexpr std::string_view kSchemaFindingLimitation =
    "Schema.org vocabulary checks are separate from complete JSON-LD validity and provider eligibility.";
constexpr std::string_view kTitleMissingCode = "metadata.title.missing";
constexpr std::string_view kTitleMissingExplanation = "No non-empty document title was extracted.";
constexpr std::string_view kTitleMissingLimitation =
    "Original HTML only; truncated or malformed source can limit this observation.";
constexpr std::string_view kAltMissingCode = "image.alt.missing";
constexpr std::string_view kSVGLabelMissingExplanation = "Inline SVG has no accessible text label.";
constexpr std::string_view kAltMissingExplanation = "Image markup has no alt attribute.";
constexpr std::string_view kAltMissingLimitation =
    "This is a markup observation, not an image interpretation or ranking prediction.";
constexpr std::string_view kCanonicalConflictCode = "metadata.canonical.conflict";
constexpr std::string_view kCanonicalConflictExplanation = "Multiple canonical destinations were declared.";
constexpr std::string_view kCanonicalConflictLimitation = "No provider-selected canonical is known.";
constexpr std::string_view kNonSuccessCode = "http.non-success";
constexpr std::string_view kNonSuccessLimitation =
    "Extracted content may describe an error or access challenge; verified provider access is unknown.";

// Rendered-DOM adjustments.
constexpr std::string_view kOriginalInspection = "an original HTML response inspection";
constexpr std::string_view kWebKitSample = "a serialized WebKit DOM sample";
constexpr std::string_view kDefaultRenderingLimitation =
    "A sampled WebKit DOM is not a complete rendered-page or indexing observation.";
constexpr std::string_view kWebKitDOMCode = "rendering.webkit-dom";
constexpr std::string_view kWebKitDOMMessage =
    "This source is serialized WebKit DOM, separate from the retained original HTTP response. HTTP headers, status "
    "and crawl access are not observed by this capture.";
// Must stay a literal part of the finding limitations it is meant to change.
// kTitleMissingLimitation begins with it, so for a rendered page that text begins "Serialized
// WebKit DOM only; truncated or malformed source".
constexpr std::string_view kOriginalHTMLOnly = "Original HTML only";
constexpr std::string_view kWebKitDOMOnly = "Serialized WebKit DOM only";

// Edits its own copy and resumes the search behind the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty: an empty
// one matches at every position and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Reads the source and the schema report through the snapshot, so both must be set before the
// call. The rows describe how far each capability was covered, not what was found on the page.
std::vector<Coverage> coverageRows(const PageSnapshot& snapshot) {
    using State = Coverage::State;
    bool truncated = snapshot.source->completeness == SourceCapture::Completeness::truncated;
    // Only links, images, metadata and JSON-LD use this state. The other rows have limits that do
    // not depend on whether the capture was cut.
    State observed = truncated ? State::partial : State::complete;
    auto row = [](Capability capability, State state, std::string_view limitation) {
        return Coverage{capability, state, {std::string(limitation)}};
    };

    const auto& report = *snapshot.schemaValidation;
    // Never complete: a report that was not checked gives unavailable, and any other status gives
    // partial, even when no issue was found.
    Coverage vocabulary{Capability::schemaVocabulary,
                        report.status == SchemaValidationReport::Status::notChecked ? State::unavailable
                                                                                    : State::partial,
                        {std::string(kVocabularyCoveragePrefix) + report.vocabularyVersion +
                         std::string(kVocabularyCoverageSuffix)}};
    // The report's own limitations follow the general one, which is how the truncation sentence
    // added during analysis also reaches this row.
    vocabulary.limitations.insert(vocabulary.limitations.end(), report.limitations.begin(), report.limitations.end());

    // The analysis later looks up the links and images rows by capability, and the rendered
    // adjustment changes the robots policy row and replaces the JavaScript one. The observed HTTP
    // row asks only whether a status exists, so a 404 counts as complete just as a 200 does.
    return {
        row(Capability::htmlDOM, State::partial, kHTMLDOMLimitation),
        row(Capability::semanticContent, State::partial, kSemanticContentLimitation),
        row(Capability::links, observed, kMarkupObservationLimitation),
        row(Capability::images, observed, kMarkupObservationLimitation),
        row(Capability::metadata, observed, kMarkupObservationLimitation),
        row(Capability::jsonLD, observed, kJSONLDLimitation),
        row(Capability::microdata, State::partial, kMicrodataRDFaLimitation),
        row(Capability::rdfa, State::partial, kMicrodataRDFaLimitation),
        row(Capability::robotsPolicy, State::unavailable, kRobotsPolicyLimitation),
        row(Capability::indexingDirectives, State::partial, kIndexingDirectivesLimitation),
        row(Capability::observedHTTP, snapshot.provenance.status ? State::complete : State::notApplicable,
            kObservedHTTPLimitation),
        row(Capability::verifiedProviderAccess, State::unavailable, kNotEstablishedLimitation),
        std::move(vocabulary),
        row(Capability::richResultEligibility, State::unavailable, kNotEstablishedLimitation),
        row(Capability::computedVisibility, State::unavailable, kNotEstablishedLimitation),
        row(Capability::javascriptRendering, State::unavailable, kNotEstablishedLimitation),
    };
}

void appendSchemaIssueFindings(PageSnapshot& snapshot) {
    // In a cut capture an issue may come from the missing end rather than from the page itself, so
    // no issue is raised to a finding. The issues stay in the report, and the coverage rows tell
    // of the truncation.
    if (snapshot.source->completeness == SourceCapture::Completeness::truncated) return;
    for (const auto& issue : snapshot.schemaValidation->issues) {
        // An issue with this code gets no finding here but remains in the schema report.
        if (issue.code == kInvalidJSONCode) continue;
        // The whole document serves as evidence when no block carries the issue's id; otherwise
        // the first matching block does.
        auto evidence = EvidenceReference::document();
        for (const auto& block : snapshot.structuredData) {
            if (block.id == issue.blockID) {
                evidence = block.evidence;
                break;
            }
        }
        // Any severity other than error is lowered to review.
        auto severity = issue.severity == SchemaValidationIssue::Severity::error ? Finding::Severity::error
                                                                                 : Finding::Severity::review;
        // An empty pointer stands for the root of the JSON and is shown as "/", so the message
        // ends in "JSON path: /." instead of leaving a gap.
        snapshot.findings.push_back(Finding{
            issue.code, severity,
            issue.message + " JSON path: " + (issue.jsonPointer.empty() ? std::string("/") : issue.jsonPointer) + ".",
            {std::string(kSchemaFindingLimitation)}, {evidence}});
    }
}

// A row whose extraction left texts out: partial, saying what was left out.
void markCut(Coverage& row, std::string_view limitation) {
    // Overwrites the state but appends the text, so limitations already in the row are kept. A row
    // that is partial because of truncation then names both reasons.
    row.state = Coverage::State::partial;
    row.limitations.emplace_back(limitation);
}

PolicyEvidence indexingRow(const std::vector<MetadataOccurrence>& metadata, const ResponseProvenance& provenance,
                           std::string_view token) {
    auto result = IndexingDirectives::interpret(metadata, provenance.headers, token);
    // Only an explicit prohibition gives disallowed. An absent answer and a false one both give
    // unknown, because finding no prohibition does not prove that indexing is allowed.
    return PolicyEvidence{PolicyEvidence::Dimension::indexingDirective,
                          result.prohibitsIndexing.value_or(false) ? PolicyEvidence::Conclusion::disallowed
                                                                   : PolicyEvidence::Conclusion::unknown,
                          std::string(token),
                          provenance.finalURL,
                          provenance.fetchedAt,
                          std::move(result.rawValues),
                          std::nullopt,
                          std::move(result.explanation),
                          std::move(result.limitations),
                          std::move(result.evidence)};
}

void appendPageFindings(PageSnapshot& snapshot, bool imageTextsWereCut) {
    bool hasTitle = false;
    for (const auto& item : snapshot.metadata) {
        // One title with visible text is enough, even beside blank ones; a title of white space
        // alone counts as missing.
        if (item.kind == MetadataOccurrence::Kind::title && !isBlank(item.value)) hasTitle = true;
    }
    if (!hasTitle) {
        snapshot.findings.push_back(Finding{std::string(kTitleMissingCode), Finding::Severity::review,
                                            std::string(kTitleMissingExplanation),
                                            {std::string(kTitleMissingLimitation)},
                                            {EvidenceReference::document()}});
    }

    for (const auto& image : snapshot.images) {
        // Only the missing state is reported, so an image whose alternative text is in any other
        // state gets no finding.
        if (!std::holds_alternative<ImageOccurrence::AlternativeText::Missing>(image.alt.value)) continue;
        // When the copy budget ran out, a label may be absent because it was not copied. Reporting
        // it as missing would blame the markup for a limit of the extraction.
        if (ImageExtractor::labelMayHaveBeenCut(image, imageTextsWereCut)) continue;
        snapshot.findings.push_back(Finding{
            std::string(kAltMissingCode), Finding::Severity::review,
            std::string(image.inlineSVG ? kSVGLabelMissingExplanation : kAltMissingExplanation),
            {std::string(kAltMissingLimitation)}, {image.evidence}});
    }

    // Canonically equivalent URL texts are one destination.
    auto nfcLess = [](const std::string& a, const std::string& b) { return lessNFC(a, b); };
    std::set<std::string, decltype(nfcLess)> destinations(nfcLess);
    std::vector<EvidenceReference> canonicalEvidence;
    for (const auto& item : snapshot.metadata) {
        if (item.kind != MetadataOccurrence::Kind::canonical) continue;
        // The resolved address is preferred, so a relative and an absolute canonical that lead to
        // the same place count once. The raw value stands in when there is no resolved address, so
        // an unresolvable canonical still counts as a destination.
        destinations.insert(item.resolvedURL && item.resolvedURL->url ? *item.resolvedURL->url : item.value);
        // Evidence is kept for every canonical occurrence, duplicates included: three tags naming
        // two destinations give one finding with three references.
        canonicalEvidence.push_back(item.evidence);
    }
    if (destinations.size() > 1) {
        snapshot.findings.push_back(Finding{std::string(kCanonicalConflictCode), Finding::Severity::review,
                                            std::string(kCanonicalConflictExplanation),
                                            {std::string(kCanonicalConflictLimitation)},
                                            std::move(canonicalEvidence)});
    }

    // Uses the same function that serves callers without a document, so a response is judged alike
    // on both paths.
    for (auto& finding : SnapshotAnalyzer::responseFindings(snapshot.provenance)) {
        snapshot.findings.push_back(std::move(finding));
    }
}

// Has to run after coverage and findings are filled, since it rewrites the texts already stored
// there; a row or finding added later would keep the wording for original HTML.
void adjustForRenderedDOM(PageSnapshot& snapshot) {
    for (auto& row : snapshot.coverage) {
        for (auto& limitation : row.limitations) limitation = replaceAll(limitation, kOriginalInspection, kWebKitSample);
        // The page was rendered from an address, not read from a local document.
        if (row.capability == Capability::robotsPolicy) {
            // Replaces the whole list rather than a phrase, since the default sentence speaks of
            // local document analysis.
            row.limitations = {std::string(kRenderedRobotsPolicyLimitation)};
        }
    }
    // The row is removed before its successor is added, so the capability does not appear twice.
    // The new row stands at the end of the list.
    std::erase_if(snapshot.coverage,
                  [](const Coverage& row) { return row.capability == Capability::javascriptRendering; });
    const auto& rendering = snapshot.provenance.rendering;
    // The capture's own limitations are used when rendering details exist, and the default
    // sentence only when there are none.
    snapshot.coverage.push_back(Coverage{Capability::javascriptRendering, Coverage::State::partial,
                                         rendering ? rendering->limitations
                                                   : std::vector<std::string>{std::string(kDefaultRenderingLimitation)}});
    snapshot.diagnostics.push_back(Diagnostic{std::string(kWebKitDOMCode), Diagnostic::Severity::information,
                                              std::string(kWebKitDOMMessage), {EvidenceReference::document()}});
    for (auto& finding : snapshot.findings) {
        for (auto& limitation : finding.limitations) limitation = replaceAll(limitation, kOriginalHTMLOnly, kWebKitDOMOnly);
    }
}

bool hasRobotsHeader(const std::vector<HTTPHeader>& headers) {
    return std::any_of(headers.begin(), headers.end(), [](const HTTPHeader& header) {
        return IndexingDirectives::isRobotsHeaderName(header.name);
    });
}

}  // namespace

// Interprets the headers alone by passing empty metadata. Without a robots header the result is
// empty, not a list of unknown rows; with one there is a row for each crawler token.
std::vector<PolicyEvidence> SnapshotAnalyzer::responseIndexingDirectives(const ResponseProvenance& provenance) {
    std::vector<PolicyEvidence> rows;
    if (!hasRobotsHeader(provenance.headers)) return rows;
    for (auto token : kCrawlerTokens) rows.push_back(indexingRow({}, provenance, token));
    return rows;
}

std::vector<Finding> SnapshotAnalyzer::responseFindings(const ResponseProvenance& provenance) {
    std::vector<Finding> findings;
    // A missing status gives no finding, as there is nothing to judge. Both ends of the range
    // count as success: 200 and 299 pass, while 199 and 300 are reported.
    if (auto status = provenance.status; status && (*status < 200 || *status > 299)) {
        findings.push_back(Finding{std::string(kNonSuccessCode), Finding::Severity::warning,
                                   "The server returned HTTP " + std::to_string(*status) + ".",
                                   {std::string(kNonSuccessLimitation)},
                                   {EvidenceReference::document()}});
    }
    return findings;
}

PageSnapshot SnapshotAnalyzer::analyze(const Shared<SourceCapture>& source, const ResponseProvenance& provenance,
                                       const std::stop_token& stop) const {
    // Moves the snapshot out of the temporary result, and the parsed document is discarded with
    // the rest of it.
    return std::move(analyzeKeepingDocument(source, provenance, stop).snapshot);
}

// A requested stop leaves by exception from one of the checks, so a half-filled snapshot is never
// returned. New steps that take long should either receive the stop or be followed by a check.
SnapshotAnalysis SnapshotAnalyzer::analyzeKeepingDocument(const Shared<SourceCapture>& source,
                                                          const ResponseProvenance& provenance,
                                                          const std::stop_token& stop) const {
    auto document = StandardHTMLParser().parse(source, provenance.finalURL, stop);
    PageSnapshot snapshot(provenance, source);

    // The extractions that walk every node look at the stop as they go; the short steps only between them.
    const ElementNames names(document);
    throwIfStopRequested(stop);
    auto semantic = SemanticExtractor().extract(document, names, stop);
    auto structured = StructuredDataExtractor::extract(document, names, stop);
    snapshot.blocks = std::move(semantic.blocks);
    snapshot.headings = std::move(semantic.headings);
    snapshot.mainContent = std::move(semantic.mainContent);

    auto links = LinkExtractor::extractWithBudget(document, names, stop);
    auto images = ImageExtractor().extractWithBudget(document, names, stop);
    snapshot.links = std::move(links.links);
    snapshot.images = std::move(images.images);
    snapshot.metadata = MetadataExtractor().extract(document, names);
    snapshot.siteTechnology = SiteTechnologyDetector::detect(document, names, provenance, stop);
    snapshot.structuredData = std::move(structured.blocks);
    snapshot.schemaFormats = std::move(structured.formats);
    throwIfStopRequested(stop);

    // Validates the blocks stored in the snapshot, so they must have been moved there first. The
    // effective base address comes from the document.
    auto report = SchemaVocabularyValidator::validate(snapshot.structuredData, document.urlResolver.effectiveBaseURL(),
                                                      SchemaValidationLimits::standard);
    if (source->completeness == SourceCapture::Completeness::truncated) {
        // Applies whatever status the validator gave, so a truncated source never carries a report
        // that claims full checking.
        report.status = SchemaValidationReport::Status::partial;
        report.limitations.emplace_back(kTruncatedStructuredData);
    }
    // Must be stored before the coverage rows and the schema findings are built, because both
    // dereference it.
    snapshot.schemaValidation = std::move(report);
    throwIfStopRequested(stop);

    snapshot.diagnostics = document.diagnostics;
    snapshot.diagnostics.insert(snapshot.diagnostics.end(), structured.diagnostics.begin(),
                                structured.diagnostics.end());
    snapshot.coverage = coverageRows(snapshot);
    // Follows coverageRows because it changes rows that must already exist. A budget can run out
    // on a complete capture too, which turns a complete row into a partial one.
    if (links.copyBudgetReached) markCut(snapshot.coverageRow(Capability::links), LinkExtractor::kCopyBudgetLimitation);
    if (images.copyBudgetReached) {
        markCut(snapshot.coverageRow(Capability::images), ImageExtractor::kCopyBudgetLimitation);
    }
    throwIfStopRequested(stop);

    appendSchemaIssueFindings(snapshot);
    throwIfStopRequested(stop);
    // Unlike the response-only path, this adds a row for each token even without a robots header,
    // since the metadata of the page is interpreted as well.
    for (auto token : kCrawlerTokens) snapshot.policy.push_back(indexingRow(snapshot.metadata, provenance, token));
    throwIfStopRequested(stop);
    appendPageFindings(snapshot, images.copyBudgetReached);
    throwIfStopRequested(stop);

    if (provenance.origin == ResponseProvenance::Origin::webKitDOM) adjustForRenderedDOM(snapshot);
    return SnapshotAnalysis{std::move(snapshot), std::move(document)};
}

}  // namespace quiverbed
