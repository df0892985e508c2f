/*
 * Outside a batch an announcement emits the group's own signal, then changes_; inside one it only
 * sets a bit, which the outermost endBatch turns into signals.
 */
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"

#include <utility>

namespace quiverleaf {

void ReaderModelAnnouncements::announce(Group group) {
    if (batchDepth_ > 0) {
        pendingGroups_.set(static_cast<std::size_t>(group));
        return;
    }
    signal(group).emit();
    Groups changed;
    changed.set(static_cast<std::size_t>(group));
    changes_.emit(changed);
}

void ReaderModelAnnouncements::endBatch() {
    if (--batchDepth_ > 0) return;
    // Emptied before any signal goes out, so groups announced by handlers are not lost.
    const auto changed = std::exchange(pendingGroups_, Groups{});
    if (changed.none()) return;
    for (std::size_t group = 0; group < kGroupCount; ++group) {
        if (changed.test(group)) signals_[group].emit();
    }
    changes_.emit(changed);
}

} // namespace quiverleaf
