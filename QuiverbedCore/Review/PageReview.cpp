/*
 * Turns a page snapshot into a sorted list of review issues, each made of fixed texts, an optional
 * computed observation and references to the evidence. The public entry points decide which
 * response applies, then run the rules, which append to one shared vector that is sorted last.
 * Rules about the response and crawl policy can read an original response carried by a
 * rendered-DOM capture; the others read the snapshot alone. Rules that conclude something is
 * absent hold back when the capture was truncated or its texts may have been cut, since the
 * missing part could hold it.
 */
#include "QuiverbedCore/Review/PageReview.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "QuiverbedCore/Extract/ImageExtractor.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

// --- Fixed texts -----------------------------------------------------------------------------------

struct IssueTexts {
    // The fields are views of string literals, so the tables below can be constexpr. makeIssue()
    // copies them into the strings an issue owns.
    std::string_view id;
    ReviewIssue::Priority priority;
    std::string_view category;
    // True for the three policy rules, where a prohibition may well be deliberate, and false for
    // the other fixed rules.
    bool requiresIntentConfirmation;
    std::string_view title;
    std::string_view observation;  // empty where the rule builds it
    std::string_view whyItMatters;
    std::string_view recommendation;
    std::string_view validation;
};

using Priority = ReviewIssue::Priority;

// The observation is left empty because reviewHTTPStatus() puts the status into it: a 404 gives
// "This machine received HTTP 404 for the requested page."
constexpr IssueTexts kHTTPNonSuccess{
    PageReview::kHTTPNonSuccessID, Priority::high, "Access", false,
    "Review the observed HTTP response",
    "",
    "The response may be an error or access challenge. This observation describes this request only; it does not "
    "establish crawler or provider access.",
    "Check the final URL and server logs, then inspect the page response using the access methods relevant to your "
    "intended audience.",
    "Repeat a normal page request and confirm it returns the intended page with an appropriate success status."};
constexpr std::string_view kHTTPObservationPrefix = "This machine received HTTP ";
constexpr std::string_view kHTTPObservationSuffix = " for the requested page.";

constexpr IssueTexts kGooglebotIndexingDisallowed{
    "policy.googlebot.indexing-disallowed", Priority::high, "Indexing", true,
    "Confirm indexing intent",
    "The observed directives prohibit Google indexing for this page.",
    "If this page is intended to appear in Google Search, an indexing prohibition conflicts with that goal. This "
    "does not establish what Google has indexed.",
    "Confirm that the page is intended to be indexable before changing any directive. If it is, review the specific "
    "robots or response-header rule that caused this observation; do not remove a prohibition without checking its "
    "purpose.",
    "Reinspect the page and its response headers, then confirm the Google indexing directive is allowed only if that "
    "matches the page's intended audience."};

constexpr IssueTexts kGooglebotCrawlDisallowed{
    "policy.googlebot.crawl-disallowed", Priority::high, "Crawling", true,
    "Googlebot crawling is disallowed",
    "The observed robots policy disallows Googlebot from crawling this page.",
    "Crawl permission and permission to index are separate. A crawl prohibition does not tell us whether the page is "
    "indexed.",
    "Confirm that blocking Googlebot is intentional. If it is not, review the matching robots.txt rule and adjust "
    "only the intended path and agent group.",
    "Recheck the robots.txt policy for this URL and Googlebot, and keep the result distinct from indexing "
    "directives."};

// Ranked below the Googlebot crawl rule, at review instead of high, as its texts treat the
// restriction as an optional policy choice.
constexpr IssueTexts kOAISearchBotCrawlDisallowed{
    "policy.oai-searchbot.crawl-disallowed", Priority::review, "Crawling", true,
    "OAI-SearchBot crawling is disallowed",
    "The observed robots policy disallows OAI-SearchBot from crawling this page.",
    "This may affect search-oriented retrieval where that crawler is used. The observation does not prove provider "
    "access or any search result outcome.",
    "Treat this as an optional search policy choice. Confirm that the restriction matches your intended policy "
    "before changing the robots.txt rule.",
    "Recheck the robots.txt rule for OAI-SearchBot and this URL after any intentional policy change."};

// Compared with a policy record's profile without regard to ASCII letter case.
constexpr std::string_view kGooglebot = "Googlebot";
constexpr std::string_view kOAISearchBot = "OAI-SearchBot";

constexpr IssueTexts kTitleMissing{
    "metadata.title.missing", Priority::medium, "Page title", false,
    "Add a non-empty page title",
    "No non-empty document title was found in the captured HTML.",
    "The title helps identify the page in browser tabs, bookmarks and search presentations.",
    "Add a concise, page-specific `<title>` in the document head.",
    "Reload the page and confirm the extracted title is present and describes this page."};

constexpr IssueTexts kTitleConflict{
    "metadata.title.conflict", Priority::medium, "Page title", false,
    "Resolve differing page titles",
    "The captured HTML contains multiple distinct non-empty title values.",
    "Different title elements can make the page's identity unclear to browsers and downstream consumers.",
    "Keep one authoritative document title and remove or correct unintended duplicate title elements.",
    "Inspect the extracted metadata and confirm only the intended title remains."};

constexpr IssueTexts kDescriptionMissing{
    "metadata.description.missing", Priority::review, "Description", false,
    "Consider adding a page description",
    "No non-empty meta description was found in the captured HTML.",
    "A description can help summarize the page when a search system chooses to use it, though snippets may be "
    "rewritten and this is not a ranking guarantee.",
    "Consider adding a concise, accurate description of this page in a meta description element.",
    "Reload the page and confirm the description matches the visible page content."};

constexpr IssueTexts kDescriptionConflict{
    "metadata.description.conflict", Priority::review, "Description", false,
    "Resolve differing page descriptions",
    "The captured HTML contains multiple distinct non-empty meta description values.",
    "Conflicting summaries make it unclear which description represents the page; search snippets can still be "
    "rewritten.",
    "Keep one accurate meta description and remove or correct unintended duplicates.",
    "Inspect the extracted descriptions and confirm the remaining value accurately summarizes the page."};

constexpr IssueTexts kCanonicalInvalid{
    "metadata.canonical.invalid", Priority::medium, "Canonical URL", false,
    "Correct a malformed canonical destination",
    "One or more canonical declarations have a missing, malformed or non-HTTP destination.",
    "A canonical is intended to identify a preferred page URL; an unusable destination cannot reliably express that "
    "choice.",
    "Review each canonical href and use an absolute or correctly resolvable HTTP(S) URL for the intended page.",
    "Reload the page and confirm every canonical resolves to an HTTP(S) URL that reflects the intended canonical "
    "choice."};

constexpr IssueTexts kCanonicalConflict{
    "metadata.canonical.conflict", Priority::medium, "Canonical URL", false,
    "Resolve conflicting canonical declarations",
    "The page declares multiple distinct, valid canonical destinations.",
    "The page gives inconsistent signals about its preferred URL. This inspection does not establish which URL a "
    "provider selects.",
    "Confirm the intended canonical URL and keep one consistent declaration. A single valid canonical that differs "
    "from the inspected URL is not by itself an error.",
    "Reinspect the page and confirm the remaining canonical resolves to the intended HTTP(S) destination."};

constexpr IssueTexts kImagesAltMissing{
    "images.alt.missing", Priority::medium, "Images", false,
    "Review images without alternative text",
    "",
    "Alternative text can communicate an image's purpose to people using assistive technology and to systems that "
    "consume the markup.",
    "For each image, add concise alt text when it conveys information; use an empty alt value when the image is "
    "decorative.",
    "Inspect each listed image in context and confirm informative images have useful alt text while decorative "
    "images remain intentionally empty."};
// Suffixes of this kind begin with a space because a bare count is put in front: "3 image
// element(s) have no alt attribute."
constexpr std::string_view kImagesAltObservationSuffix = " image element(s) have no alt attribute.";

constexpr IssueTexts kSVGLabelMissing{
    "images.svg.label.missing", Priority::medium, "Images", false,
    "Review SVG images without accessible labels",
    "",
    "An informative SVG needs an accessible name so people using assistive technology can understand its purpose.",
    "For informative SVGs, supply a useful aria-label, aria-labelledby reference or title element and check the "
    "image role. For decorative SVGs, use aria-hidden=\"true\" when appropriate. Review the surrounding text before "
    "choosing a label.",
    "Reinspect the listed SVGs and verify their names and roles with accessibility tools; confirm decorative "
    "graphics are intentionally hidden from assistive technology."};
constexpr std::string_view kSVGLabelObservationSuffix =
    " inline SVG image(s) have no accessible label in the inspected markup.";

constexpr IssueTexts kJSONLDInvalid{
    "structured-data.jsonld.invalid", Priority::medium, "Structured data", false,
    "Fix invalid JSON-LD syntax",
    "",
    "Invalid syntax prevents these blocks from being read as JSON. Syntax validity alone does not establish "
    "vocabulary correctness or rich-result eligibility.",
    "Correct the JSON syntax in each affected script block while preserving the intended structured data.",
    "Reinspect the page and confirm each corrected block parses as JSON; evaluate vocabulary and provider "
    "eligibility separately."};
constexpr std::string_view kJSONLDInvalidObservationSuffix = " JSON-LD block(s) could not be parsed as JSON.";

constexpr IssueTexts kHeadingsStructure{
    "headings.structure", Priority::review, "Headings", false,
    "Review the heading structure",
    "",
    "Clear headings help readers scan and understand the page structure. These observations are not automatic "
    "ranking failures.",
    "Review the page outline and use descriptive headings in a logical hierarchy that matches the content.",
    "Inspect the outline and confirm headings are meaningful, ordered for the content, and not empty by accident."};
// The fragments below are joined with "; " and closed with a full stop, so none carries
// punctuation of its own. Two H1 headings and a jump give "The captured headings show: 2 H1
// headings were found; heading levels skip from H2 to H4."
constexpr std::string_view kHeadingsObservationPrefix = "The captured headings show: ";
constexpr std::string_view kHeadingsNoH1 = "no H1 heading was found";
constexpr std::string_view kHeadingsBlankH1Suffix = " H1 heading(s) have no text";
constexpr std::string_view kHeadingsMultipleH1Suffix = " H1 headings were found";
constexpr std::string_view kHeadingsSkipPrefix = "heading levels skip from H";
constexpr std::string_view kHeadingsSkipMiddle = " to H";

constexpr IssueTexts kLinksDestinationOrLabel{
    "links.destination-or-label", Priority::review, "Links", false,
    "Review link destinations and labels",
    "",
    "Unusable destinations interrupt navigation, and links without a discernible label can be difficult to "
    "understand with assistive technology.",
    "Correct invalid href values. Give each link a concise visible label or a suitable aria-label, title, "
    "aria-labelledby reference, or descriptive image alternative.",
    "Reinspect each listed link and confirm its destination resolves as intended and its purpose has a discernible "
    "label. Referenced-element text is a basic markup check, not the full accessible-name algorithm; verify the name "
    "with assistive technology."};
constexpr std::string_view kLinksInvalidSuffix = " link destination(s) could not be resolved as valid navigation";
constexpr std::string_view kLinksUnlabelledSuffix = " link(s) have no visible text or recognized accessible label";

constexpr std::string_view kFindingSeparator = "; ";
constexpr std::string_view kFullStop = ".";

constexpr std::string_view kSchemaIDPrefix = "schema.";
constexpr std::string_view kSchemaCategory = "Structured data";
// Vocabulary issues with this code are left out of the review, because reviewJSONLDSyntax()
// already covers blocks that do not parse.
constexpr std::string_view kSchemaInvalidJSONCode = "schema.jsonld.invalid-json";
constexpr std::string_view kSchemaErrorTitle = "Correct a JSON-LD structure problem";
constexpr std::string_view kSchemaObservationTitle = "Review a Schema.org vocabulary observation";
constexpr std::string_view kSchemaJSONPathInfix = " JSON path: ";
// Shown in place of an empty JSON Pointer, which names the whole JSON value and would otherwise
// leave a gap in the sentence.
constexpr std::string_view kSchemaRootPointer = "/";
constexpr std::string_view kSchemaWhyItMatters =
    "Recognised vocabulary helps consumers interpret the intended entities and properties. Domain guidance and "
    "extensions need judgement; this is not a search eligibility verdict.";
constexpr std::string_view kSchemaRecommendationPrefix = "Check this exact term and its context against Schema.org ";
constexpr std::string_view kSchemaRecommendationSuffix =
    ". Correct accidental misspellings or obsolete terms, preserving facts supported by the page. Retain intentional "
    "vocabulary extensions where appropriate.";
constexpr std::string_view kSchemaSuggestionPrefix = " Suggested vocabulary terms: ";
constexpr std::string_view kSchemaSuggestionSeparator = ", ";
constexpr std::string_view kSchemaValidation =
    "Reload the complete HTML and repeat vocabulary checks, then assess complete JSON-LD validity and the relevant "
    "search provider\u2019s requirements separately.";

// --- Helpers ---------------------------------------------------------------------------------------

ReviewIssue makeIssue(const IssueTexts& texts, std::vector<EvidenceReference> evidence,
                      std::optional<std::string> observation = std::nullopt) {
    // The values are given by position and most are strings, so swapping two of them would still
    // compile and put the wrong text under a heading. Keep this order in step with the fields of
    // ReviewIssue.
    return ReviewIssue{std::string(texts.id),
                       texts.priority,
                       std::string(texts.category),
                       std::string(texts.title),
                       observation ? std::move(*observation) : std::string(texts.observation),
                       std::string(texts.whyItMatters),
                       std::string(texts.recommendation),
                       std::string(texts.validation),
                       texts.requiresIntentConfirmation,
                       std::move(evidence)};
}

// Evidence for findings with no single element to point at, such as a failed status or a title
// that does not exist.
std::vector<EvidenceReference> wholeDocument() { return {EvidenceReference::document()}; }

std::string count(std::size_t value) { return std::to_string(value); }

bool isTruncated(const PageSnapshot& snapshot) {
    // A truncated capture can prove that something is present but not that it is absent. The rules
    // for missing titles, descriptions and H1 headings ask this first, and the JSON-LD and
    // vocabulary rules skip such captures altogether.
    return snapshot.source->completeness == SourceCapture::Completeness::truncated;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += separator;
        result += parts[i];
    }
    return result;
}

// --- Rules 1 to 4: the response and access policy ----------------------------------------------------

void reviewHTTPStatus(const ResponseProvenance& response, std::vector<ReviewIssue>& issues) {
    // This check also guarantees that a status is present, which the dereference below relies on.
    if (!PageReview::isNonSuccess(response)) return;
    issues.push_back(makeIssue(kHTTPNonSuccess, wholeDocument(),
                               std::string(kHTTPObservationPrefix) + std::to_string(*response.status) +
                                   std::string(kHTTPObservationSuffix)));
}

// The policy records a review reads: the snapshot's own, then those carried from an original's response.
struct PolicyRecords {
    // Both members refer to lists owned elsewhere, so a PolicyRecords must not outlive the
    // snapshot or original it was made from. Leaving out the second one means no carried records.
    const std::vector<PolicyEvidence>& own;
    const std::vector<PolicyEvidence>* carried = nullptr;
};

// Raises at most one issue per rule, however many records match. The evidence of every matching
// record is gathered, the snapshot's own first and the carried ones after it.
void reviewPolicy(const PolicyRecords& records, PolicyEvidence::Dimension dimension, std::string_view token,
                  const IssueTexts& texts, std::vector<ReviewIssue>& issues) {
    // Kept apart from the evidence list because a matching record may hold no evidence, and its
    // prohibition must still be reported.
    bool selected = false;
    std::vector<EvidenceReference> evidence;
    auto select = [&](const std::vector<PolicyEvidence>& list) {
        for (const auto& record : list) {
            if (record.dimension != dimension || record.conclusion != PolicyEvidence::Conclusion::disallowed) continue;
            if (!equalsASCIICaseInsensitive(record.profile, token)) continue;
            selected = true;
            evidence.insert(evidence.end(), record.evidence.begin(), record.evidence.end());
        }
    };
    select(records.own);
    if (records.carried) select(*records.carried);
    if (!selected) return;
    issues.push_back(makeIssue(texts, ReviewIssue::deduplicatedEvidence(evidence)));
}

// Rules 1 to 4, on a response and the policy records that go with it.
void reviewResponseAndPolicy(const ResponseProvenance& response, const PolicyRecords& records,
                             std::vector<ReviewIssue>& issues) {
    using Dimension = PolicyEvidence::Dimension;
    reviewHTTPStatus(response, issues);
    reviewPolicy(records, Dimension::indexingDirective, kGooglebot, kGooglebotIndexingDisallowed, issues);
    reviewPolicy(records, Dimension::robotsCrawlPermission, kGooglebot, kGooglebotCrawlDisallowed, issues);
    reviewPolicy(records, Dimension::robotsCrawlPermission, kOAISearchBot, kOAISearchBotCrawlDisallowed, issues);
}

// --- Rules 5 to 10: title, description and canonical --------------------------------------------------

void reviewTextMetadata(const PageSnapshot& snapshot, MetadataOccurrence::Kind kind, const IssueTexts& missing,
                        const IssueTexts& conflict, std::vector<ReviewIssue>& issues) {
    // Blank and non-blank occurrences are kept apart because each issue points at a different set:
    // the missing rule at the blank elements, the conflict rule at the elements with text.
    std::vector<EvidenceReference> blankEvidence;
    std::vector<EvidenceReference> nonBlankEvidence;
    bool anyOccurrence = false;
    std::optional<std::string> firstValue;  // NFC form of the first trimmed non-blank value
    bool distinct = false;
    for (const auto& occurrence : snapshot.metadata) {
        if (occurrence.kind != kind) continue;
        anyOccurrence = true;
        if (isBlank(occurrence.value)) {
            blankEvidence.push_back(occurrence.evidence);
            continue;
        }
        nonBlankEvidence.push_back(occurrence.evidence);
        // Once two values are known to differ there is no need to normalise more of them, but the
        // evidence above is still collected so that the issue lists every non-blank occurrence.
        if (distinct) continue;
        // Trimming and NFC keep harmless differences from counting as a conflict: " Home" equals
        // "Home", and an accented letter equals its base letter followed by a combining accent.
        // Comparing with the first value is enough, because if two values differ, at least one of
        // them differs from the first.
        auto value = toNFC(trimUnicodeWhiteSpace(occurrence.value));
        if (!firstValue) {
            firstValue = std::move(value);
        } else if (value != *firstValue) {
            distinct = true;
        }
    }
    // No first value means there were no occurrences or all of them were blank. With blank ones
    // the issue points at them, otherwise at the whole document. In a truncated capture the
    // element may lie beyond the cut, so nothing is claimed.
    if (!firstValue && !isTruncated(snapshot)) {
        issues.push_back(
            makeIssue(missing, anyOccurrence ? ReviewIssue::deduplicatedEvidence(blankEvidence) : wholeDocument()));
    }
    // Needs no truncation check: the values already seen differ, whatever follows. It cannot occur
    // together with the missing issue, since a conflict requires a first value.
    if (distinct) issues.push_back(makeIssue(conflict, ReviewIssue::deduplicatedEvidence(nonBlankEvidence)));
}

// Sorts canonical declarations into usable and unusable ones and can raise both issues for one
// page. A page without any canonical raises neither, nor does a single valid canonical that
// differs from the page's own URL.
void reviewCanonical(const PageSnapshot& snapshot, std::vector<ReviewIssue>& issues) {
    std::vector<EvidenceReference> invalidEvidence;
    std::vector<EvidenceReference> validEvidence;
    // Points into the snapshot instead of copying the URL, which holds because the snapshot is not
    // changed during the review.
    const AbsoluteURL* firstURL = nullptr;
    bool distinct = false;
    for (const auto& occurrence : snapshot.metadata) {
        if (occurrence.kind != MetadataOccurrence::Kind::canonical) continue;
        const auto& resolved = occurrence.resolvedURL;
        // A declaration is unusable when it has no resolution, when the resolution gave no URL, or
        // when the URL is not HTTP(S). The checks run in this order because each later one reads
        // what the earlier one established.
        if (!resolved || !resolved->url || !DocumentURLResolver::isHTTPURL(*resolved->url)) {
            invalidEvidence.push_back(occurrence.evidence);
            continue;
        }
        validEvidence.push_back(occurrence.evidence);
        if (!firstURL) {
            firstURL = &*resolved->url;
        } else if (*resolved->url != *firstURL) {
            distinct = true;
        }
    }
    if (!invalidEvidence.empty()) {
        issues.push_back(makeIssue(kCanonicalInvalid, ReviewIssue::deduplicatedEvidence(invalidEvidence)));
    }
    if (distinct) issues.push_back(makeIssue(kCanonicalConflict, ReviewIssue::deduplicatedEvidence(validEvidence)));
}

// --- Rules 11 to 15: images, JSON-LD syntax, headings, links -----------------------------------------

// Whether a capability's coverage row carries this limitation.
bool coverageNotes(const PageSnapshot& snapshot, Capability capability, std::string_view limitation) {
    for (const auto& row : snapshot.coverage) {
        if (row.capability != capability) continue;
        // The limitation text must match exactly, so callers pass the extractor's own constant
        // rather than a copy of its wording. The search goes on past a row of the capability that
        // lacks it.
        if (std::find(row.limitations.begin(), row.limitations.end(), limitation) != row.limitations.end()) return true;
    }
    return false;
}

// Tests for the Missing alternative alone. An empty alt text is a deliberate sign of a decorative
// image and is not reported by the rule.
bool altIsMissing(const ImageOccurrence& image) {
    return std::holds_alternative<ImageOccurrence::AlternativeText::Missing>(image.alt.value);
}

// Runs once for ordinary images and once for inline SVGs. The inlineSVG flag splits the list in
// two, so an image is counted by one of the runs at most.
void reviewImages(const PageSnapshot& snapshot, bool inlineSVG, const IssueTexts& texts, std::string_view suffix,
                  std::vector<ReviewIssue>& issues) {
    const bool textsCut = coverageNotes(snapshot, Capability::images, ImageExtractor::kCopyBudgetLimitation);
    std::vector<EvidenceReference> evidence;
    for (const auto& image : snapshot.images) {
        if (image.inlineSVG.has_value() != inlineSVG || !altIsMissing(image)) continue;
        // When the extractor's copy budget ran out, a label may be absent from the snapshot though
        // the page has one. Such images are left out rather than reported wrongly.
        if (!ImageExtractor::labelMayHaveBeenCut(image, textsCut)) evidence.push_back(image.evidence);
    }
    if (evidence.empty()) return;
    // Counted before duplicates are removed, so the number is that of the images even if some
    // share the same evidence. The JSON-LD and link rules count in the same way.
    auto observation = count(evidence.size()) + std::string(suffix);
    issues.push_back(makeIssue(texts, ReviewIssue::deduplicatedEvidence(evidence), std::move(observation)));
}

void reviewJSONLDSyntax(const PageSnapshot& snapshot, std::vector<ReviewIssue>& issues) {
    // The cut may fall inside a script block and break JSON that is valid on the page, so no
    // syntax finding is drawn from a truncated capture.
    if (isTruncated(snapshot)) return;
    std::vector<EvidenceReference> evidence;
    for (const auto& block : snapshot.structuredData) {
        if (std::holds_alternative<StructuredDataBlock::Syntax::Invalid>(block.syntax.value)) {
            evidence.push_back(block.evidence);
        }
    }
    if (evidence.empty()) return;
    auto observation = count(evidence.size()) + std::string(kJSONLDInvalidObservationSuffix);
    issues.push_back(makeIssue(kJSONLDInvalid, ReviewIssue::deduplicatedEvidence(evidence), std::move(observation)));
}

// A later level more than one below the earlier one; written to stay defined for any stored level.
bool skipsLevel(std::int64_t earlier, std::int64_t later) {
    // Levels 2 then 4 skip; 2 then 3 do not, and neither do 4 then 2, because going back up closes
    // a section. The first test keeps earlier + 1 from overflowing, which is undefined for signed
    // integers.
    return earlier < std::numeric_limits<std::int64_t>::max() && later > earlier + 1;
}

// Makes a single pass that gathers counts, the first skip and the evidence, then turns them into
// one issue with up to four joined findings.
void reviewHeadings(const PageSnapshot& snapshot, std::vector<ReviewIssue>& issues) {
    std::size_t h1Count = 0;
    std::size_t blankH1Count = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> firstSkip;
    std::vector<EvidenceReference> evidence;
    evidence.reserve(snapshot.headings.size());
    // The heading just before in document order, blank ones included. It is null for the first
    // heading, so a page that opens with H3 is not reported as a skip.
    const HeadingEntry* previous = nullptr;
    for (const auto& heading : snapshot.headings) {
        if (heading.level == 1) {
            ++h1Count;
            if (isBlank(heading.text)) ++blankH1Count;
        }
        // The first skip is enough for the observation; later ones are not listed. With levels 1,
        // 3, 2, 5 the text names H1 to H3.
        if (!firstSkip && previous && skipsLevel(previous->level, heading.level)) {
            firstSkip = std::pair{previous->level, heading.level};
        }
        // All headings are kept as evidence, not just the ones at fault, since the outline has to
        // be judged as a whole.
        evidence.push_back(heading.evidence);
        previous = &heading;
    }

    std::vector<std::string> findings;
    // This is the one heading finding that depends on truncation, because an H1 may follow after
    // the cut. The others describe headings that were actually captured.
    if (h1Count == 0 && !isTruncated(snapshot)) findings.emplace_back(kHeadingsNoH1);
    if (blankH1Count > 0) findings.push_back(count(blankH1Count) + std::string(kHeadingsBlankH1Suffix));
    // Blank H1 headings are part of this count too. Two H1 headings of which one is blank give
    // both "1 H1 heading(s) have no text" and "2 H1 headings were found".
    if (h1Count >= 2) findings.push_back(count(h1Count) + std::string(kHeadingsMultipleH1Suffix));
    if (firstSkip) {
        findings.push_back(std::string(kHeadingsSkipPrefix) + std::to_string(firstSkip->first) +
                           std::string(kHeadingsSkipMiddle) + std::to_string(firstSkip->second));
    }
    if (findings.empty()) return;

    auto observation = std::string(kHeadingsObservationPrefix) + joined(findings, kFindingSeparator) +
                       std::string(kFullStop);
    // The evidence is empty only if the page has no headings at all, and then the finding is the
    // absent H1, which has no element to point at.
    issues.push_back(makeIssue(kHeadingsStructure,
                               evidence.empty() ? wholeDocument() : ReviewIssue::deduplicatedEvidence(evidence),
                               std::move(observation)));
}

bool hasHref(const LinkOccurrence& link) {
    for (const auto& attribute : link.attributes) {
        if (equalsASCIICaseInsensitive(attribute.name, "href")) return true;
    }
    return false;
}

// The value of the first attribute with this (lower-case ASCII) name, in any letter case.
const std::string* attributeValue(const LinkOccurrence& link, std::string_view name) {
    // Returns a pointer into the link, or null when the attribute is absent, so that callers can
    // tell an absent attribute from an empty one.
    for (const auto& attribute : link.attributes) {
        if (equalsASCIICaseInsensitive(attribute.name, name)) return &attribute.value;
    }
    return nullptr;
}

// One non-blank source is enough: visible text, an image alternative, text referenced through
// aria-labelledby, aria-label or title. White space alone does not count as a label in any of
// them.
bool hasDiscernibleLabel(const LinkOccurrence& link) {
    if (!isBlank(link.text)) return true;
    for (const auto& alt : link.imageAltDescriptions) {
        if (!isBlank(alt)) return true;
    }
    // The outer dereference opens the optional and the inner one reaches the text it holds, so the
    // presence test must come first.
    if (link.resolvedAriaLabelledByText && !isBlank(**link.resolvedAriaLabelledByText)) return true;
    for (std::string_view name : {std::string_view("aria-label"), std::string_view("title")}) {
        const auto* value = attributeValue(link, name);
        if (value && !isBlank(*value)) return true;
    }
    return false;
}

// Gathers two kinds of problem in one pass and reports them as one issue. A link can have both, in
// which case it adds to both counts.
void reviewLinks(const PageSnapshot& snapshot, std::vector<ReviewIssue>& issues) {
    std::vector<EvidenceReference> invalidEvidence;
    std::vector<EvidenceReference> unlabelledEvidence;
    // Once the extraction ran out of copy budget, an empty link text may only have been cut.
    const bool textsCut = coverageNotes(snapshot, Capability::links, LinkExtractor::kCopyBudgetLimitation);
    for (const auto& link : snapshot.links) {
        // Links without a destination or without an href attribute are not reviewed, so an anchor
        // that serves only as a jump target raises nothing.
        if (!link.destination || !hasHref(link)) continue;
        if (link.classification == LinkOccurrence::Classification::invalid) invalidEvidence.push_back(link.evidence);
        // The exception covers completely empty text only. Text of white space was copied and is
        // blank in its own right, so such a link is still reported after the budget ran out.
        if (!hasDiscernibleLabel(link) && !(textsCut && link.text.empty())) unlabelledEvidence.push_back(link.evidence);
    }
    std::vector<std::string> findings;
    if (!invalidEvidence.empty()) findings.push_back(count(invalidEvidence.size()) + std::string(kLinksInvalidSuffix));
    if (!unlabelledEvidence.empty()) {
        findings.push_back(count(unlabelledEvidence.size()) + std::string(kLinksUnlabelledSuffix));
    }
    if (findings.empty()) return;

    // Safe to move from here on, because the counts have already been written into the findings. A
    // link in both lists appears twice until the duplicates are removed below.
    auto evidence = std::move(invalidEvidence);
    evidence.insert(evidence.end(), unlabelledEvidence.begin(), unlabelledEvidence.end());
    issues.push_back(makeIssue(kLinksDestinationOrLabel, ReviewIssue::deduplicatedEvidence(evidence),
                               joined(findings, kFindingSeparator) + std::string(kFullStop)));
}

// --- Step 16: Schema.org vocabulary issues -------------------------------------------------------------

ReviewIssue schemaIssue(const SchemaValidationIssue& issue, const std::string& vocabularyVersion,
                        std::vector<EvidenceReference> evidence) {
    const bool isError = issue.severity == SchemaValidationIssue::Severity::error;
    std::string suggestion;
    if (!issue.expectedTerms.empty()) {
        // The leading space and the full stop belong to this part, so the recommendation reads
        // correctly with or without suggested terms.
        suggestion = std::string(kSchemaSuggestionPrefix) + joined(issue.expectedTerms, kSchemaSuggestionSeparator) +
                     std::string(kFullStop);
    }
    // A view of either the constant or the issue's own string; nothing is copied until the
    // observation is put together.
    const std::string_view pointer = issue.jsonPointer.empty() ? kSchemaRootPointer : issue.jsonPointer;
    return ReviewIssue{std::string(kSchemaIDPrefix) + issue.id(),
                       isError ? Priority::medium : Priority::review,
                       std::string(kSchemaCategory),
                       std::string(isError ? kSchemaErrorTitle : kSchemaObservationTitle),
                       issue.message + std::string(kSchemaJSONPathInfix) + std::string(pointer) +
                           std::string(kFullStop),
                       std::string(kSchemaWhyItMatters),
                       std::string(kSchemaRecommendationPrefix) + vocabularyVersion +
                           std::string(kSchemaRecommendationSuffix) + suggestion,
                       std::string(kSchemaValidation),
                       false,
                       std::move(evidence)};
}

// Turns the entries of a validation report into review issues. A report stored in the snapshot is
// used as it stands, otherwise one is computed here with the standard limits.
void reviewSchemaVocabulary(const PageSnapshot& snapshot, std::vector<ReviewIssue>& issues) {
    if (isTruncated(snapshot)) return;
    // Declared outside the branch because the report reference below may point into it and is used
    // until the end of the function.
    std::optional<SchemaValidationReport> computed;
    if (!snapshot.schemaValidation) {
        computed = SchemaVocabularyValidator::validate(snapshot.structuredData, snapshot.provenance.finalURL,
                                                       SchemaValidationLimits::standard);
    }
    const auto& report = snapshot.schemaValidation ? *snapshot.schemaValidation : *computed;

    // The first block with each id, so a report's issues find their block without a search per issue.
    std::unordered_map<std::string_view, const StructuredDataBlock*> blocksByID;
    // The keys are views of the ids in the snapshot, which outlives the map. try_emplace leaves an
    // existing entry alone, so for duplicate ids the first block wins.
    for (const auto& block : snapshot.structuredData) blocksByID.try_emplace(block.id, &block);

    for (const auto& issue : report.issues) {
        if (issue.code == kSchemaInvalidJSONCode) continue;
        auto found = blocksByID.find(issue.blockID);
        // An issue whose block id is not in the snapshot is kept and points at the whole document,
        // so that the finding is not lost.
        auto evidence = found != blocksByID.end() ? std::vector<EvidenceReference>{found->second->evidence}
                                                  : wholeDocument();
        issues.push_back(schemaIssue(issue, report.vocabularyVersion, std::move(evidence)));
    }
}

}  // namespace

// An unknown status is not a failure: without one the answer is false. Otherwise 200 to 299 counts
// as success, so 404 is reported, and so is 304.
bool PageReview::isNonSuccess(const ResponseProvenance& response) {
    return response.status && (*response.status < 200 || *response.status > 299);
}

std::vector<ReviewIssue> PageReview::issues(const PageSnapshot& snapshot) { return review(snapshot, nullptr); }

std::vector<ReviewIssue> PageReview::issues(const PageSnapshot& snapshot, const OriginalResponse& original) {
    // carriedBy() drops the original unless the snapshot is a rendered-DOM capture, so an HTTP
    // snapshot passed here is reviewed on its own response.
    return review(snapshot, OriginalResponse::carriedBy(snapshot, &original));
}

// Applies rules 1 to 4 to the original alone, with no page content involved. Its records are
// passed as the own list and nothing is carried.
std::vector<ReviewIssue> PageReview::responseIssues(const OriginalResponse& original) {
    std::vector<ReviewIssue> issues;
    reviewResponseAndPolicy(original.provenance, {original.policy}, issues);
    ReviewIssue::sort(issues);
    return issues;
}

// Expects carried to be null or already accepted by carriedBy(), because it does not check the
// snapshot's origin itself.
std::vector<ReviewIssue> PageReview::review(const PageSnapshot& snapshot, const OriginalResponse* carried) {
    using Kind = MetadataOccurrence::Kind;
    std::vector<ReviewIssue> issues;
    // The response is swapped but the policy is merged: a carried original supplies the status in
    // place of the snapshot's, while the snapshot's own policy records are still read ahead of the
    // carried ones.
    reviewResponseAndPolicy(carried ? carried->provenance : snapshot.provenance,
                            {snapshot.policy, carried ? &carried->policy : nullptr}, issues);
    // Each of these runs the missing rule before its conflict rule, keeping the evaluation order.
    reviewTextMetadata(snapshot, Kind::title, kTitleMissing, kTitleConflict, issues);
    reviewTextMetadata(snapshot, Kind::description, kDescriptionMissing, kDescriptionConflict, issues);
    reviewCanonical(snapshot, issues);
    reviewImages(snapshot, false, kImagesAltMissing, kImagesAltObservationSuffix, issues);
    reviewImages(snapshot, true, kSVGLabelMissing, kSVGLabelObservationSuffix, issues);
    reviewJSONLDSyntax(snapshot, issues);
    reviewHeadings(snapshot, issues);
    reviewLinks(snapshot, issues);
    // Goes after the syntax rule, whose findings it leaves out of its own. It may run the whole
    // vocabulary validation when the snapshot holds no report.
    reviewSchemaVocabulary(snapshot, issues);
    // Sorting has to come last, once all rules have appended, because the rules add their issues
    // in evaluation order.
    ReviewIssue::sort(issues);
    return issues;
}

}  // namespace quiverbed
