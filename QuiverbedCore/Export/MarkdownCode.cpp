#include "QuiverbedCore/Export/MarkdownCode.h"

#include <algorithm>
#include <vector>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

std::size_t longestBacktickRun(const std::vector<std::string_view>& characters) {
    std::size_t longest = 0, run = 0;
    for (auto character : characters) {
        run = character == "`" ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

// Backticks are counted as code points, as a Markdown reader counts them: a backtick that a combining
// mark joins into a larger character still closes a shorter fence.
std::string inlineCode(std::string_view text) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
    const std::string_view padding = pad ? " " : "";
    std::string span;
    span.reserve(text.size() + 2 * fence.size() + 2);
    span.append(fence).append(padding).append(text).append(padding).append(fence);
    return span;
}

std::string fencedBlock(std::string_view text, std::string_view infoString) {
    const std::string fence(std::max<std::size_t>(3, longestBacktickRun(graphemeClusters(text)) + 1), '`');
    std::string block;
    block.reserve(text.size() + 2 * fence.size() + infoString.size() + 2);
    block.append(fence).append(infoString).append("\n").append(text).append("\n").append(fence);
    return block;
}

}  // namespace quiverbed::SnapshotExporter
