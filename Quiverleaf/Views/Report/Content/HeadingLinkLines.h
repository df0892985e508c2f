// A heading's links have their addresses drawn on lines of their own after the heading's words. A screen reader
// reads a heading by its whole text, not by its name, so the words and those lines are set as two texts: the
// heading's, and its notes under it.
#pragma once

#include <optional>

#include "Quiverleaf/Model/Presentation/StyledText.h"

namespace quiverleaf {

struct HeadingLinkLines {
    StyledText words;
    std::optional<StyledText> notes;  // none when no address stands on a line after the words
};

HeadingLinkLines headingLinkLines(const StyledText& text);

}  // namespace quiverleaf
