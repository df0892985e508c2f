// When the program becomes known to a screen reader, read from the registry as a screen reader reads it.
#include "Quiverleaf/Platform/AccessibilityRegistration.h"

#include <cstdlib>
#include <memory>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "Quiverleaf/App/AccessibleWindows.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetWaits.h"

namespace quiverleaf::testing {
namespace AccessibilityRegistrationTests {

using namespace std::chrono_literals;

// Set where the test has an accessibility bus of its own.
constexpr const char* kEnabledVariable = "QUIVERLEAF_ACCESSIBILITY_TREE_TESTS";

// Says whether an assistive technology is on, as a screen reader does when it starts; as it was again at the end.
class AssistiveTechnology {
public:
    explicit AssistiveTechnology(bool on) { set(on); }
    ~AssistiveTechnology() { set(false); }

private:
    static void set(bool on) {
        GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(session, nullptr);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        EXPECT_EQ(error, nullptr) << error->message;
        g_clear_error(&error);
        if (reply) g_variant_unref(reply);
        g_object_unref(session);
    }
};

// The window's first focus is told again once the registry lists the program, and only where a screen reader can
// hear it then; with no assistive technology on, nothing waits on the registry, and a watch that went asks no more.
TEST(AccessibilityRegistrationTest, ComesOnceTheRegistryListsThisProcessAndOnlyForAScreenReader) {
    if (!std::getenv(kEnabledVariable)) GTEST_SKIP() << "runs under its own accessibility bus only";
    Gtk::Window window;
    Gtk::Label text("Shown");
    window.set_child(text);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));

    const struct {
        const char* name;
        bool screenReader;
        bool watchKept;  // the watch outlives the wait, or goes at once
        bool comes;
    } cases[] = {
        {"no assistive technology on", false, true, false},
        {"a screen reader on", true, true, true},
        {"a screen reader on, the watch gone before the registry answered", true, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssistiveTechnology status(testCase.screenReader);
        bool came = false;
        bool listedWhenItCame = false;
        auto watch = std::make_unique<AccessibilityRegistration::Watch>(
            [&] {
                came = true;
                listedWhenItCame = listedOnAccessibilityBus(getpid());
            },
            10s);
        if (!testCase.watchKept) watch.reset();
        EXPECT_EQ(runMainLoopUntil([&] { return came; }, testCase.comes ? 10s : 1s), testCase.comes);
        EXPECT_EQ(listedWhenItCame, testCase.comes);
    }
    window.close();
}

}  // namespace AccessibilityRegistrationTests
}  // namespace quiverleaf::testing
