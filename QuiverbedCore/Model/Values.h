// The plain field types of the page model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/Timestamp.h"

namespace quiverbed {

// An absolute URL, held and compared as its text.
using AbsoluteURL = std::string;

// A byte string as received.
using Bytes = std::vector<std::uint8_t>;

}  // namespace quiverbed
