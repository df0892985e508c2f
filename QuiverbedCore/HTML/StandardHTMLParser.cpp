/*
 * Turns a captured source into a ParsedDocument. It rejects an unusable URL or an oversized source
 * first, then builds the tree, flattens it into a node list, resolves the base address and gathers
 * diagnostics before moving all of it into the result. A failure or a stop leaves by exception, so
 * no partial document is returned. The texts at the top are the fixed wording for failures and
 * diagnostics.
 */
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"
#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/System/CancellationError.h"

#ifndef QUIVERBED_VERSION
#error "QUIVERBED_VERSION must name the version of this library"
#endif

namespace quiverbed {

namespace {

// What a reader is told when a page cannot be parsed: what was exceeded, and the limit.
constexpr std::string_view kInvalidDocumentURLDescription =
    "The address of the page is not an HTTP or HTTPS URL with a host, so its links cannot be resolved.";
constexpr std::string_view kNodeLimitDescription =
    "The page has more than 100,000 HTML nodes, the most that can be analyzed.";
constexpr std::string_view kDepthLimitDescription =
    "The page nests HTML elements more than 512 levels deep, the deepest that can be analyzed.";
// The budget itself comes from attributeCopyBudget. The static_assert below checks the node, depth
// and source limits but not these figures, so a change of the budget has to be carried into this
// text by hand.
constexpr std::string_view kAttributeBudgetDescription =
    "The page reopens misnested elements so often that their copied attributes pass the budget for its size: "
    "64 MiB plus 64 bytes for each byte of HTML.";
// The parse below raises this case itself for the source size; the assertion covers the 512 MiB
// but not the 4 GiB.
constexpr std::string_view kDocumentTooLargeDescription =
    "The page is too large to analyze: at most 512 MiB of HTML and 4 GiB of text can be indexed.";
// The sentences spell the limits out as text and cannot follow the constants, so changing a
// constant stops the build here until its sentence is rewritten too.
static_assert(StandardHTMLParser::kMaximumNodes == 100000 && StandardHTMLParser::kMaximumDepth == 512 &&
                  StandardHTMLParser::kMaximumSourceBytes == 512 * 1024 * 1024,
              "the failure descriptions name these limits");

constexpr std::string_view kRecoveredDOMCode = "html.recovered-dom";
constexpr std::string_view kRecoveredDOMMessage =
    "DOM order follows HTML tree recovery. Malformed markup may move or insert nodes; original bytes remain "
    "available.";
constexpr std::string_view kSourceLocationsUnavailableCode = "html.source-locations-unavailable";
constexpr std::string_view kSourceLocationsUnavailableMessage =
    "Locators identify parsed DOM nodes, not exact original source byte or line ranges.";
constexpr std::string_view kRecoveryDiagnosticsUnavailableCode = "html.recovery-diagnostics-unavailable";
// The version is joined in by literal concatenation, so QUIVERBED_VERSION has to be defined as a
// quoted string.
constexpr std::string_view kRecoveryDiagnosticsUnavailableMessage =
    "Parsed with the QuiverbedCore HTML parser " QUIVERBED_VERSION
    ", which does not expose an enumerable list of the recovery errors it met. A parsed DOM is not proof of "
    "valid HTML; attributes may be normalised or dropped.";
constexpr std::string_view kBaseRejectedCode = "url.base-rejected";
constexpr std::string_view kBaseRejectedMessage =
    "First base href is unusable for HTTP resolution; final document URL used.";
constexpr std::string_view kSourceTruncatedCode = "source.truncated";
constexpr std::string_view kSourceTruncatedMessage =
    "Input source is truncated; missing markup cannot establish absence.";

// For findings about the document as a whole. The rejected base builds its Diagnostic directly,
// since its evidence is the base element.
Diagnostic documentDiagnostic(std::string_view code, Diagnostic::Severity severity, std::string_view message) {
    return Diagnostic{std::string(code), severity, std::string(message), {EvidenceReference::document()}};
}

}  // namespace

std::string_view StandardHTMLParser::failureDescription(HTMLParserError error) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when HTMLParserError gains one.
    switch (error) {
        case HTMLParserError::invalidDocumentURL: return kInvalidDocumentURLDescription;
        case HTMLParserError::nodeLimitExceeded: return kNodeLimitDescription;
        case HTMLParserError::depthLimitExceeded: return kDepthLimitDescription;
        case HTMLParserError::attributeBudgetExceeded: return kAttributeBudgetDescription;
        case HTMLParserError::documentTooLarge: return kDocumentTooLargeDescription;
    }
    return {};
}

ParsedDocument StandardHTMLParser::parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const {
    // A default stop token has no stop state, so this parse cannot be cancelled.
    return parse(source, documentURL, {});
}

ParsedDocument StandardHTMLParser::parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL,
                                         const std::stop_token& stop) const {
    if (!DocumentURLResolver::isHTTPURL(documentURL)) throw HTMLParserFailure(HTMLParserError::invalidDocumentURL);
    // The limit is a public signed field. Without the clamp a negative value would convert to a
    // huge size and admit any source; with it, -1 acts as 0 and rejects all but an empty one. A
    // source of exactly the limit passes.
    if (source->decodedHTML.size() > static_cast<std::size_t>(std::max<std::int64_t>(maximumSourceBytes, 0))) {
        throw HTMLParserFailure(HTMLParserError::documentTooLarge);
    }

    // The tree goes as soon as the list is made; its text stays with the list.
    ParsedNodeList list = [&] {
        auto tree = HTMLParser::parse(source->decodedHTML, maximumNodes, maximumDepth, stop);
        throwIfStopRequested(stop);
        // The budget grows with the source: by the description above, 1 MiB of HTML gives 64 MiB +
        // 64 MiB = 128 MiB of copied attributes.
        return parsedNodes(std::move(tree), maximumNodes, maximumDepth, attributeCopyBudget(source->decodedHTML.size()),
                           stop);
    }();
    throwIfStopRequested(stop);

    // Points into list.nodes, so its last use has to come before the list is moved into the
    // result.
    const ParsedNode* base = list.base == ParsedNodePositions::kNone ? nullptr : &list.nodes[list.base];
    std::optional<std::string> baseHref;
    // Dereferenced without a check: this relies on list.base naming an element that has an href.
    // The resolver gets its own copy, or no value when there is no base.
    if (base != nullptr) baseHref = std::string(*base->attributeValue("href"));
    DocumentURLResolver resolver(documentURL, std::move(baseHref));

    std::vector<Diagnostic> diagnostics;
    // These three go with each parsed document, in this order; the ones after them depend on the
    // base and on the source.
    diagnostics.push_back(documentDiagnostic(kRecoveredDOMCode, Diagnostic::Severity::information,
                                             kRecoveredDOMMessage));
    diagnostics.push_back(documentDiagnostic(kSourceLocationsUnavailableCode, Diagnostic::Severity::information,
                                             kSourceLocationsUnavailableMessage));
    diagnostics.push_back(documentDiagnostic(kRecoveryDiagnosticsUnavailableCode, Diagnostic::Severity::warning,
                                             kRecoveryDiagnosticsUnavailableMessage));
    if (resolver.baseWasRejected() && base != nullptr) {
        diagnostics.push_back(Diagnostic{std::string(kBaseRejectedCode), Diagnostic::Severity::warning,
                                         std::string(kBaseRejectedMessage), {base->evidence()}});
    }
    if (source->completeness == SourceCapture::Completeness::truncated) {
        diagnostics.push_back(documentDiagnostic(kSourceTruncatedCode, Diagnostic::Severity::warning,
                                                 kSourceTruncatedMessage));
    }

    // The storage has to travel with the nodes, because the text taken from the tree stays with
    // the list.
    return ParsedDocument{source,
                          documentURL,
                          std::move(list.nodes),
                          std::move(list.positions),
                          std::move(resolver),
                          std::move(diagnostics),
                          std::move(list.storage)};
}

}  // namespace quiverbed
