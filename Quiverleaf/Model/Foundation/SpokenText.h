// What a screen reader is given to say of a text the report shows.
#pragma once

#include <string>
#include <string_view>

namespace quiverleaf {

// The text without the marks that only steer its direction on screen (the isolates U+2066 to U+2069): a speech
// engine reads some of them aloud, and none of them are words.
std::string spokenText(std::string_view text);

}  // namespace quiverleaf
