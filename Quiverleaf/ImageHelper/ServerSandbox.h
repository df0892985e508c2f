// What the image helper's server does to itself once, before it serves any image, so that every image's process
// it forks starts inside: its own file system holding only what decoding reads, reading confined below those
// folders, and no capability.
#pragma once

namespace quiverleaf::ServerSandbox {

// Where the system allows it (user namespaces), the server and its images' processes see a file system of their
// own holding only what decoding reads. False, changing nothing that matters, where it does not.
bool hideFileSystem();

// Reading confined to what decoding needs (Landlock); false when the kernel cannot do it.
bool confineReading();

// No capability left, whether the application runs as root or the server holds all of them in a user namespace of
// its own.
bool dropCapabilities();

}  // namespace quiverleaf::ServerSandbox
