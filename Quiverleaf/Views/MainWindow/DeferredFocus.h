// The window's one pending move of the focus, made on the next turn of the main loop once what it goes to is laid
// out. A newer move, or the window closing, replaces or drops the one pending.
#pragma once

#include <functional>

#include <glibmm/main.h>

namespace quiverleaf {

class DeferredFocus {
public:
    DeferredFocus() = default;
    ~DeferredFocus() { cancel(); }
    DeferredFocus(const DeferredFocus&) = delete;
    DeferredFocus& operator=(const DeferredFocus&) = delete;

    void later(std::function<void()> move) {
        cancel();
        pending_ = Glib::signal_idle().connect([move = std::move(move)] {
            move();
            return false;
        });
    }
    void cancel() { pending_.disconnect(); }

private:
    sigc::connection pending_;
};

} // namespace quiverleaf
