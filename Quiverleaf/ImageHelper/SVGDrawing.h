// SVG images drawn: validated first, then drawn by the SVG renderer, opened at run time. Only the programs that
// serve SVG images hold it; the raster server's program holds SVGDrawingAbsent.cpp instead, so that neither the
// validator nor its XML, text and address libraries are mapped in every raster image's process.
#pragma once

#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Platform/Images/Bitmap.h"

namespace quiverleaf::SVGDrawing {

// The bitmap at most `bound` pixels on a side, or ImageResourceError unsafeSVG, unsupportedImage or tooCostly.
Bitmap draw(const Bytes& data, int bound);

// Opens the renderer and draws a picture of its own, so that a process forked afterwards finds both done.
void warmUp();

}  // namespace quiverleaf::SVGDrawing
