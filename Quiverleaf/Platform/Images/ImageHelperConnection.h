// The application's side of the image helper's servers, one for raster images and one for SVG: each is started
// with the first image of its kind, asked for a fresh process for each image, ends when the application does (its
// control socket closes), and is started again when it is gone. Many threads ask at once; none holds the others
// up while it waits for a server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf::ImageHelperConnection {

// One image's process, as the server answered.
struct Process {
    pid_t pid = -1;
    int descriptor = -1;  // its pidfd: signals reach it, never a process that took its pid over
    int socket = -1;      // its channel, which blocks: the application's calls on it say MSG_DONTWAIT
    bool confined = false;  // what the server said of its processes
};

// On any thread: a fresh process of the program's server of that kind (started first when it is not running);
// nothing when none could be started.
std::optional<Process> startProcess(const std::string& program, ImageHelperProtocol::ServerKind kind);

// Killed, its descriptors closed, after a moment's wait for it to be gone; the server reaps it.
void end(Process& process);

// Whether the program's servers hide the file system from their processes (its raster server is started first
// when it is not running); false when it cannot be started.
bool hidesFileSystem(const std::string& program);

}  // namespace quiverleaf::ImageHelperConnection
