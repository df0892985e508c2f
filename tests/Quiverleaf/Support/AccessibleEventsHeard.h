// The accessibility events this process sends, as a screen reader hears them: a client of the accessibility bus in
// this very process listens on a thread of its own, which turns the client's loop, while the test turns GTK's.
// Only under an accessibility bus of the test's own (see QUIVERLEAF_ACCESSIBILITY_TREE_TESTS).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <latch>
#include <mutex>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <stop_token>
#include <thread>
#include <vector>

#include <atspi/atspi.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"

namespace quiverleaf::testing {

// Only the run that brings up its own session and accessibility bus listens.
inline constexpr const char* kAccessibilityTreeTestsVariable = "QUIVERLEAF_ACCESSIBILITY_TREE_TESTS";

// Why this run cannot hear what it sends and press keys to make it, or nothing when it can.
inline std::optional<std::string> whyEventsCannotBeHeard() {
    if (!std::getenv(kAccessibilityTreeTestsVariable)) return "runs under its own accessibility bus only";
    std::string why;
    if (!canPressKeys(&why)) return why;
    return std::nullopt;
}

struct HeardEvent {
    std::string type;  // "object:state-changed:focused"
    AtspiRole role = ATSPI_ROLE_INVALID;
    std::string name;
    int detail = 0;
    std::string text;  // a changed name's or description's new text
    // A focused list item that is not selected in a list offering a selection: a screen reader adds "not selected".
    bool saidNotSelected = false;
    // What a screen reader reads after the name of the object the focus came to, as it reads it then.
    std::string descriptionOnFocus;
    // The named objects around the one the focus came to, innermost first, up to its window ("panel Full HTML"):
    // a screen reader says those the focus enters.
    std::vector<std::string> namedAncestors;
};

// Whether a screen reader calls the item "not selected" as it comes to it.
inline bool saysNotSelected(AtspiAccessible* item) {
    if (atspi_accessible_get_role(item, nullptr) != ATSPI_ROLE_LIST_ITEM) return false;
    AtspiAccessible* list = atspi_accessible_get_parent(item, nullptr);
    if (!list) return false;
    AtspiSelection* selection = atspi_accessible_get_selection_iface(list);
    g_object_unref(list);
    if (!selection) return false;
    g_object_unref(selection);
    AtspiStateSet* states = atspi_accessible_get_state_set(item);
    const bool selected = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
    if (states) g_object_unref(states);
    return !selected;
}

class AccessibleEventsHeard {
public:
    // Listens for the kinds of event ("object:state-changed:checked", "object:property-change") until destroyed.
    explicit AccessibleEventsHeard(std::initializer_list<const char*> kinds) : kinds_(kinds.begin(), kinds.end()) {
        listening_ = std::jthread([this](std::stop_token stop) {
            auto* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            atspi_set_main_context(context);
            auto* listener = atspi_event_listener_new(&AccessibleEventsHeard::heard, this, nullptr);
            for (const auto& kind : kinds_) atspi_event_listener_register(listener, kind.c_str(), nullptr);
            if (!isAsked(kMarkKind)) atspi_event_listener_register(listener, kMarkKind, nullptr);
            ready_.count_down();
            // Blocks in the client's loop until something comes, or the stop wakes it.
            std::stop_callback wake(stop, [context] { g_main_context_wakeup(context); });
            while (!stop.stop_requested()) g_main_context_iteration(context, TRUE);
            for (const auto& kind : kinds_) atspi_event_listener_deregister(listener, kind.c_str(), nullptr);
            if (!isAsked(kMarkKind)) atspi_event_listener_deregister(listener, kMarkKind, nullptr);
            g_object_unref(listener);
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        });
        ready_.wait();
    }

    std::vector<HeardEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

    // Waits until all that this process sent before now has been heard. The bus keeps one sender's events in the
    // order they were sent, so once a mark sent now is heard, everything sent before it has been. The mark is a
    // description the window takes on, never among the events heard.
    bool hearAllSentSoFar(Gtk::Window& window) {
        const std::string mark = std::string(kMarkPrefix) + std::to_string(++marksSent_);
        gtk_accessible_update_property(GTK_ACCESSIBLE(window.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                       mark.c_str(), -1);
        return runMainLoopUntil([&] {
            std::lock_guard lock(mutex_);
            return std::ranges::find(marksHeard_, mark) != marksHeard_.end();
        });
    }
    // Then forgets them.
    bool hearAllSentSoFarAndClear(Gtk::Window& window) {
        const bool heard = hearAllSentSoFar(window);
        clear();
        return heard;
    }

private:
    static constexpr const char* kMarkKind = "object:property-change:accessible-description";
    static constexpr const char* kMarkPrefix = "quiverleaf-test-mark ";

    bool isAsked(std::string_view type) const {
        return std::ranges::any_of(kinds_, [&](const std::string& kind) { return type.starts_with(kind); });
    }

    static std::vector<std::string> namedAncestorsOf(AtspiAccessible* object) {
        std::vector<std::string> named;
        AtspiAccessible* ancestor = atspi_accessible_get_parent(object, nullptr);
        while (ancestor) {
            const AtspiRole role = atspi_accessible_get_role(ancestor, nullptr);
            if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_WINDOW ||
                role == ATSPI_ROLE_APPLICATION) {
                g_object_unref(ancestor);
                break;
            }
            char* roleName = atspi_accessible_get_role_name(ancestor, nullptr);
            char* name = atspi_accessible_get_name(ancestor, nullptr);
            if (name && *name) named.push_back(std::string(roleName ? roleName : "") + " " + name);
            g_free(roleName);
            g_free(name);
            AtspiAccessible* parent = atspi_accessible_get_parent(ancestor, nullptr);
            g_object_unref(ancestor);
            ancestor = parent;
        }
        return named;
    }

    static void heard(AtspiEvent* event, void* data) {
        auto* self = static_cast<AccessibleEventsHeard*>(data);
        if (!event->source) return;
        if (atspi_accessible_get_process_id(event->source, nullptr) != static_cast<guint>(getpid())) return;
        // Role and name as the object answers them when heard; a window the toolkit has not yet published may answer
        // neither.
        HeardEvent heard{event->type, atspi_accessible_get_role(event->source, nullptr), {}, event->detail1, {}, false, {}, {}};
        if (std::string_view(event->type).ends_with("focused") && event->detail1) {
            heard.saidNotSelected = saysNotSelected(event->source);
            // Asked of the object, not of what the client kept of it.
            if (AtspiAccessible* application = atspi_accessible_get_application(event->source, nullptr)) {
                atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
                g_object_unref(application);
            }
            atspi_accessible_clear_cache(event->source);
            if (char* description = atspi_accessible_get_description(event->source, nullptr)) {
                heard.descriptionOnFocus = description;
                g_free(description);
            }
            heard.namedAncestors = namedAncestorsOf(event->source);
        }
        if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data))
            heard.text = g_value_get_string(&event->any_data);
        if (heard.text.starts_with(kMarkPrefix)) {
            std::lock_guard lock(self->mutex_);
            self->marksHeard_.push_back(heard.text);
            return;
        }
        if (!self->isAsked(heard.type)) return;
        if (char* name = atspi_accessible_get_name(event->source, nullptr)) {
            heard.name = name;
            g_free(name);
        }
        std::lock_guard lock(self->mutex_);
        self->events_.push_back(std::move(heard));
    }

    std::vector<std::string> kinds_;
    std::mutex mutex_;
    std::vector<HeardEvent> events_;
    std::vector<std::string> marksHeard_;
    int marksSent_ = 0;
    std::latch ready_{1};
    std::jthread listening_;
};

} // namespace quiverleaf::testing
