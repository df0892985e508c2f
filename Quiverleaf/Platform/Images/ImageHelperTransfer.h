// Moving the records and bytes of the image helper's protocol over a socket, the same way on both sides: the
// application, whose calls do not block and whose waits have a deadline, and an image's process, whose channel
// blocks. A peer gone never raises SIGPIPE: the application does not ignore it.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace quiverleaf::ImageHelperTransfer {

// For a socket that blocks: it is never found not ready.
inline bool neverReady(short) { return false; }

// All of `length` bytes sent. `ready(POLLOUT)` waits while the socket cannot take more, and says false to give
// up. False once the peer is gone, a call fails or the wait gives up. `flags`: MSG_DONTWAIT on a socket that
// blocks, for a caller whose waits are its own.
template <typename Ready>
bool sendAll(int socket, const void* from, std::size_t length, Ready&& ready, int flags = 0) {
    const auto* bytes = static_cast<const char*>(from);
    while (length > 0) {
        const ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL | flags);
        if (sent > 0) {
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ready(short{POLLOUT})) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// All of `length` bytes received, waiting through `ready(POLLIN)` as sendAll() does. False once the peer is gone
// before they all came, a call fails or the wait gives up.
template <typename Ready>
bool receiveAll(int socket, void* into, std::size_t length, Ready&& ready, int flags = 0) {
    auto* bytes = static_cast<char*>(into);
    while (length > 0) {
        const ssize_t got = recv(socket, bytes, length, flags);
        if (got > 0) {
            bytes += got;
            length -= static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ready(short{POLLIN})) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace quiverleaf::ImageHelperTransfer
