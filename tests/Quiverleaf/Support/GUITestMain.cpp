// Entry point of the widget and platform tests: brings up a display when there is none, initialises GTK once,
// then runs the tests on the main thread with the default GLib main context.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include "Quiverleaf/Views/Foundation/AccessibleRoleDefaults.h"
#include "Quiverleaf/Views/Foundation/PopupKeepsWindowActive.h"
#include "Quiverleaf/Views/Foundation/ToolkitBuiltParts.h"
#include "Quiverleaf/Views/Foundation/FocusRing.h"
#include "Quiverleaf/Views/Foundation/StyleSheet.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An Xvfb of our own, for runs outside xvfb-run (a developer's terminal without a display).
class OwnDisplay {
public:
    OwnDisplay() {
        int descriptors[2];
        if (pipe(descriptors) != 0) return;
        process_ = fork();
        if (process_ == 0) {
            close(descriptors[0]);
            const std::string fd = std::to_string(descriptors[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(descriptors[1]);
        if (process_ < 0) {
            close(descriptors[0]);
            return;
        }
        // Xvfb writes its display number followed by a newline once it accepts connections.
        std::string number;
        char c;
        while (read(descriptors[0], &c, 1) == 1 && c != '\n') number += c;
        close(descriptors[0]);
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnDisplay() {
        if (process_ > 0) {
            kill(process_, SIGTERM);
            waitpid(process_, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

private:
    pid_t process_ = -1;
};

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<OwnDisplay> display;
    if (!hasDisplay()) display = std::make_unique<OwnDisplay>();
    // The software renderer draws the same pixels on every machine and starts faster under Xvfb.
    setenv("GSK_RENDERER", "cairo", 0);
    // Images are drawn by the build's image helper, which does not lie beside the test program.
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 0);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "GTK could not open a display\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    // As the application does at start-up.
    quiverleaf::Accessibility::installRoleDefaults();
    quiverleaf::Accessibility::watchToolkitBuiltParts();
    quiverleaf::Accessibility::keepWindowsActiveWhileTheirPopupsHoldTheKeys();
    quiverleaf::installStyleSheet();
    quiverleaf::FocusRing::keepWhileTyping();
    return RUN_ALL_TESTS();
}
