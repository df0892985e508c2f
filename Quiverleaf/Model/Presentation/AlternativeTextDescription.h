#pragma once

#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

// How the report names an image's alternative text, for display and as the image's search text alike; not looked
// up, and the text of an alt attribute exactly as stored.
std::string readerDescription(const quiverbed::ImageOccurrence::AlternativeText& alt);

} // namespace quiverleaf
