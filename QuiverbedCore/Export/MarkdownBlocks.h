// Content blocks in Markdown: headings, paragraphs, lists, quotations, code blocks, landmarks and tables, nested
// as the page nests them, with notes of their visibility hints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Export/MarkdownInlineRuns.h"
#include "QuiverbedCore/Model/ContentRecords.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"

namespace quiverbed::SnapshotExporter {

struct TableCellText {
    bool header = false;
    std::string text;
};

// The Markdown lines of the blocks (document order); a line may itself hold line feeds.
std::vector<std::string> renderBlocks(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                                      const NodeIDSet& lineBreakNodeIDs);

// Names the block's own hints and its runs' hints; empty, or beginning with a blank.
std::string visibilityNote(const ContentBlock& block);

// The text's lines behind the quote prefix; the first behind the first-line prefix, the others behind the
// continuation indent when there is a first-line prefix.
std::vector<std::string> prefixedLines(std::string_view text, std::string_view firstLinePrefix,
                                       std::string_view quotePrefix, std::string_view continuationIndent);

// "- Row n: " and the cells, so a table reads as one bullet per row.
std::string tableRowLine(std::size_t index, const std::vector<TableCellText>& row);

}  // namespace quiverbed::SnapshotExporter
