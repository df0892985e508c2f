#include "Quiverleaf/Model/Presentation/BlockSplits.h"

#include <algorithm>

namespace quiverleaf::BlockSplits {

bool imageBetween(const std::vector<std::int64_t>& imagePositions, std::int64_t after, std::int64_t before) {
    auto first = std::upper_bound(imagePositions.begin(), imagePositions.end(), after);
    return first != imagePositions.end() && *first < before;
}

std::vector<RunRange> pieceRanges(const std::vector<std::int64_t>& runPositions,
                                  const std::vector<std::int64_t>& imagePositions) {
    std::vector<RunRange> pieces = {{0, runPositions.size()}};
    for (std::size_t i = 0; i + 1 < runPositions.size(); ++i) {
        if (runPositions[i] < runPositions[i + 1] && imageBetween(imagePositions, runPositions[i], runPositions[i + 1])) {
            pieces.back().second = i + 1;
            pieces.emplace_back(i + 1, runPositions.size());
        }
    }
    return pieces;
}

std::shared_ptr<const ContentBlock> pieceOf(const ContentBlock& block, const RunRange& range) {
    std::vector<InlineRun> runs(block.runs.begin() + static_cast<std::ptrdiff_t>(range.first),
                                block.runs.begin() + static_cast<std::ptrdiff_t>(range.second));
    return std::make_shared<const ContentBlock>(ReaderPresentation::withRuns(block, std::move(runs)));
}

std::shared_ptr<const ContentBlock> sharedPiece(const ReaderContentOrder::BlockEntry& entry, const RunRange& range) {
    for (const auto& piece : entry.pieces) {
        if (piece.begin == range.first && piece.end == range.second) return piece.block;
    }
    return pieceOf(*entry.block, range);
}

}  // namespace quiverleaf::BlockSplits
