#include "QuiverbedCore/Model/ChildPath.h"

#include <utility>

namespace quiverbed {

ChildPath::ChildPath(const std::vector<std::int64_t>& indexes) {
    for (std::int64_t index : indexes) *this = appending(index);
}

ChildPath& ChildPath::operator=(const ChildPath& other) {
    if (this != &other) release(std::exchange(last_, other.last_));
    return *this;
}

ChildPath& ChildPath::operator=(ChildPath&& other) noexcept {
    if (this != &other) release(std::exchange(last_, std::move(other.last_)));
    return *this;
}

ChildPath::~ChildPath() { release(std::move(last_)); }

void ChildPath::release(std::shared_ptr<Step> step) noexcept {
    // Only the sole owner of a step may take its parent away; a shared step stays whole for its other owners.
    while (step && step.use_count() == 1) step = std::move(step->parent);
}

ChildPath ChildPath::appending(std::int64_t index) const {
    return ChildPath(std::make_shared<Step>(Step{last_, index, size() + 1}));
}

std::vector<std::int64_t> ChildPath::indexes() const {
    std::vector<std::int64_t> result(size());
    auto slot = result.rbegin();
    for (const Step* step = last_.get(); step; step = step->parent.get()) *slot++ = step->index;
    return result;
}

bool ChildPath::startsWith(const ChildPath& prefix) const {
    if (prefix.size() > size()) return false;
    const Step* a = last_.get();
    for (std::size_t depth = size(); depth > prefix.size(); --depth) a = a->parent.get();
    for (const Step* b = prefix.last_.get(); a != b; a = a->parent.get(), b = b->parent.get()) {
        if (a->index != b->index) return false;
    }
    return true;
}

bool ChildPath::operator==(const ChildPath& other) const { return size() == other.size() && startsWith(other); }

}  // namespace quiverbed
