#include "Quiverleaf/Support/KeyPresses.h"

#include <dlfcn.h>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <stdexcept>

namespace quiverleaf::testing {
namespace {

// The client library is loaded at run time: only its run-time package is installed, not its headers.
struct XTest {
    using FakeKeyEvent = int (*)(Display*, unsigned int, int, unsigned long);
    FakeKeyEvent fakeKeyEvent = nullptr;
    std::string problem;

    XTest() {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            problem = "libXtst.so.6 cannot be loaded";
            return;
        }
        fakeKeyEvent = reinterpret_cast<FakeKeyEvent>(dlsym(library, "XTestFakeKeyEvent"));
        if (!fakeKeyEvent) problem = "libXtst.so.6 has no XTestFakeKeyEvent";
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

void focusWindowSurface(void* gtkWindow) {
    Display* display = xDisplay();
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
    if (!display || !surface) return;
    XRaiseWindow(display, gdk_x11_surface_get_xid(surface));
    XSetInputFocus(display, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
    XFlush(display);
}

} // namespace quiverleaf::testing
