// Code in Markdown: a code span on a line and a fenced block of lines, fenced so that no text inside ends them.
#pragma once

#include <string>
#include <string_view>

namespace quiverbed::SnapshotExporter {

// A code span whose fence is one backtick longer than the longest backtick run of the text; not escaped.
std::string inlineCode(std::string_view text);

// A fenced code block of at least three backticks; no final line feed. The text is copied unchanged.
std::string fencedBlock(std::string_view text, std::string_view infoString);

}  // namespace quiverbed::SnapshotExporter
