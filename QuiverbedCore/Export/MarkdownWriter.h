// The Markdown writers that the snapshot exports share: text primitives, inline runs and content blocks.
//
// Character tests are made on extended grapheme clusters, so an ASCII character followed by a combining
// mark is a different character and is left alone; only code-span fences and link destinations count code
// points, as a Markdown reader does. None of these functions keeps state or fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverbed::SnapshotExporter {

// Link node id to the absolute string of its destination URL; empty when the link has no URL.
using LinkDestinations = std::unordered_map<std::string, std::string>;
// Node ids of the br elements of the page.
using NodeIDSet = std::unordered_set<std::string>;

// --- Text primitives -----------------------------------------------------------------------------------

// Page text made inert for Markdown: "&", "<", ">" as entities, punctuation that starts markup behind a
// backslash, a "~~~" that begins a line behind one too, and so the full stop or parenthesis of a number that begins
// a line as a list marker would ("1." alone, or followed by a blank); a lone carriage return dropped. A web address
// that GitHub's reading would link by itself is written so that it reads as on the page there as well as in a plain
// reader: an autolink for one with a scheme, else as it is or as a code span (never with backslashes).
std::string escapeMarkdown(std::string_view text);

// The same for the text of a link, which holds no other link: addresses are escaped as any other text.
std::string escapeLinkText(std::string_view text);

// The text with every white-space stretch that holds a line break turned into one blank, for texts that
// must stay on one Markdown line.
std::string singleLine(std::string_view text);

// A code span whose fence is one backtick longer than the longest backtick run of the text; not escaped.
std::string inlineCode(std::string_view text);

// A fenced code block of at least three backticks; no final line feed. The text is copied unchanged.
std::string fencedBlock(std::string_view text, std::string_view infoString);

// True for an http, https, mailto or tel URL (scheme in any case) that carries no user or password part.
bool isLinkableDestination(std::string_view destination);

// "[" + label + "](<" + destination + ">)", the destination's "<", ">", line feeds and carriage returns
// percent-encoded so that it stays one destination; a backslash gets a backslash and an ampersand is
// written "&amp;", so that a reader's unescaping and decoding give back the page's destination.
std::string linkMarkup(std::string_view label, std::string_view destination);

// One line of plain text naming where an observation comes from; not escaped. A capture's response-header and
// redirect evidence is its original's (OriginalResponse::responseOf).
std::string evidenceText(const EvidenceReference& reference, const PageSnapshot& snapshot,
                         const OriginalResponse* original = nullptr);

// --- Inline runs ---------------------------------------------------------------------------------------

// The runs' texts with white space collapsed the way a browser shows it: leading, trailing and around
// line breaks dropped, every other stretch one blank. A line-break run becomes a single line feed.
std::vector<InlineRun> normalizedRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs);

// Normalised runs without link styles, written with emphasis, strong and code markup and hard breaks.
// Runs of one style share one span; a span that a Markdown reader could not open or close between the
// characters around it, before and after (empty: the edge of a line), is written as plain text. Every line the
// text begins is guarded as escapeMarkdown guards it, the first only when nothing stands before it. linkText is
// true for the text of a link, whose addresses are escaped as any other text.
std::string renderRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs,
                       std::string_view before = {}, std::string_view after = {}, bool linkText = false);

// The Markdown text of one block's runs. Raw (preformatted) runs are joined untouched. atLineStart is false for
// text that follows other text on its line (a heading's number signs, a table row's label), whose start opens no
// block of its own.
std::string renderInline(const std::vector<InlineRun>& runs, bool raw, const LinkDestinations& linkDestinations,
                         const NodeIDSet& lineBreakNodeIDs, bool atLineStart = true);

// --- Content blocks ------------------------------------------------------------------------------------

struct TableCellText {
    bool header = false;
    std::string text;
};

// The Markdown lines of the blocks (document order); a line may itself hold line feeds.
std::vector<std::string> renderBlocks(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                                      const NodeIDSet& lineBreakNodeIDs);

// The marker a Markdown reader reads: "-", or the item's number in its ordered list followed by ".". An ordered
// list with a number no marker can carry (more than nine digits, or below zero) is bulleted, and its items'
// numbers are written as text.
std::string listMarker(const ContentBlock& item, const std::vector<ContentBlock>& blocks);

// Names the block's own hints and its runs' hints; empty, or beginning with a blank.
std::string visibilityNote(const ContentBlock& block);

// The text's lines behind the quote prefix; the first behind the first-line prefix, the others behind the
// continuation indent when there is a first-line prefix.
std::vector<std::string> prefixedLines(std::string_view text, std::string_view firstLinePrefix,
                                       std::string_view quotePrefix, std::string_view continuationIndent);

// "- Row n: " and the cells, so a table reads as one bullet per row.
std::string tableRowLine(std::size_t index, const std::vector<TableCellText>& row);

}  // namespace quiverbed::SnapshotExporter
