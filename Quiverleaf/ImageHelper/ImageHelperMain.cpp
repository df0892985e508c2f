// The image helper program users run, in libexec/quiverleaf: the server with no test hooks.
#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

int main() { return quiverleaf::ImageHelperServer::run({}); }
