#include "Quiverleaf/Support/KeyPresses.h"

#include <dlfcn.h>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <stdexcept>

namespace quiverleaf::testing {
namespace {

// The client library is loaded at run time: only its run-time package is installed, not its headers.
struct XTest {
    using FakeKeyEvent = int (*)(Display*, unsigned int, int, unsigned long);
    using FakeButtonEvent = int (*)(Display*, unsigned int, int, unsigned long);
    using FakeMotionEvent = int (*)(Display*, int, int, int, unsigned long);
    FakeKeyEvent fakeKeyEvent = nullptr;
    FakeButtonEvent fakeButtonEvent = nullptr;
    FakeMotionEvent fakeMotionEvent = nullptr;
    std::string problem;

    XTest() {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            problem = "libXtst.so.6 cannot be loaded";
            return;
        }
        fakeKeyEvent = reinterpret_cast<FakeKeyEvent>(dlsym(library, "XTestFakeKeyEvent"));
        fakeButtonEvent = reinterpret_cast<FakeButtonEvent>(dlsym(library, "XTestFakeButtonEvent"));
        fakeMotionEvent = reinterpret_cast<FakeMotionEvent>(dlsym(library, "XTestFakeMotionEvent"));
        if (!fakeKeyEvent || !fakeButtonEvent || !fakeMotionEvent) problem = "libXtst.so.6 lacks the XTest calls";
    }
};

const XTest& xtest() {
    static const XTest instance;
    return instance;
}

Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// The release awaited by pressKeysAndWait, seen as GDK hands it to the toolkit: once the main loop step that
// handed it on is over, the toolkit has handled it and every event before it.
struct AwaitedRelease {
    unsigned keycode = 0;
    bool seen = false;
};
AwaitedRelease* awaited = nullptr;

gboolean noteEvent(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* event = static_cast<GdkEvent*>(g_value_get_pointer(&values[1]));
    if (awaited && event && gdk_event_get_event_type(event) == GDK_KEY_RELEASE &&
        gdk_key_event_get_keycode(event) == awaited->keycode)
        awaited->seen = true;
    return TRUE;
}

void watchEvents() {
    static const bool watching = [] {
        gpointer surfaceClass = g_type_class_ref(GDK_TYPE_SURFACE);
        // Every surface's events, before any handler of its own can stop them.
        g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, noteEvent, nullptr, nullptr);
        g_type_class_unref(surfaceClass);
        return true;
    }();
    (void)watching;
}

} // namespace

bool canPressKeys(std::string* why) {
    std::string problem = xtest().problem;
    if (problem.empty() && !xDisplay()) problem = "the display is not an X11 one";
    if (why) *why = problem;
    return problem.empty();
}

void pressKeys(const std::vector<unsigned>& keys) {
    Display* display = xDisplay();
    if (!display || !xtest().fakeKeyEvent) throw std::runtime_error("cannot press keys: " + xtest().problem);
    for (unsigned key : keys) xtest().fakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        xtest().fakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    }
    XFlush(display);
}

bool pressKeysAndWait(const std::vector<unsigned>& keys, std::chrono::milliseconds patience) {
    Display* display = xDisplay();
    if (keys.empty() || !display) return false;
    watchEvents();
    // The first key is released last.
    AwaitedRelease release{XKeysymToKeycode(display, keys.front()), false};
    awaited = &release;
    pressKeys(keys);
    const bool handled = runMainLoopUntil([&] { return release.seen; }, patience);
    awaited = nullptr;
    return handled;
}

void focusWindowSurface(void* gtkWindow) {
    Display* display = xDisplay();
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
    if (!display || !surface) return;
    XRaiseWindow(display, gdk_x11_surface_get_xid(surface));
    XSetInputFocus(display, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
    XFlush(display);
}

namespace {

// Moves the pointer over the point of the window (in its surface's coordinates) and presses and releases the button
// the times given.
void pressButtonAt(void* gtkWindow, int x, int y, unsigned button, int times) {
    Display* display = xDisplay();
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
    if (!display || !surface || !xtest().fakeButtonEvent) throw std::runtime_error("cannot press a pointer button");
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    xtest().fakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    for (int time = 0; time < times; ++time) {
        xtest().fakeButtonEvent(display, button, True, CurrentTime);
        xtest().fakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

} // namespace

void turnWheelAt(void* gtkWindow, int x, int y, int notches) {
    // Buttons 4 and 5 are the wheel's notches up and down.
    pressButtonAt(gtkWindow, x, y, notches < 0 ? 4 : 5, std::abs(notches));
}

void clickAt(void* gtkWindow, int x, int y) { pressButtonAt(gtkWindow, x, y, 1, 1); }

} // namespace quiverleaf::testing
