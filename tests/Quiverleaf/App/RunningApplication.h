// The real application in a process of its own, driven the way a user and the desktop drive it: key presses
// through the X server, the window manager's close message, the clipboard read by another X client and the
// application's actions activated over the session bus. Needs an X display and a session bus.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quiverleaf::testing {

class RunningApplication {
public:
    using Seconds = std::chrono::seconds;

    // Starts the program with a home of its own (so no settings of the user's are read or written), and the
    // environment variables given ("NAME=value") set besides.
    RunningApplication(const std::filesystem::path& program, const std::filesystem::path& home,
                       const std::vector<std::string>& environment = {});
    ~RunningApplication();
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    // Why the session cannot be driven here, or nothing.
    static std::optional<std::string> unavailable();

    pid_t pid() const { return pid_; }

    // The application's shown, managed windows, oldest first; waits until there are `count` of them.
    std::vector<unsigned long> waitForWindows(std::size_t count, Seconds patience);
    // Gives the window the input focus, as a window manager would on a click.
    void focus(unsigned long window);
    // Whether the window has the input focus within the patience.
    bool waitForFocus(unsigned long window, Seconds patience);
    unsigned long focusedWindow();
    // Presses the keys (X key symbols, modifiers first) and releases them in reverse.
    void press(const std::vector<unsigned>& keys);
    // Types ASCII text, with Shift where the keyboard map needs it.
    void type(const std::string& text);
    // Asks the window to close, as the window manager's close button does.
    void requestClose(unsigned long window);

    // Activates one of the application's actions ("copy-markdown") over the session bus.
    void activateAction(const std::string& name);
    // Activates an action of a main window ("lighthouse"); windows are numbered from 1 in the order they opened.
    void activateWindowAction(int window, const std::string& name);
    // Whether an action of a main window (numbered as for activateWindowAction) is enabled now; none when the
    // window or the action is not there, or the application does not answer.
    std::optional<bool> windowActionEnabled(int window, const std::string& name);
    // Whether the application answers a call over the session bus, which it takes on its main loop.
    bool answers();
    // How many of the window's pixels show the colour (0xRRGGBB) now, as a screenshot would.
    std::size_t pixelsOfColour(unsigned long window, unsigned long rgb);

    // The clipboard's text as another client reads it; none when no one offers any.
    std::optional<std::string> clipboardText(Seconds patience);

    // The resident memory of the process, in bytes.
    std::size_t residentBytes() const;

    // Whether the process has not ended yet; does not reap it.
    bool running() const;

    // Waits for the process to end: its exit status as a shell shows it (128 + the signal's number when a signal
    // ended it), or none when it did not end in time (then it is killed).
    std::optional<int> waitForExit(Seconds patience);

private:
    void activate(const std::string& objectPath, const std::string& name);

    pid_t pid_ = -1;
    bool ended_ = false;
    struct X;
    X* x_ = nullptr;
};

} // namespace quiverleaf::testing
