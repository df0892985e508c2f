// What a screen reader is given of a styled text: its words as its name, without the brackets; each link's address
// and kind, drawn after the link's words, as its description. Read inline, the addresses buried the words: one
// share link took some 300 characters to say.
#pragma once

#include <string>
#include <vector>

#include "Quiverleaf/Model/Presentation/StyledText.h"

namespace quiverleaf {

std::string spokenWords(const StyledText& text);
// The address and kind after each link, one piece per link, in order.
std::vector<std::string> spokenLinkNotes(const StyledText& text);
// Those pieces read one after the other.
std::string spokenLinkDescription(const StyledText& text);

}  // namespace quiverleaf
