// The image helper's server loop: for each request on its control socket (its input and output), a fresh process
// for one image, forked from the server and so sharing its loaded decoders, on the socket the application sent;
// answered with the process's id and a descriptor of it. The server also answers each of those processes'
// requests for a thread.
#pragma once

#include "Quiverleaf/ImageHelper/ImageProcess.h"

namespace quiverleaf::ForkServer {

// Until the application closes the control socket.
void serve(const ImageProcess::ServerStart& start);

}  // namespace quiverleaf::ForkServer
