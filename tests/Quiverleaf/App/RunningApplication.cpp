/*
 * Runs the program as a child process and drives it from outside, as a user and a desktop would.
 * The constructor opens an X connection, then forks and executes the program with a home of its
 * own. From then on windows are found by the child's process id, keys go to whichever window has
 * the focus, and actions travel over the session bus. Waits poll until their patience runs out.
 * waitForExit collects the child and sets ended_, which running and the destructor read before
 * they touch the process id again.
 */
#include "Quiverleaf/App/RunningApplication.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "Support/WaitUntil.h"

namespace quiverleaf::testing {
namespace {

using namespace std::chrono_literals;

// The name and object path the program answers under on the session bus. Each window's own actions
// lie below the path: window 1 is at /org/quiverleaf/Quiverleaf/window/1.
constexpr const char* kApplicationID = "org.quiverleaf.Quiverleaf";
constexpr const char* kApplicationPath = "/org/quiverleaf/Quiverleaf";

// The client library is loaded at run time: only its run-time package is installed, not its headers.
using FakeKeyEvent = int (*)(Display*, unsigned int, int, unsigned long);

// Looked up once and kept, a failure too. press calls the result without a check, so unavailable()
// has to have returned nothing before any key is sent.
FakeKeyEvent fakeKeyEvent() {
    static const FakeKeyEvent function = [] {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<FakeKeyEvent>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    }();
    return function;
}

// Each look asks the X server, the bus or the program's process: a few a second are plenty.
void betweenLooks() { std::this_thread::sleep_for(50ms); }

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    return quiverbed::testing::waitUntil(done, betweenLooks, patience);
}

} // namespace

// The X side of a run: one connection, one window of our own, and the atoms, interned once here so
// that no look has to ask for them again.
struct RunningApplication::X {
    Display* display = nullptr;
    Window reader = 0;  // ours, unmapped: where the clipboard's text is delivered
    Atom pid = 0, protocols = 0, deleteWindow = 0, clipboard = 0, utf8 = 0, incoming = 0;

    X() {
        // The program's windows come and go while they are looked at: one gone between the listing and the reading
        // is skipped (each call's result says so), where Xlib's own handler would end this process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(nullptr);
        if (!display) throw std::runtime_error("no X display");
        reader = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        pid = XInternAtom(display, "_NET_WM_PID", False);
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        incoming = XInternAtom(display, "QUIVERLEAF_TEST_CLIPBOARD", False);
    }
    // The window goes first, as destroying it needs the open connection.
    ~X() {
        XDestroyWindow(display, reader);
        XCloseDisplay(display);
    }

    // The property's single 32-bit number, or nothing when the window is gone or the property is
    // absent, of another type or empty.
    std::optional<unsigned long> cardinal(Window window, Atom property) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 1 && format == 32) {
            // Xlib hands over format 32 data as an array of long, 64 bits wide on a 64-bit system,
            // so the value is read as unsigned long and not as a 32-bit integer.
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data) XFree(data);
        return value;
    }
};

RunningApplication::RunningApplication(const std::filesystem::path& program, const std::filesystem::path& home,
                                       const std::vector<std::string>& environment) {
    // Opened before the fork, so that a missing display throws while there is no child to clean
    // up.
    x_ = new X();
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "cache");
    pid_ = fork();
    if (pid_ == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        // The final 0 keeps a renderer already set in the test's environment; the caller's entries
        // below replace either.
        setenv("GSK_RENDERER", "cairo", 0);
        for (const std::string& entry : environment) {
            // Split at the first equals sign: "A=b=c" sets A to "b=c", and "A=" sets A to an empty
            // value. An entry without the sign is passed over.
            const auto equals = entry.find('=');
            if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be executed. _exit leaves out the exit handlers
        // and buffered output copied from the test process, and waitForExit then reports 127.
        _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

// A child already collected by waitForExit is left alone, since the system may have given its
// process id to another process. Otherwise it is killed and waited for, so that neither a running
// program nor a zombie outlives the test.
RunningApplication::~RunningApplication() {
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    delete x_;
}

std::optional<std::string> RunningApplication::unavailable() {
    if (!std::getenv("DISPLAY")) return "no X display";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return "no session bus";
    if (!fakeKeyEvent()) return "libXtst.so.6 cannot be loaded";
    return std::nullopt;
}

// Waits for exactly this many windows, so it serves for closings as well as openings. When the
// patience runs out it returns what the last look found, and callers have to check the size.
std::vector<unsigned long> RunningApplication::waitForWindows(std::size_t count, Seconds patience) {
    std::vector<unsigned long> found;
    waitUntil(
        [&] {
            found.clear();
            Window root, parent;
            Window* children = nullptr;
            unsigned int number = 0;
            if (!XQueryTree(x_->display, DefaultRootWindow(x_->display), &root, &parent, &children, &number)) {
                return false;
            }
            // Stacking order, bottom first: without a window manager, the oldest window is the lowest.
            for (unsigned int i = 0; i < number; ++i) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(x_->display, children[i], &attributes)) continue;
                // Menus and tooltips bypass the window manager through override_redirect, and
                // hidden windows are not viewable: neither counts as a window here.
                if (attributes.override_redirect || attributes.map_state != IsViewable) continue;
                // A window without a process id yields an empty optional, which equals no number.
                if (x_->cardinal(children[i], x_->pid) == static_cast<unsigned long>(pid_)) {
                    found.push_back(children[i]);
                }
            }
            if (children) XFree(children);
            return found.size() == count;
        },
        patience);
    return found;
}

void RunningApplication::focus(unsigned long window) {
    // A window the program has just shown takes the focus as it maps, which on a busy machine can come after
    // ours: give it again until it holds across two looks, a moment apart, in which the toolkit learns of it from
    // the server's event.
    int holding = 0;
    quiverbed::testing::waitUntil(
        [&] {
            // Looks that read no, yes, no, yes, yes end at the fifth: a lost focus starts the
            // count again. If the patience runs out first, this returns without a word.
            if (focusedWindow() == window) return ++holding == 2;
            holding = 0;
            XRaiseWindow(x_->display, window);
            XSetInputFocus(x_->display, window, RevertToParent, CurrentTime);
            XSync(x_->display, False);
            return false;
        },
        [] { std::this_thread::sleep_for(300ms); }, quiverbed::testing::kPatience);
}

// Only watches, where focus() also sets: for windows that should take the focus by themselves.
bool RunningApplication::waitForFocus(unsigned long window, Seconds patience) {
    return waitUntil([&] { return focusedWindow() == window; }, patience);
}

unsigned long RunningApplication::focusedWindow() {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(x_->display, &focused, &revert);
    return focused;
}

// Keys go down in the order given and come up in reverse, so a modifier named first is held
// throughout: Ctrl down, Q down, Q up, Ctrl up.
void RunningApplication::press(const std::vector<unsigned>& keys) {
    for (unsigned key : keys) fakeKeyEvent()(x_->display, XKeysymToKeycode(x_->display, key), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        fakeKeyEvent()(x_->display, XKeysymToKeycode(x_->display, *key), False, CurrentTime);
    }
    XSync(x_->display, False);
}

void RunningApplication::type(const std::string& text) {
    for (char c : text) {
        // Printable ASCII characters are their own key symbols.
        const auto symbol = static_cast<unsigned>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(x_->display, symbol);
        // If the key gives another symbol without Shift, Shift is needed. On a US layout the
        // colon's key gives a semicolon, so Shift is pressed; a slash is its key's own symbol and
        // goes alone.
        const bool shifted = XkbKeycodeToKeysym(x_->display, code, 0, 0) != symbol;
        if (shifted) press({XK_Shift_L, symbol});
        else press({symbol});
        std::this_thread::sleep_for(10ms);
    }
}

// Sends the message a window manager sends when the user clicks the close button. The program
// handles it itself and may run its own closing steps, unlike a killed connection.
void RunningApplication::requestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x_->protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x_->deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_->display, window, False, NoEventMask, &event);
    XSync(x_->display, False);
}

void RunningApplication::activateAction(const std::string& name) { activate(kApplicationPath, name); }

void RunningApplication::activateWindowAction(int window, const std::string& name) {
    activate(std::string(kApplicationPath) + "/window/" + std::to_string(window), name);
}

// Returns once the program has replied, or throws with the action's name if no reply comes within
// 60 s, so a test stops here and not at a later wait.
void RunningApplication::activate(const std::string& objectPath, const std::string& name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::string message = error ? error->message : "no session bus";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kApplicationID, objectPath.c_str(), "org.gtk.Actions", "Activate",
        g_variant_new("(s@av@a{sv})", name.c_str(), g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0),
                      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        std::string message = error ? error->message : "no reply";
        g_clear_error(&error);
        throw std::runtime_error("activating " + name + ": " + message);
    }
    g_variant_unref(reply);
}

// Nothing means that no answer came, which differs from false: a caller waiting for an action to
// become disabled must not take silence for it.
std::optional<bool> RunningApplication::windowActionEnabled(int window, const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    const std::string path = std::string(kApplicationPath) + "/window/" + std::to_string(window);
    GVariant* reply = g_dbus_connection_call_sync(bus, kApplicationID, path.c_str(), "org.gtk.Actions", "Describe",
                                                  g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("((bgav))"),
                                                  G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return std::nullopt;
    // g_variant_get writes a gboolean, which is as wide as an int, so a C++ bool could not receive
    // it. The null pointers skip the parameter type and the state.
    gboolean enabled = FALSE;
    g_variant_get(reply, "((b@g@av))", &enabled, nullptr, nullptr);
    g_variant_unref(reply);
    return enabled != FALSE;
}

// Any reply counts, whatever it lists. One call may block for up to 60 s, so a caller's own
// patience is not looked at meanwhile.
bool RunningApplication::answers() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, kApplicationID, kApplicationPath, "org.gtk.Actions", "List",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

std::size_t RunningApplication::pixelsOfColour(unsigned long window, unsigned long rgb) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_->display, window, &attributes)) return 0;
    XImage* image = XGetImage(x_->display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    std::size_t count = 0;
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            // The mask drops the bits above the 24 of the colour, where a window with transparency
            // keeps its alpha: 0xFFFF00FF counts as 0xFF00FF.
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == rgb) ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

// Asks the clipboard's owner to write its text, as UTF-8, into a property of our reader window,
// waits for the notice that it has, then reads the property.
std::optional<std::string> RunningApplication::clipboardText(Seconds patience) {
    XConvertSelection(x_->display, x_->clipboard, x_->utf8, x_->incoming, x_->reader, CurrentTime);
    XFlush(x_->display);
    XEvent event;
    const bool answered = waitUntil(
        [&] { return XCheckTypedWindowEvent(x_->display, x_->reader, SelectionNotify, &event) == True; }, patience);
    // A notice without a property means that there is no owner or that it could not give UTF-8
    // text.
    if (!answered || event.xselection.property == None) return std::nullopt;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    // The length is in 32-bit units, so up to 64 MiB are read, and True deletes the property once
    // it is read whole. A text handed over in parts arrives under another type and gives nothing.
    if (XGetWindowProperty(x_->display, x_->reader, x_->incoming, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == x_->utf8) {
        text = std::string(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

// The kernel gives the figure in kB: "VmRSS: 2048 kB" becomes 2,097,152 bytes. It is 0 when the
// process has gone or has no such line.
std::size_t RunningApplication::residentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

bool RunningApplication::running() const {
    if (ended_) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child's status in place for waitForExit to collect. With WNOHANG the
    // call also succeeds while the child runs, and only si_pid, then 0, tells the two apart.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Nothing is returned for a program that had to be killed after the patience, so a hang never
// compares equal to status 0.
std::optional<int> RunningApplication::waitForExit(Seconds patience) {
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, patience);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Set on both paths, as the child has been collected either way and its process id is no
    // longer ours.
    ended_ = true;
    if (!ended) return std::nullopt;
    // Death by a signal is reported as a shell does it: SIGKILL, signal 9, gives 137, which keeps
    // it apart from a status of 0.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace quiverleaf::testing
