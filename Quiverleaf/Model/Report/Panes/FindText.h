// The report's find text as its panes apply it to their own elements.
#pragma once

#include <string>
#include <string_view>

namespace quiverleaf {

// True when the find text is empty, or when the element's search text contains it ignoring case. The find text
// is used as typed: a single space is a real query.
bool matchesFindText(std::string_view searchText, const std::string& findText);

}  // namespace quiverleaf
