// The raster server's program draws no SVG image: the application sends those to the SVG server.
#include "Quiverleaf/ImageHelper/SVGDrawing.h"

namespace quiverleaf {

Bitmap SVGDrawing::draw(const Bytes&, int) { throw ImageResourceError::unsupportedImage(); }

void SVGDrawing::warmUp() {}

}  // namespace quiverleaf
