/*
 * Cuts a block into pieces where an image position falls between two neighbouring runs, then
 * copies the block once per piece with just that piece's runs. Ranges are half-open indexes into
 * the block's runs.
 */
#include "Quiverleaf/Model/Presentation/BlockSplits.h"

#include <algorithm>
#include <utility>

namespace quiverleaf::BlockSplits {

bool imageBetween(const std::vector<std::int64_t>& imagePositions, std::int64_t after, std::int64_t before) {
    // upper_bound skips positions equal to after, so an image at either end does not count.
    auto first = std::upper_bound(imagePositions.begin(), imagePositions.end(), after);
    return first != imagePositions.end() && *first < before;
}

std::vector<RunRange> pieceRanges(const std::vector<std::int64_t>& runPositions,
                                  const std::vector<std::int64_t>& imagePositions) {
    // The last piece stays open to the end until an image closes it. Runs at 1, 5 and 9 with an
    // image at 6 give {0, 2} and {2, 3}; no runs give the single piece {0, 0}.
    std::vector<RunRange> pieces = {{0, runPositions.size()}};
    for (std::size_t i = 0; i + 1 < runPositions.size(); ++i) {
        if (runPositions[i] < runPositions[i + 1] && imageBetween(imagePositions, runPositions[i], runPositions[i + 1])) {
            pieces.back().second = i + 1;
            pieces.emplace_back(i + 1, runPositions.size());
        }
    }
    return pieces;
}

ContentBlock withRuns(const ContentBlock& block, std::vector<InlineRun> runs) {
    return ContentBlock{block.id,   block.parentID,        block.kind, std::move(runs),
                        block.attributes, block.visibilityHints, block.evidence};
}

std::shared_ptr<const ContentBlock> pieceOf(const ContentBlock& block, const RunRange& range) {
    std::vector<InlineRun> runs(block.runs.begin() + static_cast<std::ptrdiff_t>(range.first),
                                block.runs.begin() + static_cast<std::ptrdiff_t>(range.second));
    return std::make_shared<const ContentBlock>(withRuns(block, std::move(runs)));
}

}  // namespace quiverleaf::BlockSplits
