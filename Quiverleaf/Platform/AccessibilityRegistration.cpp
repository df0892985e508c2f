#include "Quiverleaf/Platform/AccessibilityRegistration.h"

#include <memory>
#include <string>

#include <gio/gio.h>
#include <unistd.h>

namespace quiverleaf::AccessibilityRegistration {

namespace {

constexpr int kCallTimeoutMilliseconds = 250;
constexpr guint kPollMilliseconds = 40;

GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* replyType) {
    // A service that is not running is not started: no assistive technology can be on without it.
    return g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                       replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, nullptr, nullptr);
}

// Whether the session says an assistive technology is on: a screen reader sets IsEnabled as it starts.
bool assistiveTechnologyEnabled(GDBusConnection* session) {
    bool enabled = false;
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        GVariant* reply = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.a11y.Status", property), "(v)");
        if (!reply) continue;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) enabled = enabled || g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    return enabled;
}

GDBusConnection* accessibilityBus(GDBusConnection* session) {
    GVariant* reply = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)");
    if (!reply) return nullptr;
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_variant_unref(reply);
    return bus;
}

// Whether the registry's desktop lists an application of this process.
bool listed(GDBusConnection* bus) {
    GVariant* reply = call(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                           "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
    if (!reply) return false;
    bool found = false;
    GVariantIter* children = nullptr;
    g_variant_get(reply, "(a(so))", &children);
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    while (!found && g_variant_iter_next(children, "(&s&o)", &name, &path)) {
        GVariant* process = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
        if (!process) continue;
        guint32 pid = 0;
        g_variant_get(process, "(u)", &pid);
        found = pid == static_cast<guint32>(getpid());
        g_variant_unref(process);
    }
    g_variant_iter_free(children);
    g_variant_unref(reply);
    return found;
}

struct Wait {
    std::function<void()> then;
    GDBusConnection* bus = nullptr;
    gint64 deadline = 0;
    ~Wait() {
        if (bus) g_object_unref(bus);
    }
};

}  // namespace

void whenRegistered(std::function<void()> then, std::chrono::milliseconds patience) {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const bool wait = session && assistiveTechnologyEnabled(session);
    auto waiting = std::make_unique<Wait>();
    waiting->then = std::move(then);
    waiting->bus = wait ? accessibilityBus(session) : nullptr;
    if (session) g_object_unref(session);
    if (!waiting->bus) return;
    waiting->deadline = g_get_monotonic_time() + std::chrono::microseconds(patience).count();
    // GTK registers from the main loop: the registry is asked again between its turns.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kPollMilliseconds,
        [](gpointer data) -> gboolean {
            auto* waiting = static_cast<Wait*>(data);
            if (listed(waiting->bus)) {
                waiting->then();
                return G_SOURCE_REMOVE;
            }
            return g_get_monotonic_time() < waiting->deadline ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        waiting.release(), [](gpointer data) { delete static_cast<Wait*>(data); });
}

}  // namespace quiverleaf::AccessibilityRegistration
