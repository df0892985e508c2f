// Lines of Markdown: texts kept on one line, and texts split where a reader sees their lines end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiverbed::SnapshotExporter {

// The text with every white-space stretch that holds a line break turned into one blank, for texts that
// must stay on one Markdown line.
std::string singleLine(std::string_view text);

// The text's segments between line feeds; the LF of a CR LF pair belongs to that pair and does not split.
std::vector<std::string_view> splitAtLineFeeds(std::string_view text);

// The text's lines, split at every line ending a Markdown reader sees: line feed, carriage return and both.
std::vector<std::string_view> splitAtLineEndings(std::string_view text);

}  // namespace quiverbed::SnapshotExporter
