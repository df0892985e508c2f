#include "Quiverleaf/App/AccessibilityBus.h"

#include <memory>

#include <gio/gio.h>
#include <glibmm/main.h>

namespace quiverleaf::AccessibilityBus {
namespace {

// The answer or the patience, whichever comes first, goes on; the other finds nothing left to do.
struct Waiting {
    std::function<void()> then;
    sigc::connection patience;
    void finish() {
        patience.disconnect();
        if (auto next = std::exchange(then, nullptr)) next();
    }
};

} // namespace

void askForAddress(const Glib::RefPtr<Gio::DBus::Connection>& sessionBus, std::chrono::milliseconds patience,
                   std::function<void()> then) {
    if (!sessionBus) {
        then();
        return;
    }
    auto waiting = std::make_shared<Waiting>(Waiting{std::move(then), {}});
    waiting->patience = Glib::signal_timeout().connect(
        [waiting] {
            waiting->finish();
            return false;
        },
        static_cast<unsigned>(patience.count()));
    g_dbus_connection_call(
        sessionBus->gobj(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, static_cast<int>(patience.count()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<Waiting>> waiting(static_cast<std::shared_ptr<Waiting>*>(data));
            // The address itself is GTK's to ask for; the answer only says the launcher is up, or will not be.
            if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
                g_variant_unref(reply);
            (*waiting)->finish();
        },
        new std::shared_ptr<Waiting>(waiting));
}

} // namespace quiverleaf::AccessibilityBus
