// The PNG server's program, which the image helper users run becomes for PNG files drawn at their own size (see
// ImageHelperMain): it decodes them through libpng alone and maps no GLib, GIO or gdk-pixbuf library, so that
// each image's process copies and tears down a handful of mappings.
#include "Quiverleaf/ImageHelper/ImageHelperServer.h"

int main() {
    quiverleaf::ImageHelperServer::Options options;
    options.kind = quiverleaf::ImageHelperProtocol::ServerKind::png;
    return quiverleaf::ImageHelperServer::run(options);
}
