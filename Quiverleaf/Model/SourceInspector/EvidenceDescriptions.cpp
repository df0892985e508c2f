/*
 * Turns one evidence reference into the ordered list of rows an inspector shows for it. The
 * reference's kind picks the branch: a DOM node is looked up in the parsed document, while headers
 * and redirects are looked up by index in the response. A policy file's raw text also depends on
 * the current selection. When a lookup finds nothing, the rows that need no lookup still appear,
 * so every kind yields at least a heading.
 */
#include "Quiverleaf/Model/SourceInspector/EvidenceDescriptions.h"

#include <type_traits>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/SourceInspector/MarkupSnippet.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseSheetPresentation.h"

namespace quiverleaf {

using quiverbed::EvidenceReference;
using quiverbed::PageSnapshot;
using quiverbed::ParsedDocument;
using quiverbed::ParsedNode;

namespace {

// These are format keys: the number, order and type of the placeholders must agree with the
// arguments passed where each key is used.
constexpr const char* kDOMNode = "DOM node %@";
constexpr const char* kChildPath = "Child path: %@";
constexpr const char* kRecoveredElement = "Recovered <%@> element";
constexpr const char* kRecoveredNode = "Recovered %@ node";
constexpr const char* kRecoveredMarkup = "Recovered markup";
constexpr const char* kSnippetNote = "This snippet is reconstructed from parsed nodes, not an exact source substring.";
constexpr const char* kResponseHeader = "Response header";
constexpr const char* kHeaderLine = "%@: %@";
constexpr const char* kHeaderUnavailable = "Header evidence unavailable";
constexpr const char* kRedirect = "Redirect";
constexpr const char* kHopLine = "%lld · %@ → %@";
constexpr const char* kPolicyDocument = "Policy document";
constexpr const char* kDocumentEvidence = "Document-level evidence";
constexpr const char* kDocumentHint = "Review the Access pane for response details and inspection coverage.";

using Style = EvidenceTextStyle;

// Text is not selectable unless the caller asks; below, that is done for snippets, header lines,
// hops, URLs and raw policy text.
EvidenceRow text(std::string text, Style style, bool selectable = false) {
    return {EvidenceRow::Text{std::move(text), style, selectable}};
}

// Indexes in the evidence are signed and may not fit the list. Negative ones are ruled out first,
// so the cast to unsigned keeps the value; with 3 items, 0 to 2 pass and 3 fails.
template <typename Items>
bool within(std::int64_t index, const Items& items) {
    return index >= 0 && static_cast<std::uint64_t>(index) < items.size();
}

const char* kindWord(ParsedNode::Kind kind) {
    switch (kind) {
        case ParsedNode::Kind::document: return "document";
        case ParsedNode::Kind::element: return "element";
        case ParsedNode::Kind::text: return "text";
        case ParsedNode::Kind::data: return "data";
        case ParsedNode::Kind::other: return "other";
    }
    // Reached only by a value that matches no enumerator, as each case returns.
    return "other";
}

// A linear search in which the first node wins if an id repeats. The pointer refers into
// document->nodes, so it holds only while that vector is left alone. A null document gives null.
const ParsedNode* firstNode(const ParsedDocument* document, const std::string& id) {
    if (!document) return nullptr;
    for (const auto& node : document->nodes) {
        if (node.id == id) return &node;
    }
    return nullptr;
}

void appendDOMRows(const EvidenceReference::DOM& dom, const ParsedDocument* document,
                   std::vector<EvidenceRow>& rows) {
    // The id and the path come from the reference itself, so these two rows appear even when there
    // is no document or the node is not in it.
    rows.push_back(text(localizedFormat(kDOMNode, {dom.nodeID}), Style::nodeTitle));
    rows.push_back(text(localizedFormat(kChildPath, {childPathText(dom.childPath)}), Style::locator));
    const ParsedNode* node = firstNode(document, dom.nodeID);
    // Past this point the document is known to exist as well, because firstNode() finds a node
    // only in a document; that is what allows *document below.
    if (!node) return;
    // An element is named by its tag, any other node by its kind. The kind word is inserted in
    // English, whatever the language of the format around it.
    rows.push_back(text(node->kind == ParsedNode::Kind::element
                            ? localizedFormat(kRecoveredElement, {std::string(node->name)})
                            : localizedFormat(kRecoveredNode, {kindWord(node->kind)}),
                        Style::secondaryCaption));
    // One row per attribute in the node's own order; the divider that follows is added even when
    // there are none.
    for (const auto& attribute : node->attributes) rows.push_back({EvidenceRow::Attribute{std::string(attribute.name), std::string(attribute.value)}});
    rows.push_back({EvidenceRow::Divider{}});
    rows.push_back(text(L10n::string(kRecoveredMarkup), Style::captionHeading));
    rows.push_back(text(markupSnippet(*node, *document), Style::monospacedCaption, true));
    rows.push_back(text(L10n::string(kSnippetNote), Style::note));
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator depends on the position, not on whether the text so far is empty, so an
        // empty first line is kept: "" and "a" give a line break followed by "a".
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

}  // namespace

// Joins the indexes with dots: 0, 2, 1 becomes "0.2.1", and an empty path gives an empty string.
std::string childPathText(const quiverbed::ChildPath& path) {
    std::string out;
    for (const auto index : path.indexes()) {
        if (!out.empty()) out += '.';
        out += integerArgument(index);
    }
    return out;
}

std::vector<EvidenceRow> evidenceRows(const EvidenceReference& reference, const PageSnapshot& snapshot,
                                      const ParsedDocument* document,
                                      const std::optional<ReaderSelection>& selection,
                                      const quiverbed::OriginalResponse* original) {
    std::vector<EvidenceRow> rows;
    // Headers and redirects are both read from this one response, chosen with the help of
    // original. The document-level branch uses the snapshot's own provenance instead.
    const auto& provenance = quiverbed::OriginalResponse::responseOf(snapshot, original);
    std::visit(
        [&](const auto& evidence) {
            using Case = std::decay_t<decltype(evidence)>;
            // The branches must be if constexpr: each kind of evidence has its own members, and a
            // plain if would have to compile every branch for every kind.
            if constexpr (std::is_same_v<Case, EvidenceReference::DOM>) {
                appendDOMRows(evidence, document, rows);
            } else if constexpr (std::is_same_v<Case, EvidenceReference::ResponseHeader>) {
                rows.push_back(text(L10n::string(kResponseHeader), Style::headline));
                // An index outside the list is answered with an explicit "unavailable" row, so the
                // headline never stands alone.
                if (within(evidence.index, provenance.headers)) {
                    const auto& header = provenance.headers[static_cast<std::size_t>(evidence.index)];
                    rows.push_back(text(localizedFormat(kHeaderLine, {header.name, header.value}),
                                        Style::monospacedCaption, true));
                } else {
                    rows.push_back(text(L10n::string(kHeaderUnavailable), Style::secondaryBody));
                }
            } else if constexpr (std::is_same_v<Case, EvidenceReference::Redirect>) {
                rows.push_back(text(L10n::string(kRedirect), Style::headline));
                // Unlike a header, a hop that is not in the list adds nothing, and only the
                // headline is shown.
                if (within(evidence.index, provenance.redirects)) {
                    const auto& hop = provenance.redirects[static_cast<std::size_t>(evidence.index)];
                    rows.push_back(text(localizedFormat(kHopLine, {integerArgument(hop.status), hop.from, hop.to}),
                                        Style::caption, true));
                }
            } else if constexpr (std::is_same_v<Case, EvidenceReference::PolicyDocument>) {
                rows.push_back(text(L10n::string(kPolicyDocument), Style::headline));
                rows.push_back(text(evidence.url, Style::caption, true));
                rows.push_back(text(formattedFetchedAt(evidence.fetchedAt, ""), Style::secondaryCaption));
                // The raw text belongs to the selected record, not to the reference: a review issue that cites
                // the same file has no record to show.
                if (selection) {
                    // Null when something other than a policy is selected; records then stays
                    // empty and no raw text is added.
                    const auto* policy = std::get_if<ReaderSelection::Policy>(&selection->value);
                    const auto records = policy ? quiverbed::OriginalResponse::policyOf(snapshot, original)
                                                : std::vector<quiverbed::PolicyEvidence>{};
                    // The pointer is tested before policy->row is read. The row number comes from
                    // the selection and may lie outside the records, in which case the text is
                    // left out.
                    if (policy && within(policy->row, records)) {
                        rows.push_back(text(joinedLines(records[static_cast<std::size_t>(policy->row)].rawValues),
                                            Style::monospacedCaption, true));
                    }
                }
            } else {
                // Takes every remaining kind, so a new alternative in the reference would compile
                // without a branch of its own and be shown as document-level evidence.
                rows.push_back(text(L10n::string(kDocumentEvidence), Style::headline));
                rows.push_back(text(snapshot.provenance.finalURL, Style::caption, true));
                rows.push_back(text(L10n::string(kDocumentHint), Style::secondaryCaption));
            }
        },
        reference.value);
    // The rows are in display order, as each branch only appends.
    return rows;
}

}  // namespace quiverleaf
