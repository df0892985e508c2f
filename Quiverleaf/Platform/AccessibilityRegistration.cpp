/*
 * Waits until the accessibility registry lists an application owned by this process, then runs a
 * callback. The questions form a chain of asynchronous D-Bus calls in which an answer starts the
 * next step, and the last two steps repeat on a timer until the process is found or the deadline
 * has passed. If assistive technology is off or an early step fails, the chain ends and the
 * callback is not run. State carries everything between the steps without a lock, so a Watch
 * belongs on the thread that runs the default main loop.
 */
#include "Quiverleaf/Platform/AccessibilityRegistration.h"

#include <array>

#include <gio/gio.h>
#include <unistd.h>

namespace quiverleaf::AccessibilityRegistration {

namespace {
constexpr int kCallTimeoutMilliseconds = 250;
constexpr guint kPollMilliseconds = 40;
// A screen reader sets either as it starts.
constexpr std::array<const char*, 2> kEnabledProperties = {"IsEnabled", "ScreenReaderEnabled"};
}  // namespace

// One watch's questions, each asked once the one before it is answered: is an assistive technology on, where is
// the accessibility bus, and, until the registry lists this process or patience runs out, which processes own the
// applications it lists. An answer that comes after the watch went finds no state and is dropped.
struct Watch::State : std::enable_shared_from_this<State> {
    std::function<void()> then;
    // Microseconds on the monotonic clock, so a change of the wall clock does not move it.
    gint64 deadline = 0;
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* session = nullptr;
    GDBusConnection* accessibilityBus = nullptr;
    std::size_t propertiesAsked = 0;
    std::size_t lookupsPending = 0;
    bool found = false;
    guint nextPoll = 0;

    // The timer holds a bare pointer to this State, so it has to be removed before the State is
    // gone.
    ~State() {
        if (nextPoll) g_source_remove(nextPoll);
        g_clear_object(&accessibilityBus);
        g_clear_object(&session);
        g_object_unref(cancellable);
    }

    // What each asynchronous call carries to its answer.
    using Handle = std::weak_ptr<State>;
    // The weak pointer keeps a pending call from holding the State alive. weak_from_this needs a
    // State already owned by a shared_ptr, so start() may run only once make_shared has returned.
    gpointer handle() { return new Handle(weak_from_this()); }
    // Frees the handle, so each callback calls it exactly once, even when its answer is of no use.
    static std::shared_ptr<State> stateOf(gpointer handle) {
        auto* kept = static_cast<Handle*>(handle);
        auto state = kept->lock();
        delete kept;
        return state;
    }

    // GIO turns a reply of another type than `replyType` into an error, so the callbacks can
    // unpack a reply without testing its shape.
    void call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
              GVariant* parameters, const char* replyType, GAsyncReadyCallback answered) {
        // A service that is not running is not started: no assistive technology can be on without it.
        g_dbus_connection_call(bus, name, path, interface, method, parameters, G_VARIANT_TYPE(replyType),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, cancellable, answered,
                               handle());
    }

    // Null stands alike for an error, a timeout and a cancelled call; otherwise the caller owns
    // the reply.
    static GVariant* replyTo(GObject* bus, GAsyncResult* result) {
        return g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    }

    void start() { g_bus_get(G_BUS_TYPE_SESSION, cancellable, &State::sessionReached, handle()); }

    static void sessionReached(GObject*, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        GDBusConnection* session = g_bus_get_finish(result, nullptr);
        if (!session) return;
        // The finished call hands over a reference even when the watch is gone, so it is released
        // here.
        if (!state) return g_object_unref(session);
        state->session = session;
        state->askEnabled();
    }

    void askEnabled() {
        call(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.a11y.Status", kEnabledProperties[propertiesAsked]), "(v)",
             &State::enabledAnswered);
    }

    static void enabledAnswered(GObject* bus, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        g_autoptr(GVariant) reply = replyTo(bus, result);
        if (!state) return;
        bool enabled = false;
        if (reply) {
            g_autoptr(GVariant) value = nullptr;
            g_variant_get(reply, "(v)", &value);
            // A variant can hold any type, and g_variant_get_boolean accepts only a boolean.
            enabled = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        }
        // A failed reply counts as off, so the second property is still asked when the first
        // cannot be read.
        if (enabled) state->askAddress();
        else if (++state->propertiesAsked < kEnabledProperties.size()) state->askEnabled();
    }

    void askAddress() {
        call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)",
             &State::addressAnswered);
    }

    static void addressAnswered(GObject* bus, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        g_autoptr(GVariant) reply = replyTo(bus, result);
        if (!state || !reply) return;
        const gchar* address = nullptr;
        g_variant_get(reply, "(&s)", &address);
        g_dbus_connection_new_for_address(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, state->cancellable, &State::accessibilityBusReached, state->handle());
    }

    static void accessibilityBusReached(GObject*, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
        if (!bus) return;
        if (!state) return g_object_unref(bus);
        state->accessibilityBus = bus;
        state->askChildren();
    }

    // GTK registers from the main loop: the registry is asked again between its turns, once every answer is in.
    void askChildren() {
        call(accessibilityBus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
             "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))", &State::childrenAnswered);
    }

    static void childrenAnswered(GObject* bus, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        g_autoptr(GVariant) reply = replyTo(bus, result);
        if (!state) return;
        if (reply) {
            g_autoptr(GVariantIter) children = nullptr;
            g_variant_get(reply, "(a(so))", &children);
            const gchar* name = nullptr;
            const gchar* path = nullptr;
            while (g_variant_iter_next(children, "(&s&o)", &name, &path)) {
                // Counted before the call goes out; answers arrive only from the main loop, after
                // this loop has counted them all.
                ++state->lookupsPending;
                state->call(state->accessibilityBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)",
                            &State::processAnswered);
            }
        }
        // A failed reply or an empty list leaves no lookup whose answer could start the next poll,
        // so it is started here.
        if (state->lookupsPending == 0) state->pollLater();
    }

    // Whether the application the registry lists is one of this process.
    static void processAnswered(GObject* bus, GAsyncResult* result, gpointer handle) {
        auto state = stateOf(handle);
        g_autoptr(GVariant) reply = replyTo(bus, result);
        // Once found, lookups still open come back cancelled and must not start a poll or run the
        // callback again.
        if (!state || state->found) return;
        --state->lookupsPending;
        guint32 process = 0;
        if (reply) g_variant_get(reply, "(u)", &process);
        if (reply && process == static_cast<guint32>(getpid())) {
            state->found = true;
            g_cancellable_cancel(state->cancellable);
            // The local `state` keeps the State alive here even if the callback destroys the
            // Watch.
            state->then();
        } else if (state->lookupsPending == 0) {
            state->pollLater();
        }
    }

    void pollLater() {
        if (g_get_monotonic_time() >= deadline) return;
        nextPoll = g_timeout_add(kPollMilliseconds, &State::poll, this);
    }

    static gboolean poll(gpointer data) {
        auto* state = static_cast<State*>(data);
        // Returning G_SOURCE_REMOVE drops this timer, so its id is cleared first; the destructor
        // would otherwise try to remove a source that no longer exists.
        state->nextPoll = 0;
        state->askChildren();
        return G_SOURCE_REMOVE;
    }
};

Watch::Watch(std::function<void()> then, std::chrono::milliseconds patience) : state_(std::make_shared<State>()) {
    state_->then = std::move(then);
    // Set before the chain starts; 500 ms of patience adds 500000 microseconds.
    state_->deadline = g_get_monotonic_time() + std::chrono::microseconds(patience).count();
    state_->start();
}

// Ends the calls in flight early; their answers find expired handles once state_ is released after
// this body.
Watch::~Watch() { g_cancellable_cancel(state_->cancellable); }

}  // namespace quiverleaf::AccessibilityRegistration
