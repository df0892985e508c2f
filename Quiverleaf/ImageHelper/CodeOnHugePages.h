// The code of the server's large libraries, moved onto huge pages before the first image's process is forked. A
// library's code is a mapping of its file, whose page-table entries a fork does not copy: each image's process
// faults in again every page of it that its drawing runs, and on a virtual machine each fault, and each entry
// written, is an exit to the host. Code on anonymous huge pages is copied with the process, one entry for 2 MiB,
// and the drawing finds it in place.
#pragma once

#include <cstddef>

namespace quiverleaf::CodeOnHugePages {

// Moves the whole huge pages inside each executable mapping of a file, but the C library's, the loader's and this
// program's (the moving runs on them), and only where the system lends huge pages: code on small anonymous pages
// would cost a fault for each page of it rather than for sixteen. To be called while the process has one thread,
// as no other may be running the code moved. The bytes moved.
std::size_t move();

}  // namespace quiverleaf::CodeOnHugePages
