// What a build of the helper for tests does in an image's place, once the process confined itself. The programs
// users run link NoStandIns.cpp, where each does nothing; the tests' build links its own
// (tests/Quiverleaf/ImageHelper/MisbehavingImageHelper.cpp). Each answers true when it answered the request itself.
#pragma once

#include <cstdint>

#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"

namespace quiverleaf::ImageProcessStandIns {

// The first request, with the image's bytes and what the process mapped before its limit.
bool insteadOfRequest(const ImageHelperProtocol::Request& request, const Bytes& data, std::int64_t ownBytes);
// The drawing of an image measured.
bool insteadOfDrawing(const ImageHelperProtocol::Request& request, const Bytes& data, std::int64_t ownBytes);

}  // namespace quiverleaf::ImageProcessStandIns
