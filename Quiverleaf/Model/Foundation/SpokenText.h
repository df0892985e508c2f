// What a screen reader is given to say of a text the report shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quiverleaf {

// The text without the marks that only steer its direction on screen (the isolates U+2066 to U+2069): a speech
// engine reads some of them aloud, and none of them are words.
std::string spokenText(std::string_view text);

// The text's start as a title that names it (a menu after its row): without the marks above and, when longer than
// maximumBytes, cut after the last whole word that fits, with "…"; a text without spaces is cut between characters.
std::string spokenTitle(std::string_view text, std::size_t maximumBytes);

// Two texts read one after the other, as spoken: a full stop between them, unless the first ends its sentence
// itself ("…indexing for this page. Row 3 of 9", not "page.. Row"). Either may be empty.
std::string spokenSentences(std::string_view first, std::string_view second);

}  // namespace quiverleaf
