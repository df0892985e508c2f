// PNG files decoded through libpng alone, the way gdk-pixbuf's PNG loader decodes them: palette, grey and the
// transparent colour expanded, 16 bits cut to 8, grey made RGB, interlacing undone, no gamma or colour profile
// applied. The helper's program of PNG files links it instead of gdk-pixbuf, so that its images' processes copy
// no GLib or loader library. A file larger than the bound is reduced as its rows are read, so that its whole
// picture is never held: a picture of 100 megapixels takes little more than the memory of its thumbnail (its
// preparationBytes() still count it whole: its time follows its pixels). An interlaced one, whose
// rows come in passes, is drawn at its own size only (the application sends it no other).
#pragma once

#include <cstdint>
#include <string_view>

#include "Quiverleaf/ImageHelper/DecodedPicture.h"

namespace quiverleaf::PNGDecoding {

// What drawing the file within the bound allocates, from the size libpng reads; unsupportedImage when it reads
// none before an error or the end, or the size is not allowed.
std::int64_t preparationBytes(std::string_view bytes, int bound);

// 8-bit RGB, or RGBA when the file has alpha or a transparent colour, rows without padding, its longer side at
// most the bound: each pixel of a reduced picture is the mean of those it stands for, weighted by their alpha.
// unsupportedImage for a file libpng refuses, of a size not allowed, or interlaced and larger than the bound;
// tooCostly when its pixels cannot be allocated. A file cut short after its pixels began keeps what was decoded,
// the rest zero (black, transparent).
DecodedPicture decode(std::string_view bytes, int bound);

// Decodes a small picture of its own, so that what a first decoding sets up is set up before the server forks.
void warmUp();

}  // namespace quiverleaf::PNGDecoding
