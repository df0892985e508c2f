/*
 * Keeps paths of child indexes as chains of steps in reference-counted blocks, where each step
 * knows its index, its parent's position and its depth. Paths with a common beginning can share
 * those steps, and a path is read from its last step up to the first. A Builder adds many paths to
 * one block; the paths it appends may outlive it, while lent ones hold no count.
 */
#include "QuiverbedCore/Model/ChildPath.h"

#include <utility>

namespace quiverbed {

ChildPath::ChildPath(const std::vector<std::int64_t>& indexes) {
    if (indexes.empty()) return;
    block_ = new Block;
    block_->steps.reserve(indexes.size());
    std::uint32_t parent = kNoStep;
    for (std::int64_t index : indexes) {
        // Depth is one more than the step's position here. For {4, 7}, step 0 is {4, kNoStep, 1},
        // step 1 is {7, 0, 2}, and last_ becomes 1.
        const auto depth = static_cast<std::uint32_t>(block_->steps.size() + 1);
        block_->steps.push_back(Step{index, parent, depth});
        parent = depth - 1;
    }
    last_ = parent;
}

// Retains before releasing, so assigning a path to itself cannot free its block. The target always
// ends up counted, which makes copying a lent path the way to keep it.
ChildPath& ChildPath::operator=(const ChildPath& other) noexcept {
    retain(other.block_);
    Block* const previous = std::exchange(block_, other.block_);
    if (counted_) release(previous);
    last_ = other.last_;
    counted_ = true;
    return *this;
}

// Takes over the other path's count, or its lack of one: a moved lent path stays lent.
ChildPath& ChildPath::operator=(ChildPath&& other) noexcept {
    if (this != &other) {
        Block* const previous = std::exchange(block_, std::exchange(other.block_, nullptr));
        if (counted_) release(previous);
        last_ = other.last_;
        counted_ = other.counted_;
    }
    return *this;
}

void ChildPath::release(Block* block) noexcept {
    if (block && block->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

// Appends this path's steps to the given block and returns the position of the last one, or
// kNoStep for an empty path. Copying {4, 7} into a block of 3 steps fills positions 3 and 4 and
// returns 4.
std::uint32_t ChildPath::copySteps(Block& block) const {
    if (!block_) return kNoStep;
    const auto first = static_cast<std::uint32_t>(block.steps.size());
    const std::size_t depth = size();
    block.steps.resize(first + depth);
    // Filled from the last step up; each step's parent is the one before it.
    std::uint32_t at = last_;
    for (std::size_t i = depth; i-- > 0; at = block_->steps[at].parent) {
        block.steps[first + i] = Step{block_->steps[at].index, i == 0 ? kNoStep : static_cast<std::uint32_t>(first + i - 1),
                                      static_cast<std::uint32_t>(i + 1)};
    }
    return static_cast<std::uint32_t>(first + depth - 1);
}

ChildPath ChildPath::appending(std::int64_t index) const {
    // Room for this path's steps, copied into the new block, and the added one.
    Builder builder(size() + 1);
    return builder.appending(*this, index);
}

// The chain runs from last to first, so the result is filled from its back.
std::vector<std::int64_t> ChildPath::indexes() const {
    std::vector<std::int64_t> result(size());
    auto slot = result.rbegin();
    for (std::uint32_t at = block_ ? last_ : kNoStep; at != kNoStep; at = block_->steps[at].parent) {
        *slot++ = block_->steps[at].index;
    }
    return result;
}

bool ChildPath::startsWith(const ChildPath& prefix) const {
    if (prefix.size() > size()) return false;
    if (prefix.empty()) return true;
    std::uint32_t a = last_;
    // Climbs to the prefix's depth first, so that both chains then reach their ends together.
    for (std::size_t depth = size(); depth > prefix.size(); --depth) a = block_->steps[a].parent;
    const bool shared = block_ == prefix.block_;
    for (std::uint32_t b = prefix.last_; a != kNoStep; a = block_->steps[a].parent, b = prefix.block_->steps[b].parent) {
        // The same step of the same block has the same ancestors, so the rest need not be
        // compared.
        if (shared && a == b) return true;
        if (block_->steps[a].index != prefix.block_->steps[b].index) return false;
    }
    return true;
}

bool ChildPath::operator==(const ChildPath& other) const { return size() == other.size() && startsWith(other); }

ChildPath::Builder::Builder(std::size_t expectedSteps) : block_(new Block) {
    block_->owners.store(kOwnerCounts, std::memory_order_relaxed);
    block_->steps.reserve(expectedSteps);
}

ChildPath::Builder::~Builder() {
    // Paths released meanwhile took their counts from the builder's share, so it never reached zero; what is
    // left after this is one count per path still alive.
    const std::size_t unused = kOwnerCounts - handedOut_;
    // With 3 counts handed out and 1 released, subtracting the unused share leaves 2. If the old
    // value equals that share, no path is left and the block goes.
    if (block_->owners.fetch_sub(unused, std::memory_order_acq_rel) == unused) delete block_;
}

// Takes its count from the share set aside at construction, so only handedOut_ changes and not the
// atomic counter.
ChildPath ChildPath::Builder::appending(const ChildPath& parent, std::int64_t index) {
    ChildPath lent = lending(parent, index);
    ++handedOut_;
    return ChildPath(block_, lent.last_, Adopting{});
}

// The returned path owns no count, so it must not be used after the block is gone. A parent from
// another block has its steps copied in first.
ChildPath ChildPath::Builder::lending(const ChildPath& parent, std::int64_t index) {
    const std::uint32_t parentStep = parent.block_ == block_ ? parent.last_ : parent.copySteps(*block_);
    const auto depth = static_cast<std::uint32_t>(parent.size() + 1);
    block_->steps.push_back(Step{index, parentStep, depth});
    return ChildPath(block_, static_cast<std::uint32_t>(block_->steps.size() - 1), Lent{});
}

// A counted path to the first step, which keeps the whole block, and so any lent path in it, alive
// after the builder.
ChildPath ChildPath::Builder::keeper() {
    if (block_->steps.empty()) return {};
    ++handedOut_;
    return ChildPath(block_, 0, Adopting{});
}

}  // namespace quiverbed
