// One image's process, forked by the helper's server for one image: it reads one request (what to do, limits,
// MIME type, bytes), sets the limits, loads the filters, draws or measures the image, answers and ends. A
// measurement to draw waits for the drawing of that image, within limits the application lowered meanwhile.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>

#include "Quiverleaf/ImageHelper/SyscallFilters.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf::ImageProcess {

// The descriptor on which the process asks the server which processor to keep to, and then hands it its filter's
// listener, once, before it decodes the image; it shuts it for sending then, and keeps it open.
inline constexpr int kHandOver = 3;

// What the server found at its start, which each image's process inherits.
struct ServerStart {
    // Reading confined, capabilities dropped, the filters built and the server's loaded: only then is an image drawn.
    bool confined = false;
    // What the server maps once started: the image's address-space limit comes on top of it.
    std::int64_t baseline = 0;
    SyscallFilters filters;
    pid_t server = 0;
    // Whether each image's process asks the server which processor to keep to: a decoder that starts threads sizes
    // its pool by it. A PNG file's process starts none, and saves the round trip.
    bool placesImages = true;
};

// In the forked process, its channel on input and output: the image served; the process's exit status.
int drawOneImage(const ServerStart& start);

// Soft and hard alike, so that nothing in the process can raise it again.
bool fixLimit(int resource, rlim_t value);

// Answers on the channel.
ImageHelperProtocol::Answer answerTo(const ImageHelperProtocol::Request& request,
                                     ImageHelperProtocol::Answer::Status status);
ImageHelperProtocol::Answer errorAnswer(const ImageHelperProtocol::Request& request, ImageResourceError::Case errorCase);
bool sendToApplication(const void* bytes, std::size_t length);

}  // namespace quiverleaf::ImageProcess
