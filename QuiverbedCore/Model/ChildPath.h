// Where a node sits below the document node: its index among all its parent's children, per step.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quiverbed {

// Held as a step in a block of steps, each step naming its parent step, so the paths of a whole tree take one
// step per node and every copy of a path shares its steps. Deep pages would otherwise hold nodes times depth
// indexes for each list of evidence that points into them. A copy costs one count; no release walks the steps.
// A lent path (Builder::lending) takes no count at all: whoever lent it keeps its steps alive. A copy of a lent
// path takes a count of its own, so only the lent path itself, and what it is moved into, depends on the lender.
class ChildPath {
public:
    class Builder;

    ChildPath() = default;
    ChildPath(std::initializer_list<std::int64_t> indexes) : ChildPath(std::vector<std::int64_t>(indexes)) {}
    ChildPath(const std::vector<std::int64_t>& indexes);  // NOLINT: a path is written as its list of indexes

    ChildPath(const ChildPath& other) noexcept : block_(other.block_), last_(other.last_) { retain(block_); }
    ChildPath(ChildPath&& other) noexcept : block_(other.block_), last_(other.last_), counted_(other.counted_) {
        other.block_ = nullptr;
    }
    ChildPath& operator=(const ChildPath& other) noexcept;
    ChildPath& operator=(ChildPath&& other) noexcept;
    ~ChildPath() {
        if (counted_) release(block_);
    }

    // This path and one more step: the path of a child at `index`. Copies this path's steps; a Builder makes
    // the paths of many nodes without copying.
    ChildPath appending(std::int64_t index) const;

    std::size_t size() const { return block_ ? block_->steps[last_].depth : 0; }
    bool empty() const { return block_ == nullptr; }
    // The last step; only for a path that is not empty.
    std::int64_t back() const { return block_->steps[last_].index; }
    // The indexes from the document node down.
    std::vector<std::int64_t> indexes() const;

    // Whether `prefix` is this path or one of its ancestors' paths.
    bool startsWith(const ChildPath& prefix) const;

    // Equal when the indexes are; paths that share their steps compare in one step.
    bool operator==(const ChildPath& other) const;

private:
    static constexpr std::uint32_t kNoStep = 0xFFFFFFFFu;
    struct Step {
        std::int64_t index = 0;
        std::uint32_t parent = kNoStep;  // in the same block
        std::uint32_t depth = 0;
    };
    struct Block {
        std::atomic<std::size_t> owners{1};
        std::vector<Step> steps;
    };

    ChildPath(Block* block, std::uint32_t last) noexcept : block_(block), last_(last) { retain(block_); }
    struct Adopting {};
    // Takes over an owner count already added for it.
    ChildPath(Block* block, std::uint32_t last, Adopting) noexcept : block_(block), last_(last) {}
    struct Lent {};
    // Takes no count: the lender keeps the block alive.
    ChildPath(Block* block, std::uint32_t last, Lent) noexcept : block_(block), last_(last), counted_(false) {}
    static void retain(Block* block) noexcept {
        if (block) block->owners.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Block* block) noexcept;
    // Adds this path's steps to the end of `block`; the position of the last one, or kNoStep for an empty path.
    std::uint32_t copySteps(Block& block) const;

    Block* block_ = nullptr;
    std::uint32_t last_ = 0;
    bool counted_ = true;  // false only for a lent path
};

// Makes the paths of one tree in one block: a child's path is its parent's step plus one, stored once however
// many paths pass through it. The block grows while the builder appends, so the paths it made stay on the
// builder's thread until it is gone.
class ChildPath::Builder {
public:
    // Room for this many steps before the block grows.
    explicit Builder(std::size_t expectedSteps);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder();

    // `parent` and one more step. A parent from another block brings its steps along.
    ChildPath appending(const ChildPath& parent, std::int64_t index);
    // The same path lent: it takes no count and is valid while a path from keeper() lives. For lists of many
    // paths that live and die together, where a count per path would cost an atomic release for each.
    ChildPath lending(const ChildPath& parent, std::int64_t index);
    // A counted path into this builder's block that keeps every path it lent valid; empty before the first step.
    ChildPath keeper();

private:
    // The builder holds this many owner counts and hands one to each path it makes, so making a path costs no
    // atomic operation; it gives back the rest when it goes. More than a block's 32-bit step positions reach.
    static constexpr std::size_t kOwnerCounts = std::size_t{1} << 40;

    Block* block_;
    std::size_t handedOut_ = 0;
};

}  // namespace quiverbed
