// Text rules the Schema and Access panes share: the find-field filter and the filling of interface texts that
// carry "%@" and "%lld" places.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// The report's find text applied to one list. An empty find text keeps everything; any other, used as typed (a
// single space is not empty), keeps a search text that contains it under the report's case-insensitive
// containment test. The find text is lower-cased once, not per element.
class FindTextFilter {
public:
    explicit FindTextFilter(const std::string& findText);
    bool keeps(std::string_view searchText) const;

private:
    bool keepsEverything_;
    std::string loweredFindText_;
};

// The format with its "%@" and "%lld" places filled from the arguments in order, in one pass: an argument is
// never searched for places, so a page text holding "%@" stays as it is. Places without an argument stay.
std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments);

std::string joined(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace quiverleaf
