// The pages of the server's libraries that it has run or read, handed to each image's process with the fork. A fork
// copies the page-table entries of a private mapping only once the mapping holds an anonymous page (a page of its
// own, written); a library's code and read-only data hold none, so each image's process faulted in again every
// page of them its drawing touches, on a virtual machine an exit to the host each. With one page of each such
// mapping made its own (its bytes unchanged), the fork copies their entries, and the drawing finds them in place.
#pragma once

#include <cstddef>

namespace quiverleaf::LibraryPagesAtFork {

// Makes one page of each private read-only mapping of a file its own, through the process's memory file: the
// mapping stays read-only (or read and execute) throughout, never writable, and the page keeps its bytes. To be
// called before the file system is hidden. The mappings that now hand their entries on.
std::size_t handOn();

}  // namespace quiverleaf::LibraryPagesAtFork
