// Where a node sits below the document node: its index among all its parent's children, per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace quiverbed {

// Held as the parent's path plus one index, so the paths of a whole tree take one step per node and every
// copy of a path shares its steps. Deep pages would otherwise hold nodes times depth indexes for each list of
// evidence that points into them.
class ChildPath {
public:
    ChildPath() = default;
    ChildPath(std::initializer_list<std::int64_t> indexes) : ChildPath(std::vector<std::int64_t>(indexes)) {}
    ChildPath(const std::vector<std::int64_t>& indexes);  // NOLINT: a path is written as its list of indexes

    ChildPath(const ChildPath&) = default;
    ChildPath(ChildPath&&) noexcept = default;
    ChildPath& operator=(const ChildPath& other);
    ChildPath& operator=(ChildPath&& other) noexcept;
    ~ChildPath();

    // This path and one more step: the path of a child at `index`.
    ChildPath appending(std::int64_t index) const;

    std::size_t size() const { return last_ ? last_->depth : 0; }
    bool empty() const { return !last_; }
    // The last step; only for a path that is not empty.
    std::int64_t back() const { return last_->index; }
    // The indexes from the document node down.
    std::vector<std::int64_t> indexes() const;

    // Whether `prefix` is this path or one of its ancestors' paths.
    bool startsWith(const ChildPath& prefix) const;

    // Equal when the indexes are; paths that share their steps compare in one step.
    bool operator==(const ChildPath& other) const;

private:
    struct Step {
        std::shared_ptr<Step> parent;
        std::int64_t index = 0;
        std::size_t depth = 0;
    };
    explicit ChildPath(std::shared_ptr<Step> last) : last_(std::move(last)) {}
    // Lets go of the steps no other path shares, one at a time: a long path released by its steps' own
    // destructors would recurse once per step.
    static void release(std::shared_ptr<Step> step) noexcept;

    std::shared_ptr<Step> last_;
};

}  // namespace quiverbed
