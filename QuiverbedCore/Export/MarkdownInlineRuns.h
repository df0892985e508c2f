// Inline runs in Markdown: a block's runs with white space collapsed as a browser shows it, emphasis, code, hard
// breaks and links.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QuiverbedCore/Model/ContentRecords.h"

namespace quiverbed::SnapshotExporter {

// Link node id to the absolute string of its destination URL; empty when the link has no URL.
using LinkDestinations = std::unordered_map<std::string, std::string>;
// Node ids of the br elements of the page.
using NodeIDSet = std::unordered_set<std::string>;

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

}  // namespace quiverbed::SnapshotExporter
