// Where the page's images split a block between two of its runs, and the parts that makes.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf::BlockSplits {

// Runs begin..end of a block.
using RunRange = std::pair<std::size_t, std::size_t>;

// Whether one of the sorted image positions lies strictly between the two positions.
bool imageBetween(const std::vector<std::int64_t>& imagePositions, std::int64_t after, std::int64_t before);

// A block's pieces as run ranges: a piece ends where an image lies between two runs; an image after the last run
// splits nothing.
std::vector<RunRange> pieceRanges(const std::vector<std::int64_t>& runPositions,
                                  const std::vector<std::int64_t>& imagePositions);

using quiverbed::ContentBlock;
using quiverbed::InlineRun;

// A copy of the block holding the given runs instead of its own.
ContentBlock withRuns(const ContentBlock& block, std::vector<InlineRun> runs);

// A copy of the block holding only the range's runs.
std::shared_ptr<const ContentBlock> pieceOf(const ContentBlock& block, const RunRange& range);

}  // namespace quiverleaf::BlockSplits
