/*
 * Turns posted and delayed tasks into one-shot GLib sources on the default main context. Each
 * source owns a heap PendingTask, which GLib frees through destroy() when the source goes, whether
 * or not the task ran.
 */
#include "Quiverleaf/Platform/MainLoopScheduler.h"

#include <glib.h>

namespace quiverleaf {

namespace {

struct PendingTask {
    std::function<void()> task;
    std::shared_ptr<bool> cancelled;
};

gboolean runOnce(gpointer data) {
    auto* pending = static_cast<PendingTask*>(data);
    // A posted task has no flag and runs regardless; a set flag skips the call when the source
    // fires.
    if (!pending->cancelled || !*pending->cancelled) pending->task();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<PendingTask*>(data); }

int priorityOf(MainLoopScheduler::Turn turn) {
    return turn == MainLoopScheduler::Turn::afterFrames ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT;
}

} // namespace

MainLoopScheduler::TimePoint MainLoopScheduler::now() const { return std::chrono::steady_clock::now(); }

void MainLoopScheduler::post(std::function<void()> task) {
    // g_idle_add_full is safe from any thread; it attaches to the default main context.
    g_idle_add_full(priorityOf(turn_), runOnce, new PendingTask{std::move(task), nullptr}, destroy);
}

ScheduledTask MainLoopScheduler::schedule(Duration delay, std::function<void()> task) {
    auto cancelled = std::make_shared<bool>(false);
    // Rounded up so that a task does not run early: 1.2 ms waits 2 ms, and a negative delay
    // becomes 0.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    g_timeout_add_full(priorityOf(turn_), static_cast<guint>(std::max<long long>(milliseconds, 0)), runOnce,
                       new PendingTask{std::move(task), cancelled}, destroy);
    return ScheduledTask(cancelled);
}

} // namespace quiverleaf
