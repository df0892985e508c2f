// What the application says to its image helper's server over the server's control socket (a socket of
// ordered messages): the server greets it once, saying whether it can confine the images' processes; then each
// request for a process carries the socket the process is to use, and is answered with the process's id and a
// descriptor of it (pidfd), with which the application ends it.
//
// What the application and one image's process say to each other over that socket: a request (what to do,
// limits, MIME type, bytes), then one answer (a bitmap, a byte count or an error case), after which the helper
// ends. A measurement to draw is the one exception: the helper keeps the image and waits for one more request,
// the drawing of that image, which brings no bytes and no limits (the application lowered the helper's limits
// before it sent it). Both sides are built from this tree, so the records go over the socket as they lie in
// memory.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quiverleaf::ImageHelperProtocol {

// The images a server's processes draw. A server loads the libraries of its kind only: every process it forks
// copies and tears down what the server maps, and most images are raster pictures that need none of the SVG
// renderer's text and vector libraries. PNG files drawn at their own size (most icons) have a server that maps
// libpng and zlib only.
enum class ServerKind { raster, svg, png };
// The program's only argument, for a server of SVG images or of PNG files; none for raster images.
inline constexpr std::string_view kSVGServerArgument = "--svg";
inline constexpr std::string_view kPNGServerArgument = "--png";

inline std::string_view serverArgument(ServerKind kind) {
    switch (kind) {
        case ServerKind::svg: return kSVGServerArgument;
        case ServerKind::png: return kPNGServerArgument;
        case ServerKind::raster: break;
    }
    return {};
}

inline ServerKind serverKindOf(int argc, char** argv) {
    if (argc > 1 && argv[1] == kSVGServerArgument) return ServerKind::svg;
    if (argc > 1 && argv[1] == kPNGServerArgument) return ServerKind::png;
    return ServerKind::raster;
}

inline constexpr std::uint32_t kRequestMagic = 0x51494833;  // "QIH3"
inline constexpr std::uint32_t kAnswerMagic = 0x51494834;
// What the helper accepts before it stops reading: the download limit, and a short MIME type.
inline constexpr std::uint32_t kMaximumDataBytes = 8'388'608;
inline constexpr std::uint32_t kMaximumTypeBytes = 255;

inline constexpr std::uint32_t kHelloMagic = 0x51494835;
inline constexpr std::uint32_t kStartMagic = 0x51494836;

struct Hello {
    std::uint32_t magic = kHelloMagic;
    // The processes can be confined (Landlock, the filter): else no image is drawn.
    std::uint32_t confined = 0;
    // The processes see a file system of their own, holding only what decoding reads.
    std::uint32_t hidden = 0;
};

// Sent with the socket for the new process.
struct StartRequest {
    std::uint32_t magic = kStartMagic;
};

// Sent with the process's descriptor; a pid below 1 when it could not be started (and no descriptor).
struct Started {
    std::uint32_t magic = kStartMagic;
    std::int32_t pid = -1;
};

struct Request {
    enum class Work : std::uint32_t {
        draw,
        measure,
        measureToDraw,  // measure, then wait for drawMeasured
        drawMeasured,   // draw the image measured, with no type, bytes or limits of its own
    };

    std::uint32_t magic = kRequestMagic;
    Work work = Work::draw;
    std::uint64_t id = 0;  // repeated in the answer
    std::int32_t maxPixelSize = 0;
    std::int32_t processorSeconds = 0;
    // Beyond what the helper maps once started and the request's bytes; 0: no limit of the address space.
    std::int64_t addressSpaceBytes = 0;
    std::uint32_t typeBytes = 0;
    std::uint32_t dataBytes = 0;
    // followed by the MIME type and the data
};

struct Answer {
    enum class Status : std::uint32_t { bitmap, measured, error };

    std::uint32_t magic = kAnswerMagic;
    Status status = Status::error;
    std::uint64_t id = 0;
    std::int64_t bytes = 0;  // what drawing it will allocate, for a measurement
    std::int32_t errorCase = 0;  // an ImageResourceError::Case, for an error
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;  // 3 (RGB) or 4 (RGBA, not premultiplied); rows follow without padding
    std::int32_t outOfTime = 0;  // with tooCostly: the processor-time limit ended the work
};

// One message with a descriptor passed along (none when it is -1); false unless all of it was sent.
inline bool sendWithDescriptor(int socket, const void* content, std::size_t length, int descriptor) {
    iovec part{const_cast<void*>(content), length};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (descriptor >= 0) {
        message.msg_control = space;
        message.msg_controllen = sizeof space;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    }
    return sendmsg(socket, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

// One message into `content`, its length into `received` (0 once the peer is gone); the descriptor passed with
// it (close-on-exec), or -1.
inline int receiveDescriptor(int socket, void* content, std::size_t length, std::size_t& received) {
    iovec part{content, length};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    ssize_t got;
    do {
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    received = got > 0 ? static_cast<std::size_t>(got) : 0;
    int descriptor = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int))) {
            std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
        }
    }
    return descriptor;
}

}  // namespace quiverleaf::ImageHelperProtocol
