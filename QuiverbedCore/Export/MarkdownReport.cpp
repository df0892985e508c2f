/*
 * Writes a page snapshot as one Markdown report. markdown settles which original response applies
 * and hands it to a ReportWriter, whose write runs the sections in a fixed order; each adds
 * entries to a shared list of lines, which is joined and repaired as UTF-8 at the end. The line
 * functions after the class turn one record into one list line and hold no state. Page text is
 * escaped, fenced or set as code on its way into a line, while fixed labels, names from toString
 * and numbers go in as they are, since the labels carry Markdown markup of their own.
 */
#include "QuiverbedCore/Export/MarkdownReport.h"

#include <array>
#include <exception>
#include <unordered_set>
#include <utility>
#include <variant>

#include "QuiverbedCore/Review/ExportedHeaders.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/Review/PageReview.h"

namespace quiverbed {
namespace {

// --- Fixed texts -----------------------------------------------------------------------------------

constexpr char kTitle[] = "# Quiverleaf snapshot";
constexpr char kMainContentHeading[] = "Main content view";
constexpr char kMainContentUnavailable[] = "Main content view unavailable";
constexpr char kNoMainContentSelection[] = "No main content selection was recorded.";
constexpr char kTechnologyNote[] = "Observed hints from this capture; not verified platform ownership.";
constexpr char kReviewIntroduction[] =
    "These are local HTML observations to verify against the page's purpose and source repository.";
constexpr char kNoReviewIssue[] = "No issue was flagged by these limited checks. This is not a complete SEO audit.";
constexpr char kIntentNote[] = "**Confirm intent before changing this.** The observed choice may be intentional.";
constexpr char kNoDiagnostics[] = "No diagnostics recorded.";
constexpr char kNoCoverage[] = "No coverage records.";
// Names the review section by its heading; the wording has to follow kReviewHeading.
constexpr char kOriginalResponseNote[] =
    "This capture has no HTTP response of its own. The original inspection received this response; its status, "
    "its headers and the site's robots.txt are reviewed with the capture under What to improve.";
constexpr char kNotIdentified[] = "Not identified";
constexpr char kEmptyLinkText[] = "(empty link text)";
constexpr char kNoRelTokens[] = "no rel tokens";
constexpr char kInlineSVGSource[] = "Inline SVG (recovered DOM markup)";
// An inline SVG and an image element word the same two cases differently; imageLine picks between
// these and kAltMissing and kAltEmpty.
constexpr char kMissingAccessibleLabel[] = "Missing accessible label";
constexpr char kHiddenFromAccessibility[] = "Hidden from accessibility; may be decorative";

// Headings and line labels of the report.
constexpr char kLinksHeading[] = "## Links";
constexpr char kImagesHeading[] = "## Images";
constexpr char kMetadataHeading[] = "## Metadata";
constexpr char kAccessEvidenceHeading[] = "## Access evidence";
constexpr char kProvenanceHeading[] = "## Provenance";
constexpr char kOriginalResponseHeading[] = "## Original HTTP response";
constexpr char kOriginalAccessEvidenceHeading[] = "### Access evidence of the original response";
constexpr char kOriginalFindingsHeading[] = "### Findings of the original response";
constexpr char kTechnologyHeading[] = "## Website technology";
constexpr char kExtractedContentHeading[] = "## Extracted content";
constexpr char kHeadingOutlineHeading[] = "## Heading outline";
constexpr char kJSONLDHeading[] = "## JSON-LD";
constexpr char kSchemaChecksHeading[] = "## Schema.org vocabulary checks";
constexpr char kOtherSchemaFormatsHeading[] = "## Other schema formats";
constexpr char kFindingsHeading[] = "## Findings";
constexpr char kDiagnosticsHeading[] = "## Diagnostics";
constexpr char kCoverageHeading[] = "## Coverage";
constexpr char kReviewHeading[] = "## What to improve";
constexpr char kMethodLabel[] = "Method: ";
constexpr char kSelectionLimitationLabel[] = "Limitation: ";
// The opening hyphen makes each such line a list item, so the label must stay at the start of its
// line.
constexpr char kRequestedURLLabel[] = "- Requested URL: ";
constexpr char kFinalURLLabel[] = "- Final URL: ";
constexpr char kFetchedAtLabel[] = "- Fetched at: ";
constexpr char kOriginLabel[] = "- Origin: ";
constexpr char kRequestProfileLabel[] = "- Request profile: ";
constexpr char kHTTPStatusLabel[] = "- HTTP status: ";
constexpr char kContentTypeLabel[] = "- Content type: ";
constexpr char kRenderingEngineLabel[] = "- Rendering engine: ";
constexpr char kViewportLabel[] = "- Viewport: ";
constexpr char kWaitPolicyLabel[] = "- Wait policy: ";
constexpr char kSessionLabel[] = "- Session: ";
constexpr char kRenderingLimitationLabel[] = "- Rendering limitation: ";
constexpr char kResponseHeaderLabel[] = "- Response header ";
constexpr char kRedirectLabel[] = "- Redirect ";
// Two blanks of indent nest the header under its redirect's list item.
constexpr char kRedirectHeaderLabel[] = "  - Header ";
constexpr char kRequestProfileHeaderLabel[] = "- Request profile header ";
constexpr char kLimitationLabel[] = "- Limitation: ";
constexpr char kJSONLDBlockHeading[] = "### JSON-LD block ";
constexpr char kBundledVersionLabel[] = "Bundled version: ";
constexpr char kStatusLabel[] = "; status: ";
constexpr char kTermsCheckedSuffix[] = " terms checked.";
constexpr char kMarkupOccurrenceSuffix[] = " markup occurrence";
constexpr char kPriorityLabel[] = "Priority: ";
constexpr char kWhyItMattersLabel[] = "**Why it matters:** ";
constexpr char kSuggestedChangeLabel[] = "**Suggested change:** ";
constexpr char kVerifyLabel[] = "**Verify:** ";
constexpr char kEvidenceLabel[] = "- Evidence: ";
constexpr char kRelLabel[] = "rel: ";
constexpr char kExplicitDownload[] = "; explicit download";
constexpr char kTargetLabel[] = "; target: ";
constexpr char kAccessibleLabel[] = "accessible label";
constexpr char kAltLabel[] = "alt";
constexpr char kAltMissing[] = "missing";
constexpr char kAltEmpty[] = "empty";
constexpr char kSourceLabel[] = "- Source: ";
constexpr char kJSONPathLabel[] = "JSON path: ";
// Shown for an empty JSON pointer, so that the line does not end at its label.
constexpr char kRootPointer[] = "/";

// Separators outside ASCII.
constexpr char kRightArrow[] = " \u2192 ";
constexpr char kEmDash[] = " \u2014 ";
constexpr char kMiddleDot[] = " \u00B7 ";
constexpr char kTimes[] = " \u00D7 ";

// technology writes its rows in this order, one for each entry even with no detection. A category
// without an entry here would not show up in the report at all, and a new entry needs a larger
// array size.
constexpr std::array<std::pair<SiteTechnologyDetection::Category, std::string_view>, 4> kTechnologyCategories = {{
    {SiteTechnologyDetection::Category::builder, "Builder / framework"},
    {SiteTechnologyDetection::Category::hosting, "Hosting"},
    {SiteTechnologyDetection::Category::delivery, "CDN / delivery"},
    {SiteTechnologyDetection::Category::server, "Server software"},
}};

using SnapshotExporter::escapeMarkdown;

// Page text on a line of its own, a list line or a heading: escaped, and kept on that one line.
std::string escapeLine(std::string_view text) { return escapeMarkdown(SnapshotExporter::singleLine(text)); }

// The separator goes in unescaped; escape applies to the texts alone. No texts give an empty
// string, so callers that print a label before the list check for that first.
std::string joined(const std::vector<std::string>& texts, std::string_view separator, bool escape) {
    std::string result;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) result += separator;
        result += escape ? escapeLine(texts[i]) : texts[i];
    }
    return result;
}

std::string headerLine(std::string_view prefix, const HTTPHeader& header) {
    return std::string(prefix) + escapeLine(header.name) + ": " + escapeLine(header.value);
}

// The ids of the br elements, from a fresh parse of the captured source. A source the parser rejects
// leaves the set empty: hard breaks are then lost, nothing else.
SnapshotExporter::NodeIDSet lineBreakNodeIDs(const PageSnapshot& snapshot) {
    SnapshotExporter::NodeIDSet ids;
    try {
        // The runs name their nodes by id, so this parse has to number nodes as the one behind the
        // snapshot's runs did; it is given the snapshot's own source and final URL.
        const auto document = StandardHTMLParser(StandardHTMLParser::kMaximumNodes, StandardHTMLParser::kMaximumDepth)
                                  .parse(snapshot.source, snapshot.provenance.finalURL);
        for (const auto& node : document.nodes) {
            if (node.isElement("br")) ids.emplace(node.id);
        }
    } catch (const std::exception&) {
        // An exception midway drops the ids found so far, leaving all or none.
        ids.clear();
    }
    return ids;
}

// Builds one report from borrowed data: the snapshot and the original, if there is one, must
// outlive it. Sections only append to lines_, and each that writes anything, but for
// diagnosticsAndCoverage, leaves a blank line behind it so the next heading starts afresh. lines_
// is not cleared, so a writer serves for one call of write.
class ReportWriter {
public:
    ReportWriter(const PageSnapshot& snapshot, const OriginalResponse* original)
        : snapshot_(snapshot), original_(original) {}

    std::string write(bool mainContentOnly) {
        line(kTitle);
        blank();
        // Tells how the main content was chosen, which matters only when extractedContent is
        // limited to that choice.
        if (mainContentOnly) mainContentView();
        provenance();
        originalResponse();
        technology();
        extractedContent(mainContentOnly);
        headingOutline();
        section(kLinksHeading, snapshot_.links, SnapshotExporter::linkLine);
        section(kImagesHeading, snapshot_.images, SnapshotExporter::imageLine);
        section(kMetadataHeading, snapshot_.metadata, SnapshotExporter::metadataLine);
        jsonLD();
        schemaChecks();
        otherSchemaFormats();
        section(kAccessEvidenceHeading, snapshot_.policy, SnapshotExporter::policyLine);
        findings();
        diagnosticsAndCoverage();
        review();

        // One byte more for each line's feed, so that joining needs no reallocation.
        std::size_t size = 0;
        for (const auto& text : lines_) size += text.size() + 1;
        std::string report;
        report.reserve(size);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0) report += '\n';
            report += lines_[i];
        }
        report += '\n';
        // Run once over the whole text, so that bytes from the page are covered whichever section
        // wrote them.
        return repairUTF8(report);
    }

private:
    void line(std::string text) { lines_.push_back(std::move(text)); }
    void line(std::string_view text) { lines_.emplace_back(text); }
    // Needed for the fixed texts: a character array converts to std::string and std::string_view
    // equally well, and the call would be ambiguous without this overload.
    void line(const char* text) { lines_.emplace_back(text); }
    void blank() { lines_.emplace_back(); }

    // With no records not even the heading is written; sections that must appear regardless write
    // their heading themselves. render returns the finished line, markup and escaping included.
    template <class Record, class Render>
    void section(std::string_view heading, const std::vector<Record>& records, Render render) {
        if (records.empty()) return;
        line(heading);
        blank();
        for (const auto& record : records) line(render(record));
        blank();
    }

    void mainContentView() {
        const auto& selection = snapshot_.mainContent;
        // A missing selection is said in words here, as extractedContent then writes its heading
        // and no blocks.
        if (!selection) {
            line(kMainContentUnavailable);
            blank();
            line(kNoMainContentSelection);
            blank();
            return;
        }
        line(kMainContentHeading);
        blank();
        line(kMethodLabel + escapeMarkdown(selection->method));
        blank();
        if (selection->limitations.empty()) return;
        for (const auto& limitation : selection->limitations)
            line(kSelectionLimitationLabel + escapeMarkdown(limitation));
        blank();
    }

    // Always written. Values the capture may lack are left out rather than shown empty, and
    // rendering details appear only for a capture that has them.
    void provenance() {
        const auto& provenance = snapshot_.provenance;
        line(kProvenanceHeading);
        blank();
        line(kRequestedURLLabel + escapeLine(provenance.requestedURL));
        line(kFinalURLLabel + escapeLine(provenance.finalURL));
        line(kFetchedAtLabel + formatISO8601Milliseconds(provenance.fetchedAt));
        line(kOriginLabel + std::string(toString(provenance.origin)));
        line(kRequestProfileLabel + escapeLine(provenance.profile.name));
        if (provenance.status) line(kHTTPStatusLabel + std::to_string(*provenance.status));
        if (provenance.contentType) line(kContentTypeLabel + escapeLine(*provenance.contentType));
        if (const auto& rendering = provenance.rendering) {
            line(kRenderingEngineLabel + escapeLine(rendering->engine));
            line(kViewportLabel + std::to_string(rendering->viewportWidth) + std::string(kTimes) +
                 std::to_string(rendering->viewportHeight));
            line(kWaitPolicyLabel + escapeLine(rendering->waitPolicy));
            line(kSessionLabel + escapeLine(rendering->session));
            for (const auto& limitation : rendering->limitations) {
                line(kRenderingLimitationLabel + escapeLine(limitation));
            }
        }
        headersAndRedirects(provenance);
        // Request headers pass through exportedHeaders just as response headers do, so one rule
        // decides what the report shows of either.
        for (const auto& header : exportedHeaders(provenance.profile.additionalHeaders)) {
            line(headerLine(kRequestProfileHeaderLabel, header));
        }
        blank();
    }

    // Shared by the capture's provenance and its original's, so both list headers and redirects
    // alike. Redirects are numbered from 1 in the order they are stored, each followed by its own
    // headers.
    void headersAndRedirects(const ResponseProvenance& provenance) {
        for (const auto& header : exportedHeaders(provenance.headers)) line(headerLine(kResponseHeaderLabel, header));
        for (std::size_t i = 0; i < provenance.redirects.size(); ++i) {
            const auto& hop = provenance.redirects[i];
            line(kRedirectLabel + std::to_string(i + 1) + ": " + escapeLine(hop.from) + std::string(kRightArrow) +
                 escapeLine(hop.to) + " (" + std::to_string(hop.status) + ")");
            for (const auto& header : exportedHeaders(hop.headers)) line(headerLine(kRedirectHeaderLabel, header));
        }
    }

    // A capture's report says what the server answered its original, which the capture itself never saw.
    void originalResponse() {
        if (!original_) return;
        const auto& provenance = original_->provenance;
        line(kOriginalResponseHeading);
        blank();
        line(kOriginalResponseNote);
        blank();
        // A shorter list than provenance gives: origin, request profile and rendering are not
        // repeated for the original.
        line(kRequestedURLLabel + escapeLine(provenance.requestedURL));
        line(kFinalURLLabel + escapeLine(provenance.finalURL));
        line(kFetchedAtLabel + formatISO8601Milliseconds(provenance.fetchedAt));
        if (provenance.status) line(kHTTPStatusLabel + std::to_string(*provenance.status));
        if (provenance.contentType) line(kContentTypeLabel + escapeLine(*provenance.contentType));
        headersAndRedirects(provenance);
        blank();
        section(kOriginalAccessEvidenceHeading, original_->policy, SnapshotExporter::policyLine);
        section(kOriginalFindingsHeading, original_->findings, findingLine);
    }

    void technology() {
        const auto& report = snapshot_.siteTechnology;
        if (!report) return;
        line(kTechnologyHeading);
        blank();
        line(kTechnologyNote);
        blank();
        // One pass over the detections for each category keeps their stored order within a row. A
        // category with none reads, for example, "- Hosting: Not identified".
        for (const auto& [category, label] : kTechnologyCategories) {
            std::vector<const SiteTechnologyDetection*> detections;
            for (const auto& detection : report->detections) {
                if (detection.category == category) detections.push_back(&detection);
            }
            std::string names;
            for (std::size_t i = 0; i < detections.size(); ++i) {
                if (i > 0) names += ", ";
                names += escapeLine(detections[i]->name);
            }
            line("- " + std::string(label) + ": " + (detections.empty() ? std::string(kNotIdentified) : names));
            for (const auto* detection : detections) {
                for (const auto& signal : detection->signals) line("  - " + escapeLine(signal));
            }
        }
        for (const auto& limitation : report->limitations) line(kLimitationLabel + escapeLine(limitation));
        blank();
    }

    void extractedContent(bool mainContentOnly) {
        line(kExtractedContentHeading);
        blank();
        // Parses the source again, so it is done once and its result handed to renderBlocks for
        // the whole content.
        const auto lineBreaks = lineBreakNodeIDs(snapshot_);
        std::vector<std::string> rendered;
        if (!mainContentOnly) {
            rendered = SnapshotExporter::renderBlocks(snapshot_.blocks, snapshot_.links, lineBreaks);
        } else if (snapshot_.mainContent) {
            const std::unordered_set<std::string_view> selected(snapshot_.mainContent->blockIDs.begin(),
                                                                snapshot_.mainContent->blockIDs.end());
            std::vector<ContentBlock> blocks;
            // Walking the snapshot's blocks, not blockIDs, keeps their stored order, ignores
            // repeated ids and passes over an id with no block. A child block is taken only if its
            // own id is selected.
            for (const auto& block : snapshot_.blocks) {
                if (selected.contains(block.id)) blocks.push_back(block);
            }
            rendered = SnapshotExporter::renderBlocks(blocks, snapshot_.links, lineBreaks);
        }
        for (auto& text : rendered) line(std::move(text));
        blank();
    }

    void headingOutline() {
        if (snapshot_.headings.empty()) return;
        line(kHeadingOutlineHeading);
        blank();
        for (const auto& heading : snapshot_.headings) {
            // A flat list: the level shows as a number, not as indentation, so skipped levels
            // cannot break the nesting.
            line("- H" + std::to_string(heading.level) + ": " + escapeLine(heading.text));
        }
        blank();
    }

    void jsonLD() {
        if (snapshot_.structuredData.empty()) return;
        line(kJSONLDHeading);
        blank();
        for (std::size_t i = 0; i < snapshot_.structuredData.size(); ++i) {
            line(kJSONLDBlockHeading + std::to_string(i + 1));
            blank();
            // The JSON goes in raw, as escapes would change it; the fence keeps it from being read
            // as Markdown.
            line(SnapshotExporter::fencedBlock(snapshot_.structuredData[i].rawJSON, "json"));
            blank();
        }
    }

    void schemaChecks() {
        const auto& report = snapshot_.schemaValidation;
        if (!report) return;
        line(kSchemaChecksHeading);
        blank();
        line(kBundledVersionLabel + escapeMarkdown(report->vocabularyVersion) + kStatusLabel +
             std::string(toString(report->status)) + "; " + std::to_string(report->checkedTermCount) +
             kTermsCheckedSuffix);
        blank();
        for (const auto& issue : report->issues) line(SnapshotExporter::schemaIssueLine(issue));
        for (const auto& limitation : report->limitations) line(kLimitationLabel + escapeLine(limitation));
        blank();
    }

    void otherSchemaFormats() {
        if (snapshot_.schemaFormats.empty()) return;
        line(kOtherSchemaFormatsHeading);
        blank();
        for (const auto& occurrence : snapshot_.schemaFormats) {
            // One line for each occurrence, so a format found twice is listed twice.
            line("- " + std::string(toString(occurrence.format)) + kMarkupOccurrenceSuffix);
        }
        blank();
    }

    void findings() { section(kFindingsHeading, snapshot_.findings, findingLine); }

    // Static and without state, so section can call it for the snapshot's findings and the
    // original's alike. The severity is written as toString gives it, unescaped, and the brackets
    // around it are the report's own.
    static std::string findingLine(const Finding& finding) {
        return "- [" + std::string(toString(finding.severity)) + "] " + escapeLine(finding.explanation);
    }

    // The diagnostics heading stands even with no records, and a sentence then says so; section
    // would drop both.
    void diagnosticsAndCoverage() {
        line(kDiagnosticsHeading);
        blank();
        for (const auto& diagnostic : snapshot_.diagnostics) {
            line("- [" + std::string(toString(diagnostic.severity)) + "] " + escapeLine(diagnostic.code) + ": " +
                 escapeLine(diagnostic.message));
        }
        if (snapshot_.diagnostics.empty()) line(kNoDiagnostics);
        blank();
        line(kCoverageHeading);
        blank();
        // A capture's robots.txt and HTTP coverage is its original's.
        for (const auto& row : OriginalResponse::coverageOf(snapshot_, original_)) {
            line(SnapshotExporter::coverageLine(row));
        }
        if (snapshot_.coverage.empty()) line(kNoCoverage);
    }

    void review() {
        // The coverage list ends without a blank line, so this one separates it from the heading.
        blank();
        line(kReviewHeading);
        blank();
        line(kReviewIntroduction);
        blank();
        // With an original its response is reviewed along with the snapshot; without one the
        // snapshot is reviewed alone.
        const auto issues = original_ ? PageReview::issues(snapshot_, *original_) : PageReview::issues(snapshot_);
        if (issues.empty()) {
            line(kNoReviewIssue);
            blank();
            return;
        }
        for (const auto& issue : issues) {
            line("### " + escapeLine(issue.title));
            blank();
            line(kPriorityLabel + std::string(toString(issue.priority)));
            blank();
            // Paragraphs on their own, so they are escaped without singleLine; the title above and
            // the evidence below must each stay on one line.
            line(escapeMarkdown(issue.observation));
            blank();
            line(kWhyItMattersLabel + escapeMarkdown(issue.whyItMatters));
            blank();
            line(kSuggestedChangeLabel + escapeMarkdown(issue.recommendation));
            blank();
            line(kVerifyLabel + escapeMarkdown(issue.validation));
            blank();
            if (issue.requiresIntentConfirmation) {
                line(kIntentNote);
                blank();
            }
            for (const auto& reference : issue.evidence) {
                // evidenceText gives plain text, so the escaping happens here.
                line(kEvidenceLabel + escapeLine(SnapshotExporter::evidenceText(reference, snapshot_, original_)));
            }
            blank();
        }
    }

    const PageSnapshot& snapshot_;
    const OriginalResponse* original_;  // a capture's only
    // Entries without their line feeds, which write adds when joining; an entry may itself hold
    // several lines, as a fenced block does.
    std::vector<std::string> lines_;
};

}  // namespace

namespace SnapshotExporter {

// No default case, so that an enumerator added later can be noticed at compile time. The return
// after the switch serves only a value outside the enumerators. linkLine writes these labels
// unescaped, so they must hold no Markdown markup.
std::string_view classificationLabel(LinkOccurrence::Classification classification) {
    using Classification = LinkOccurrence::Classification;
    switch (classification) {
        case Classification::sameOrigin: return "Internal link";
        case Classification::relatedSubdomain: return "Related subdomain";
        case Classification::external: return "External link";
        case Classification::samePageFragment: return "On this page";
        case Classification::mail: return "Email";
        case Classification::telephone: return "Telephone";
        case Classification::otherAction: return "Other action";
        case Classification::invalid: return "Invalid destination";
        case Classification::scriptAction: return "Script action \u00B7 not executed";
    }
    return "Invalid destination";
}

#include "QuiverbedCore/Review/ExportedHeaders.h"
// carriedBy decides whether the original is used; a null result gives a report without the
// original's sections. Each call makes a new writer, as a writer's lines are not reset.
std::string markdown(const PageSnapshot& snapshot, bool mainContentOnly, const OriginalResponse* original) {
    return ReportWriter(snapshot, OriginalResponse::carriedBy(snapshot, original)).write(mainContentOnly);
}

std::string linkLine(const LinkOccurrence& link) {
    std::string destination;
    // The resolved URL is preferred, and the original text stands in when there is none. With no
    // destination the string stays empty, which is never linkable.
    if (link.destination) destination = link.destination->url ? *link.destination->url : link.destination->original;
    const bool linkable = isLinkableDestination(destination);
    // Link text has an escaping of its own, plain text the usual one, and both are brought onto
    // one line first. An empty text gets a fixed label, so even an empty link has something to
    // show between its brackets.
    std::string label = link.text.empty() ? std::string(kEmptyLinkText)
                        : linkable        ? escapeLinkText(singleLine(link.text))
                                          : escapeLine(link.text);
    if (linkable) label = linkMarkup(label, destination);
    std::string text =
        "- " + label + std::string(kEmDash) + std::string(classificationLabel(link.classification)) + "; " +
        (link.relationTokens.empty() ? std::string(kNoRelTokens) : kRelLabel + joined(link.relationTokens, ", ", true));
    if (link.isExplicitDownload) text += kExplicitDownload;
    // A destination that gets no link is still shown, as code: "javascript:void(0)" has none of
    // the linkable schemes and lands here.
    if (!linkable && !destination.empty()) text += kTargetLabel + inlineCode(singleLine(destination));
    return text;
}

// Two cases in the same form: inline SVG markup has no address, so a fixed text stands as its
// source, while an image shows its resolved URL or else the original one. An alternative that is
// neither text nor missing reads as empty for an image and as hidden for an SVG.
std::string imageLine(const ImageOccurrence& image) {
    using Alternative = ImageOccurrence::AlternativeText;
    std::string source, label, value;
    const auto* text = std::get_if<Alternative::Text>(&image.alt.value);
    const bool missing = std::holds_alternative<Alternative::Missing>(image.alt.value);
    if (image.inlineSVG) {
        source = kInlineSVGSource;
        label = kAccessibleLabel;
        value = text ? text->text : std::string(missing ? kMissingAccessibleLabel : kHiddenFromAccessibility);
    } else {
        if (image.source) source = image.source->url ? *image.source->url : image.source->original;
        label = kAltLabel;
        value = text ? text->text : std::string(missing ? kAltMissing : kAltEmpty);
    }
    return kSourceLabel + escapeLine(source) + "; " + label + ": " + escapeLine(value);
}

std::string metadataLine(const MetadataOccurrence& metadata) {
    std::string text = "- [" + std::string(toString(metadata.kind)) + "] " + escapeLine(metadata.name) + ": " +
                       escapeLine(metadata.value);
    // Both the reference and its resolved URL may be absent; the stated value then stands alone.
    if (metadata.resolvedURL && metadata.resolvedURL->url) {
        text += escapeLine(std::string(kRightArrow) + *metadata.resolvedURL->url);
    }
    return text;
}

std::string schemaIssueLine(const SchemaValidationIssue& issue) {
    return "- [" + std::string(toString(issue.severity)) + "] " + escapeLine(issue.message) +
           std::string(kMiddleDot) + kJSONPathLabel +
           escapeLine(issue.jsonPointer.empty() ? kRootPointer : issue.jsonPointer);
}

std::string policyLine(const PolicyEvidence& policy) {
    return "- [" + std::string(toString(policy.dimension)) + ": " + std::string(toString(policy.conclusion)) + "] " +
           escapeLine(policy.explanation);
}

std::string coverageLine(const Coverage& coverage) {
    std::string text = "- " + std::string(toString(coverage.capability)) + ": " + std::string(toString(coverage.state));
    // Limitations "a" and "b" give ": a; b" at the end; with none the line stops after the state,
    // with no loose colon.
    if (!coverage.limitations.empty()) text += ": " + joined(coverage.limitations, "; ", true);
    return text;
}

}  // namespace SnapshotExporter
}  // namespace quiverbed
